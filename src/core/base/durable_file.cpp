#include "core/base/durable_file.h"

#include "core/base/log.h"
#include "platform/file_sync.h"

#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace vexo {

namespace {

std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

QString nameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

} // namespace

DurableFileWriter::DurableFileWriter(QString path)
    : m_path(std::move(path))
    , m_file(m_path + QLatin1String(kDurableTmpSuffix))
{
}

DurableFileWriter::~DurableFileWriter()
{
    abandon();
}

QString DurableFileWriter::open()
{
    if (m_file.isOpen())
        return {};
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("Unable to open %1 for writing").arg(nameOf(m_file.fileName()));
    m_created = true;
    m_syncStarted = 0;
    return {};
}

QString DurableFileWriter::writeFailure() const
{
    return QStringLiteral("Unable to write %1").arg(nameOf(m_file.fileName()));
}

QString DurableFileWriter::fail(const QString& error)
{
    abandon();
    return error;
}

QString DurableFileWriter::write(const char* data, qint64 size)
{
    if (!m_file.isOpen())
        return writeFailure();
    if (size > 0 && m_file.write(data, size) != size)
        return fail(writeFailure());
    return {};
}

QString DurableFileWriter::flush()
{
    if (!m_file.isOpen() || !m_file.flush())
        return fail(writeFailure());
    return {};
}

QString DurableFileWriter::flushAndStartSync()
{
    QString error = flush();
    if (!error.isEmpty())
        return error;
    const qint64 end = m_file.pos();
    if (end > m_syncStarted) {
        startFileSync(m_file, m_syncStarted, end - m_syncStarted);
        m_syncStarted = end;
    }
    return {};
}

QString DurableFileWriter::commit()
{
    if (!m_file.isOpen())
        return writeFailure();
    const QString synced = syncFileToDisk(m_file);
    if (!synced.isEmpty()) {
        debugLog(
            QStringLiteral("[FILE] %1 not flushed to the disk: %2").arg(nameOf(m_file.fileName()), synced));
        return fail(writeFailure());
    }
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        return fail(writeFailure());
    const QString replaced = replaceFile(m_file.fileName(), m_path);
    if (!replaced.isEmpty())
        return fail(replaced);
    m_created = false;
    // The new name is in place; a folder that cannot be synced only makes
    // the rename less certain to outlive a power cut.
    const QString folder = syncDirectoryToDisk(QFileInfo(m_path).absolutePath());
    if (!folder.isEmpty())
        debugLog(QStringLiteral("[FILE] Folder of %1 not synced: %2").arg(nameOf(m_path), folder));
    return {};
}

void DurableFileWriter::abandon()
{
    if (m_file.isOpen())
        m_file.close();
    if (m_created) {
        m_created = false;
        QFile::remove(m_file.fileName());
    }
}

QString writeFileDurably(const QString& path, QByteArrayView bytes)
{
    DurableFileWriter writer(path);
    QString error = writer.open();
    if (error.isEmpty())
        error = writer.write(bytes);
    if (error.isEmpty())
        error = writer.commit();
    return error;
}

QString replaceFile(const QString& from, const QString& to)
{
    std::error_code ec;
    std::filesystem::rename(fsPath(from), fsPath(to), ec);
    if (ec)
        return QStringLiteral("Unable to replace %1").arg(nameOf(to));
    return {};
}

} // namespace vexo
