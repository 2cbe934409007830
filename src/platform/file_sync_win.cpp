#include "platform/file_sync.h"

#include <QFile>
#include <io.h>
#include <windows.h>

namespace vexo {

QString syncFileToDisk(QFileDevice& file)
{
    if (!file.isOpen() || !file.isWritable())
        return QStringLiteral("the file is not open for writing");
    if (!file.flush())
        return file.errorString();
    // QFile's handle() is a C runtime descriptor over the file's own HANDLE.
    const int fd = file.handle();
    if (fd < 0)
        return QStringLiteral("the file has no descriptor");
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE)
        return QStringLiteral("the file has no handle");
    if (!FlushFileBuffers(handle))
        return QStringLiteral("FlushFileBuffers failed (code %1)").arg(qulonglong(GetLastError()));
    return {};
}

QString syncFileData(int handle)
{
    if (handle < 0)
        return QStringLiteral("the file has no descriptor");
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(handle));
    if (h == INVALID_HANDLE_VALUE)
        return QStringLiteral("the file has no handle");
    if (!FlushFileBuffers(h))
        return QStringLiteral("FlushFileBuffers failed (code %1)").arg(qulonglong(GetLastError()));
    return {};
}

void startFileSync(QFileDevice&, qint64, qint64)
{
    // FlushFileBuffers is the only way there; commit() does it.
}

int holdReplacedFile(const QString&)
{
    // A file open here cannot be replaced.
    return -1;
}

void releaseReplacedFile(int) { }

QString syncDirectoryToDisk(const QString&)
{
    // NTFS journals its names: a rename is kept without a sync of the folder.
    return {};
}

} // namespace vexo
