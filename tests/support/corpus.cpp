/*
 * Finds shared test inputs under one base directory and reads them whole into memory.
 */
#include "support/corpus.h"

#include <QFile>
#include <QFileInfo>

namespace vexo::test {
QString corpusDir()
{
    const QByteArray env = qgetenv("VEXO_CORPUS_DIR");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QStringLiteral(VEXO_CORPUS_DIR_DEFAULT);
}

QString corpusPath(const QString& relative)
{
    const QString path = corpusDir() + QLatin1Char('/') + relative;
    return QFileInfo::exists(path) ? QFileInfo(path).absoluteFilePath() : QString();
}

// For a missing file corpusPath gives an empty name and open fails, so missing and empty files
// both read as an empty array.
QByteArray readCorpus(const QString& relative)
{
    QFile f(corpusPath(relative));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
} // namespace vexo::test
