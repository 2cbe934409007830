#include <QtTest>

// Starts the program with a libmpv path that does not exist.
class StartupProcessTest : public QObject {
    Q_OBJECT
private slots:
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
