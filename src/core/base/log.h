#pragma once
// Debug log. Lines begin with a bracketed upper-case tag ("[LOAD M3U] ").
// Release builds do not write it. Lines meant for standard output in every
// build use vexoStdout() instead.
//
// Every line of both outputs has the registered secrets masked (maskSecrets)
// before it is written, and every debug-log line then has its links masked
// (redactStreamUrl).
#include <QString>
#include <functional>

namespace vexo {
void debugLog(const QString& line);
void vexoStdout(const QString& line);

// A value masked in every line from now on, such as the user name and the
// password of the playlist being loaded. Values stay registered for the run
// (the most recent ones, up to a bound); empty and blank values are ignored.
// Safe from any thread.
void addLogSecret(const QString& value);
// Registers the credentials a link carries (linkCredentials).
void addLogSecretsOfLink(const QString& url);
// Forgets every registered value (tests).
void clearLogSecrets();

// An excerpt of outside text (a response body) for a diagnostic or a message:
// the first length characters, with the registered secrets and the links'
// credentials masked before the cut (redactedExcerpt).
QString maskedExcerpt(const QString& text, qsizetype length);

// Also hands every line written to either output, as written, to sink (tests
// capture the log with it); an empty function stops that. The sink runs on the
// thread that logs, one line at a time, and must not log itself.
void setLogSink(std::function<void(const QString&)> sink);
} // namespace vexo
