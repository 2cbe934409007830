#pragma once
// Asks the system to put what it holds of a file on the storage device, so
// the bytes survive a power cut: fsync on POSIX, FlushFileBuffers on Windows.
#include <QString>

class QFileDevice;

namespace vexo {

// Hands file's buffer to the system, then has the system write its copy to
// the device. file must be open for writing. Answers an empty text on
// success, else the system's reason.
QString syncFileToDisk(QFileDevice& file);

// Starts writing the bytes [from, from + length) of file, which the system
// holds already, to the device without waiting for them (Linux); a later
// syncFileToDisk then waits for less. Elsewhere it does nothing. Failures
// are left to syncFileToDisk, which reports them.
void startFileSync(QFileDevice& file, qint64 from, qint64 length);

// Has the system write what it holds of the open file whose descriptor is
// handle (QFileDevice::handle()) to the device, the data and what is needed
// to read it back (fdatasync on Linux). It may run on another thread while
// the file's owner writes to it: the bytes written before the call are
// covered. Answers an empty text on success, else the system's reason.
QString syncFileData(int handle);

// Opens the file at path, which is about to be replaced, and keeps it open:
// the replacement then leaves its blocks to releaseReplacedFile(), where the
// system frees them (for a big file that takes long on some file systems,
// e.g. ones that discard the freed blocks on the device). Answers -1 when
// there is no file, it is small enough to be freed in passing, or the
// system would refuse to replace an open file (Windows).
int holdReplacedFile(const QString& path);

// Closes what holdReplacedFile() kept open; -1 is nothing.
void releaseReplacedFile(int handle);

// Makes the names in directory durable (a file just created or renamed
// there). On POSIX the folder itself is synced; on Windows the file system
// keeps names without it and this does nothing. Answers an empty text on
// success, else the system's reason.
QString syncDirectoryToDisk(const QString& directory);

} // namespace vexo
