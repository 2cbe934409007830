// The durable file writer over real files in a temporary folder.
#include "core/base/durable_file.h"
#include "platform/file_sync.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#ifndef Q_OS_WIN
#include <unistd.h>
#endif

using namespace vexo;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// How a write goes wrong.
enum class Fault {
    TmpIsAFolder, // the ".tmp" name is taken by a folder: open fails
    TargetIsAFolder, // a non-empty folder where the file goes: the rename fails
    Abandoned, // the producer gives up half-way
    DestroyedUncommitted, // the writer goes away before commit
    WriteAfterAbandon, // a write once the writer has given up
};

} // namespace

Q_DECLARE_METATYPE(Fault)

class DurableFileTest : public QObject {
    Q_OBJECT
private slots:
    void replacesTheFile_data()
    {
        QTest::addColumn<QByteArray>("before"); // "<missing>": no file yet
        QTest::addColumn<bool>("staleTmp"); // a ".tmp" left by a killed run
        QTest::addColumn<int>("chunks"); // the new content, written in this many flushed chunks
        // Each chunk through flushAndStartSync (the background syncs run
        // while the next chunks are written) instead of flush.
        QTest::addColumn<bool>("started");
        QTest::newRow("new file") << QByteArray("<missing>") << false << 1 << false;
        QTest::newRow("over an old file") << QByteArray("old content that is longer") << false << 1 << false;
        QTest::newRow("over a stale tmp") << QByteArray("old") << true << 1 << false;
        QTest::newRow("many chunks") << QByteArray("old") << false << 500 << false;
        QTest::newRow("empty content") << QByteArray("old") << false << 0 << false;
        QTest::newRow("one chunk started") << QByteArray("<missing>") << false << 1 << true;
        QTest::newRow("many chunks started") << QByteArray("old") << false << 500 << true;
        QTest::newRow("started over a stale tmp") << QByteArray("old") << true << 40 << true;
        // Big enough to be held open over the rename and let go afterwards.
        QTest::newRow("started over a big old file") << QByteArray(5 << 20, 'o') << false << 40 << true;
    }
    void replacesTheFile()
    {
        QFETCH(QByteArray, before);
        QFETCH(bool, staleTmp);
        QFETCH(int, chunks);
        QFETCH(bool, started);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.json"));
        if (before != "<missing>")
            writeFile(path, before);
        if (staleTmp)
            writeFile(path + QStringLiteral(".tmp"), QByteArray(100000, 'x'));

        QByteArray expected;
        DurableFileWriter writer(path);
        QCOMPARE(writer.tmpPath(), path + QStringLiteral(".tmp"));
        QCOMPARE(writer.open(), QString());
        for (int i = 0; i < chunks; ++i) {
            const QByteArray chunk = QByteArray::number(i) + QByteArray(1000, char('a' + i % 26));
            expected += chunk;
            QCOMPARE(writer.write(chunk), QString());
            QCOMPARE(started ? writer.flushAndStartSync() : writer.flush(), QString());
        }
        // Until the commit the old file is what a reader sees.
        QCOMPARE(readAll(path), before);
        QCOMPARE(writer.commit(), QString());
        QCOMPARE(readAll(path), expected);
        QCOMPARE(entries(dir.path()), QStringList { "list.json" });
    }

