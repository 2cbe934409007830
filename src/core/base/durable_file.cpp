#include "core/base/durable_file.h"

#include "core/base/log.h"
#include "platform/file_sync.h"

#include <QFileInfo>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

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

// Syncs the temporary's data while the writer goes on: each round covers
// what was offered before it began, and a round starts as soon as the last
// one ended and more was offered. It touches the descriptor only.
class DurableFileWriter::BackgroundSync {
public:
    explicit BackgroundSync(int handle)
        : m_handle(handle)
        , m_thread([this] { run(); })
    {
    }
    ~BackgroundSync() { finish(); }

    // The temporary holds end bytes in the system now.
    void offer(qint64 end)
    {
        {
            std::lock_guard lock(m_mutex);
            m_offered = end;
        }
        m_changed.notify_one();
    }

    QString finish()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_one();
        if (m_thread.joinable())
            m_thread.join();
        return m_error;
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return m_stop || m_offered > m_synced; });
            // What is left is commit()'s own sync's.
            if (m_stop)
                return;
            const qint64 end = m_offered;
            lock.unlock();
            QString error = syncFileData(m_handle);
            lock.lock();
            if (!error.isEmpty()) {
                // The system reports a failed write back once: it is kept
                // for commit(), whose own sync may not see it again.
                m_error = std::move(error);
                return;
            }
            m_synced = end;
        }
    }

    const int m_handle;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Guarded by m_mutex:
    qint64 m_offered = 0;
    qint64 m_synced = 0;
    bool m_stop = false;
    QString m_error;
    std::thread m_thread; // last: it starts once the rest is set
};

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
        if (!m_background) {
            try {
                m_background = std::make_unique<BackgroundSync>(m_file.handle());
            } catch (const std::system_error&) {
                // No thread to be had: the writeback is only started here.
            }
        }
        // The background sync starts the writeback itself, on its thread.
        if (m_background)
            m_background->offer(end);
        else
            startFileSync(m_file, m_syncStarted, end - m_syncStarted);
        m_syncStarted = end;
    }
    return {};
}

QString DurableFileWriter::stopBackgroundSync()
{
    if (!m_background)
        return {};
    QString error = m_background->finish();
    m_background.reset();
    return error;
}

QString DurableFileWriter::commit()
{
    if (!m_file.isOpen())
        return writeFailure();
    QString synced = stopBackgroundSync();
    if (synced.isEmpty())
        synced = syncFileToDisk(m_file);
    if (!synced.isEmpty()) {
        debugLog(
            QStringLiteral("[FILE] %1 not flushed to the disk: %2").arg(nameOf(m_file.fileName()), synced));
        return fail(writeFailure());
    }
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        return fail(writeFailure());
    // A big old file stays open over the rename and the folder's sync, so
    // that neither waits for its blocks to be freed; a thread of its own
    // lets it go afterwards.
    const int old = holdReplacedFile(m_path);
    const QString replaced = replaceFile(m_file.fileName(), m_path);
    if (!replaced.isEmpty()) {
        releaseReplacedFile(old);
        return fail(replaced);
    }
    m_created = false;
    // The new name is in place; a folder that cannot be synced only makes
    // the rename less certain to outlive a power cut.
    const QString folder = syncDirectoryToDisk(QFileInfo(m_path).absolutePath());
    if (!folder.isEmpty())
        debugLog(QStringLiteral("[FILE] Folder of %1 not synced: %2").arg(nameOf(m_path), folder));
    if (old >= 0) {
        try {
            std::thread([old] { releaseReplacedFile(old); }).detach();
        } catch (const std::system_error&) {
            releaseReplacedFile(old);
        }
    }
    return {};
}

void DurableFileWriter::abandon()
{
    stopBackgroundSync();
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
