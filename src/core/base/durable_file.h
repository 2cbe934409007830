#pragma once
// Replaces a file so that a crash or a power cut leaves the old file or the
// new one, never a part of one or an empty one: the bytes go to a temporary
// beside it ("<path>.tmp"), which is flushed to the disk, closed and then
// renamed over the file; the folder is synced after the rename.
//
// A writer that fails, is abandoned or is destroyed before commit() removes
// the temporary it created and leaves the file as it was. Every error is a
// text naming the file (never its folder), empty on success.
//
// One writer is used by one thread at a time; it may be any thread.
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <memory>

namespace vexo {

inline constexpr char kDurableTmpSuffix[] = ".tmp";

class DurableFileWriter {
public:
    explicit DurableFileWriter(QString path);
    ~DurableFileWriter();
    DurableFileWriter(const DurableFileWriter&) = delete;
    DurableFileWriter& operator=(const DurableFileWriter&) = delete;

    QString path() const { return m_path; }
    QString tmpPath() const { return m_file.fileName(); }

    // Creates the temporary, or empties one left from an earlier run.
    QString open();
    // Appends size bytes (buffered).
    QString write(const char* data, qint64 size);
    QString write(QByteArrayView bytes) { return write(bytes.data(), bytes.size()); }
    // Hands what is buffered to the system, so the buffer stays small. It
    // does not reach the disk before commit().
    QString flush();
    // flush(), then has what the temporary holds so far written to the disk
    // without waiting, so that commit() waits only for the rest: a big file
    // written in parts reaches the disk while its next parts are made. The
    // first call starts a thread of the writer's that syncs the temporary's
    // data again and again while more of it comes (each sync also empties
    // the device's own write cache, which one sync at the end would wait
    // for all at once); commit() and abandon() end it.
    QString flushAndStartSync();
    // Flushes the temporary to the disk, closes it and renames it over
    // path. On failure the temporary is gone and path is as it was.
    QString commit();
    // Closes and removes the temporary; path stays as it was.
    void abandon();

private:
    class BackgroundSync;

    QString writeFailure() const;
    QString fail(const QString& error);
    // Ends the background syncs (waiting for the one under way); the
    // first one's failure or an empty text.
    QString stopBackgroundSync();

    QString m_path;
    QFile m_file;
    bool m_created = false; // the temporary is ours to remove
    qint64 m_syncStarted = 0; // bytes of the temporary already on their way to the disk
    std::unique_ptr<BackgroundSync> m_background;
};

// Writes bytes as the whole new content of path.
QString writeFileDurably(const QString& path, QByteArrayView bytes);

// Moves from over to, replacing to in one step. The error names to.
QString replaceFile(const QString& from, const QString& to);

} // namespace vexo