    void oneShotWrite()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.srt"));
        writeFile(path, "old");
        QCOMPARE(writeFileDurably(path, "new\r\n\0bytes"), QString());
        QCOMPARE(readAll(path), QByteArray("new\r\n\0bytes"));
        QCOMPARE(entries(dir.path()), QStringList { "a.srt" });
        // No folder to write in: an error naming the file, nothing created.
        const QString nowhere = dir.filePath(QStringLiteral("gone/b.srt"));
        const QString error = writeFileDurably(nowhere, "x");
        QVERIFY(error.contains(QStringLiteral("b.srt.tmp")));
        QVERIFY(!error.contains(dir.path()));
        QCOMPARE(entries(dir.path()), QStringList { "a.srt" });
    }

    void failureKeepsTheOldFile_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("errorNames"); // a name the error text carries; "" = no error
        // The bytes were started on their way (background syncs running).
        QTest::addColumn<bool>("started");
        QTest::newRow("tmp is a folder") << Fault::TmpIsAFolder << "list.json.tmp" << false;
        QTest::newRow("target is a folder") << Fault::TargetIsAFolder << "list.json" << false;
        QTest::newRow("abandoned") << Fault::Abandoned << "" << false;
        QTest::newRow("destroyed before commit") << Fault::DestroyedUncommitted << "" << false;
        QTest::newRow("write after abandon") << Fault::WriteAfterAbandon << "list.json.tmp" << false;
        QTest::newRow("started, target is a folder") << Fault::TargetIsAFolder << "list.json" << true;
        QTest::newRow("started, abandoned") << Fault::Abandoned << "" << true;
        QTest::newRow("started, destroyed before commit") << Fault::DestroyedUncommitted << "" << true;
        QTest::newRow("started, write after abandon") << Fault::WriteAfterAbandon << "list.json.tmp" << true;
    }
    void failureKeepsTheOldFile()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, errorNames);
        QFETCH(bool, started);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.json"));
        const QByteArray old = "the old list";
        if (fault == Fault::TargetIsAFolder) {
            QVERIFY(QDir().mkpath(path));
            writeFile(path + QStringLiteral("/inside"), old);
        } else {
            writeFile(path, old);
        }
        if (fault == Fault::TmpIsAFolder)
            QVERIFY(QDir().mkdir(path + QStringLiteral(".tmp")));
        const QStringList before = entries(dir.path());

        QString error;
        {
            DurableFileWriter writer(path);
            error = writer.open();
            for (int i = 0; i < (started ? 20 : 1) && error.isEmpty(); ++i) {
                error = writer.write(QByteArray(50000, 'n'));
                if (error.isEmpty() && started)
                    error = writer.flushAndStartSync();
            }
            if (error.isEmpty()) {
                switch (fault) {
                case Fault::Abandoned:
                    writer.abandon();
                    break;
                case Fault::WriteAfterAbandon:
                    writer.abandon();
                    error = writer.write("more");
                    if (error.isEmpty())
                        error = writer.commit();
                    break;
                case Fault::DestroyedUncommitted:
                    break;
                default:
                    error = writer.commit();
                }
            }
        }
        if (errorNames.isEmpty()) {
            QCOMPARE(error, QString());
        } else {
            QVERIFY2(error.contains(errorNames), qPrintable(error));
            QVERIFY2(!error.contains(dir.path()), qPrintable(error));
        }
        // What was there is there, as it was: no new file and no stray ".tmp".
        QCOMPARE(entries(dir.path()), before);
        if (fault == Fault::TargetIsAFolder)
            QCOMPARE(readAll(path + QStringLiteral("/inside")), old);
        else
            QCOMPARE(readAll(path), old);
        if (fault == Fault::TmpIsAFolder)
            QVERIFY(QFileInfo(path + QStringLiteral(".tmp")).isDir());
    }

#ifndef Q_OS_WIN
    // A file about to be replaced is held only when it is a big regular
    // file; the held descriptor still reads the old bytes once the new file
    // took its name.
    void holdsOnlyBigReplacedFiles_data()
    {
        QTest::addColumn<QString>("what"); // "missing", "folder" or a file's size
        QTest::addColumn<bool>("held");
        QTest::newRow("no file") << "missing" << false;
        QTest::newRow("a folder") << "folder" << false;
        QTest::newRow("small file") << "1000" << false;
        QTest::newRow("just below the bound") << QString::number((4 << 20) - 1) << false;
        QTest::newRow("big file") << QString::number(4 << 20) << true;
    }
    void holdsOnlyBigReplacedFiles()
    {
        QFETCH(QString, what);
        QFETCH(bool, held);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.json"));
        QByteArray old;
        if (what == u"folder") {
            QVERIFY(QDir().mkdir(path));
        } else if (what != u"missing") {
            old = QByteArray(what.toInt(), 'o');
            old[0] = 'A';
            writeFile(path, old);
        }
        const int handle = holdReplacedFile(path);
        QCOMPARE(handle >= 0, held);
        if (handle < 0)
            return;
        QCOMPARE(writeFileDurably(path, "new"), QString());
        QCOMPARE(readAll(path), QByteArray("new"));
        char first = 0;
        QCOMPARE(::pread(handle, &first, 1, 0), ssize_t(1));
        QCOMPARE(first, 'A');
        releaseReplacedFile(handle);
    }
#endif

    void syncNeedsAFileOpenForWriting()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("f")));
        QVERIFY(!syncFileToDisk(file).isEmpty()); // not open
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("buffered");
        QCOMPARE(syncFileToDisk(file), QString());
        // The buffer went to the system: another reader sees it.
        QCOMPARE(readAll(file.fileName()), QByteArray("buffered"));
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!syncFileToDisk(file).isEmpty());

        QCOMPARE(syncDirectoryToDisk(dir.path()), QString());
#ifndef Q_OS_WIN
        QVERIFY(!syncDirectoryToDisk(dir.filePath(QStringLiteral("missing"))).isEmpty());
#endif
    }
};

QTEST_GUILESS_MAIN(DurableFileTest)
#include "tst_durable_file.moc"
