/*
 * Pushes file contents and folder entries down to the storage device with POSIX calls, and delays
 * the freeing of large files that are being replaced. The sync functions retry when a signal
 * interrupts them and turn errno into text, an empty text being success. The hold and release pair
 * passes a bare descriptor through the caller, who must give it back.
 */
#include "platform/file_sync.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexo {

namespace {

QString systemReason(const char* call, int error)
{
    return QString::fromLatin1(call) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString syncFileToDisk(QFileDevice& file)
{
    if (!file.isOpen() || !file.isWritable())
        return QStringLiteral("the file is not open for writing");
    // fsync covers only what the kernel holds, so bytes still in Qt's own buffer have to be handed
    // over first.
    if (!file.flush())
        return file.errorString();
    const int fd = file.handle();
    if (fd < 0)
        return QStringLiteral("the file has no descriptor");
    int rc = 0;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return systemReason("fsync", errno);
    return {};
}

QString syncFileData(int handle)
{
    if (handle < 0)
        return QStringLiteral("the file has no descriptor");
    int rc = 0;
    do {
#ifdef __linux__
        rc = ::fdatasync(handle);
#else
        rc = ::fsync(handle);
#endif
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return systemReason("fdatasync", errno);
    return {};
}

void startFileSync(QFileDevice& file, qint64 from, qint64 length)
{
#ifdef SYNC_FILE_RANGE_WRITE
    const int fd = file.handle();
    if (fd >= 0 && from >= 0 && length > 0)
        ::sync_file_range(fd, off_t(from), off_t(length), SYNC_FILE_RANGE_WRITE);
#else
    (void)file;
    (void)from;
    (void)length;
#endif
}

int holdReplacedFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK keeps the open from waiting on a FIFO, and O_NOFOLLOW refuses a symbolic link,
    // since a rename would replace the link and not its target.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return -1;
    // Files up to a few MiB are freed quickly where they are.
    constexpr off_t kWorthHolding = off_t(4) << 20;
    struct stat st;
    // The limit is 4 * 1048576 = 4194304 bytes; a smaller file, or anything but a regular one, is
    // closed at once.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < kWorthHolding) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void releaseReplacedFile(int handle)
{
    if (handle >= 0)
        ::close(handle);
}

QString syncDirectoryToDisk(const QString& directory)
{
    const QByteArray path = QFile::encodeName(directory);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return systemReason("open", errno);
    int rc = 0;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    // Saved before close(), which may overwrite errno.
    const int error = errno;
    ::close(fd);
    // Some file systems cannot sync a folder; they keep names durable anyway.
    if (rc != 0 && error != EINVAL && error != ENOTSUP)
        return systemReason("fsync", error);
    return {};
}

} // namespace vexo
