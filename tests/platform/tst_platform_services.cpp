/*
 * Checks link opening, resident memory, the machine id and the window manager against the running
 * system. Links are caught by Qt URL handlers, so both the returned answer and what was really
 * handed on can be compared. Memory is judged by its growth and the id by Qt's own answer, so no
 * machine-specific value is written down. The window test needs the GUI application that
 * QTEST_MAIN creates.
 */
#include "platform/external_url.h"
#include "platform/hardware_id_source.h"
#include "platform/process_memory.h"
#include "platform/window_manager.h"

#include <QDesktopServices>
#include <QQuickWindow>
#include <QtTest>

// Stands in for the browser: records what it was asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by its name through the meta-object, so it must stay a slot
    // taking one QUrl.
    void open(const QUrl& url) { opened << url; }
};

class PlatformServicesTest : public QObject {
    Q_OBJECT
private slots:
    void openExternalUrl_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("handedOn");
        QTest::newRow("https") << "https://example.com/portal#id=1" << true;
        QTest::newRow("http upper-case scheme") << "HTTP://example.com/x" << true;
        QTest::newRow("padded") << "  https://example.com/  " << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("custom scheme") << "vexo://open" << false;
        QTest::newRow("no host") << "https:///path" << false;
        QTest::newRow("empty") << "" << false;
    }
    void openExternalUrl()
    {
        QFETCH(QString, link);
        QFETCH(bool, handedOn);
        UrlCatcher catcher;
        // The refused schemes file and vexo get handlers too: a link let through by mistake is
        // then recorded here instead of reaching the desktop.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("vexo"), &catcher, "open");
        const bool opened = vexo::openExternalUrl(link);
        // Handlers are process-wide but the catcher is local, so they go before the checks, which
        // can leave the function early.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("vexo"));
        QCOMPARE(opened, handedOn);
        QCOMPARE(catcher.opened.size(), handedOn ? 1 : 0);
        if (handedOn)
            QCOMPARE(catcher.opened.first().host(), QStringLiteral("example.com"));
    }

    void residentMemory()
    {
        QString error;
        const auto before = vexo::ProcessMemory::residentBytes(&error);
        QVERIFY2(before, qPrintable(error));
        // Touch 64 MiB: the resident size follows.
        QByteArray block(64 * 1024 * 1024, 'x');
        const auto after = vexo::ProcessMemory::residentBytes();
        QVERIFY(after);
        // The 16 MiB of slack below the 64 MiB block allows for other pages leaving memory between
        // the two readings.
        QVERIFY2(*after - *before > 48 * 1024 * 1024, qPrintable(QString::number(*after - *before)));
        QCOMPARE(block.at(block.size() - 1), 'x');
    }

    void machineId()
    {
        const vexo::HardwareIdAnswer a = vexo::makeSystemHardwareIdSource()->query();
        // Either outcome is valid, depending on the machine, but a missing id must come with an
        // error text.
        if (QSysInfo::machineUniqueId().isEmpty()) {
            QVERIFY(!a.id);
            QVERIFY(!a.error.isEmpty());
        } else {
            QCOMPARE(a.id, QString::fromLatin1(QSysInfo::machineUniqueId()));
        }
    }

    void windowManagerWithoutAndWithWindow()
    {
        vexo::WindowManager& wm = vexo::WindowManager::instance();
        wm.initialize();
        QVERIFY(wm.isInitialized());
        QVERIFY(!wm.isFullScreen());
        QVERIFY(wm.bounds().isEmpty());
        wm.setFullScreen(true); // no window: nothing happens

        QQuickWindow w;
        w.setGeometry(50, 60, 640, 360);
        w.show();
        wm.attach(&w);
        // Only sizes are compared, because a window system may place the window elsewhere.
        QCOMPARE(wm.bounds().size(), QSize(640, 360));
        wm.setBounds(QRect(10, 20, 800, 450));
        QCOMPARE(w.geometry().size(), QSize(800, 450));
        wm.setFullScreen(true);
        // The window state can change later through the event loop, so this polls instead of
        // checking once.
        QTRY_VERIFY(wm.isFullScreen());
        wm.setFullScreen(false);
        QTRY_VERIFY(!wm.isFullScreen());
        // The manager is a singleton that outlives the local window, so the window is detached
        // before it is destroyed.
        wm.attach(nullptr);
        QVERIFY(wm.window() == nullptr);
    }
};

QTEST_MAIN(PlatformServicesTest)
#include "tst_platform_services.moc"
