/*
 * Masks log lines and writes them to standard error or standard output, then hands the same text
 * to an optional sink. Registered secrets and the sink live in one process-wide state, each behind
 * its own mutex. A secret must be registered before a line is logged to be masked in it.
 */
#include "core/base/log.h"

#include "core/base/redact.h"

#include <QStringList>
#include <cstdio>
#include <mutex>

namespace vexo {

namespace {

// The secrets kept; the oldest go first.
constexpr qsizetype kMaxSecrets = 32;

struct LogState {
    std::mutex secretsMutex;
    QStringList secrets;
    std::mutex sinkMutex;
    std::function<void(const QString&)> sink;
};

LogState& logState()
{
    static LogState state;
    return state;
}

// The sink runs with sinkMutex held, which keeps lines from overlapping; a sink that logs or calls
// setLogSink would wait for its own lock.
void toSink(const QString& line)
{
    LogState& s = logState();
    const std::lock_guard lock(s.sinkMutex);
    if (s.sink)
        s.sink(line);
}

// Answers a copy, so the masking runs without the lock.
QStringList registeredSecrets()
{
    LogState& s = logState();
    const std::lock_guard lock(s.secretsMutex);
    return s.secrets;
}

QString withoutSecrets(const QString& line)
{
    return maskSecrets(line, registeredSecrets());
}

} // namespace

void addLogSecret(const QString& value)
{
    if (value.trimmed().isEmpty())
        return;
    LogState& s = logState();
    const std::lock_guard lock(s.secretsMutex);
    // Registering a value again moves it to the newest end instead of storing it twice. With 32
    // held, a new one pushes out the first, while a repeated one pushes out nothing.
    s.secrets.removeAll(value);
    s.secrets.append(value);
    while (s.secrets.size() > kMaxSecrets)
        s.secrets.removeFirst();
}

void addLogSecretsOfLink(const QString& url)
{
    for (const QString& value : linkCredentials(url))
        addLogSecret(value);
}

void clearLogSecrets()
{
    LogState& s = logState();
    const std::lock_guard lock(s.secretsMutex);
    s.secrets.clear();
}

QString maskedExcerpt(const QString& text, qsizetype length)
{
    return redactedExcerpt(text, length, registeredSecrets());
}

void setLogSink(std::function<void(const QString&)> sink)
{
    LogState& s = logState();
    const std::lock_guard lock(s.sinkMutex);
    s.sink = std::move(sink);
}

void debugLog(const QString& line)
{
#ifndef VEXO_RELEASE_BUILD
    const QString text = redactStreamUrl(withoutSecrets(line));
    const QByteArray bytes = text.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
    toSink(text);
#else
    Q_UNUSED(line);
#endif
}

void vexoStdout(const QString& line)
{
    const QString text = withoutSecrets(line);
    const QByteArray bytes = text.toUtf8();
    std::fprintf(stdout, "%s\n", bytes.constData());
    // Flushed per line, so a program reading through a pipe gets it at once.
    std::fflush(stdout);
    toSink(text);
}

} // namespace vexo
