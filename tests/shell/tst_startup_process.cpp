#include <QtTest>

namespace {
// The program's environment with its application data under dataHome.
QProcessEnvironment appEnvironment(const QString& dataHome)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dataHome);
    return env;
}
} // namespace

// Starts the program itself: once with what it needs, and with a libmpv path
// or a data folder that cannot be used.
class StartupProcessTest : public QObject {
    Q_OBJECT
private slots:
    // The whole start-up runs and the program stays up in its event loop.
    void startsAndKeepsRunning()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess p;
        p.setProcessEnvironment(appEnvironment(home.path()));
        p.start(QStringLiteral(VEXO_APP_PATH), {});
        QVERIFY(p.waitForStarted());
        const QString ini = home.filePath(QStringLiteral("VEXO/VEXO Player Pro/preferences.ini"));
        // The store is initialised (the demo playlist is written) ...
        QTRY_VERIFY_WITH_TIMEOUT(
            QSettings(ini, QSettings::IniFormat).contains(QStringLiteral("playlists")), 30000);
        // ... and the root view started, when the debug log says so.
        QString err;
        QDeadlineTimer deadline(30000);
        while (p.state() == QProcess::Running && !deadline.hasExpired()
            && !err.contains(QStringLiteral("[ROOT] root view started"))) {
            p.waitForReadyRead(100);
            err += QString::fromLocal8Bit(p.readAllStandardError());
        }
        QVERIFY2(p.state() == QProcess::Running, qPrintable(err));
        if (err.contains(QStringLiteral("[STARTUP] step framework")))
            QVERIFY2(err.contains(QStringLiteral("[ROOT] root view started")), qPrintable(err));
        p.terminate();
        QVERIFY(p.waitForFinished(10000));
    }

    // A store that cannot be written stops start-up at step 9 with a message
    // and a non-zero exit, not an empty window.
    void unusableDataFolderExitsWithTheReason()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The data folder's parent is a plain file: nothing can be made below it.
        const QString blocker = dir.filePath(QStringLiteral("not-a-folder"));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QProcess p;
        p.setProcessEnvironment(appEnvironment(blocker));
        p.start(QStringLiteral(VEXO_APP_PATH), {});
        QVERIFY(p.waitForStarted());
        QVERIFY(p.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() != 0, qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("start-up stopped at step \"storage\"")), qPrintable(err));
        QVERIFY2(!err.contains(QStringLiteral("[STARTUP] step deviceIdentity")), qPrintable(err));
        QVERIFY2(!err.contains(QStringLiteral("[STARTUP] step rootView")), qPrintable(err));
    }

    void missingLibmpvExitsWithTheReason()
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LIBMPV_LIBRARY_PATH"), QStringLiteral("/nonexistent/libmpv.so"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VEXO_APP_PATH), {});
        QVERIFY(p.waitForStarted());
        QVERIFY(p.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() != 0, qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("/nonexistent/libmpv.so")), qPrintable(err));
        // The debug log names each step as it starts: none after libmpv ran.
        if (err.contains(QStringLiteral("[STARTUP] step framework"))) {
            QVERIFY2(err.contains(QStringLiteral("[STARTUP] step libmpv")), qPrintable(err));
            QVERIFY2(!err.contains(QStringLiteral("[STARTUP] step memoryMonitor")), qPrintable(err));
            QVERIFY2(!err.contains(QStringLiteral("[STARTUP] step rootView")), qPrintable(err));
        }
    }
};

QTEST_GUILESS_MAIN(StartupProcessTest)
#include "tst_startup_process.moc"
