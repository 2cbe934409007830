#pragma once
// Location of the shared real-world inputs (playlists, subtitles, panel
// answers). VEXO_CORPUS_DIR in the environment overrides the build default.
#include <QByteArray>
#include <QString>

namespace vexo::test {
QString corpusDir();
// Absolute path of a corpus file, e.g. corpusPath("m3u/x.m3u"); empty when
// the corpus is not present on this machine (tests then QSKIP).
QString corpusPath(const QString& relative);
QByteArray readCorpus(const QString& relative);
} // namespace vexo::test
