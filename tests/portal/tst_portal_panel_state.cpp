// The portal panel's state: the links and identity it shows, the copy
// captions (each row its own 2 s, or one caption at a time on the device
// card, a re-copy restarting the period), and the link that falls back to
// the clipboard when no browser opens.
#include "core/i18n/translations.h"
#include "portal/portal_fixture.h"
#include "portal/portal_panel_state.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

using namespace vexo;
using namespace vexo::test;

class PortalPanelStateTest : public QObject {
    Q_OBJECT

    static PortalTimings shortCaption()
    {
        PortalTimings t;
        t.copiedCaption = TestTimings::kDelay;
        return t;
    }

private slots:
    void cleanup() { setPortalUrlOpener({}); }

    void showsTheIdentityAndLinks()
    {
        PortalFixture f;
        QVERIFY(f.start());
        PortalPanelState st(f.client.get(), shortCaption());
        QCOMPARE(st.deviceId(), QStringLiteral("0a:1b:2c:3d:4e:5f"));
        QCOMPARE(st.deviceKey(), QStringLiteral("123456"));
        QCOMPARE(st.portalBaseUrl(), f.backend.baseUrl() + QStringLiteral("/portal"));
        QCOMPARE(st.portalUrl(),
            f.backend.baseUrl() + QStringLiteral("/portal#id=0a%3A1b%3A2c%3A3d%3A4e%3A5f&key=123456"));
    }

    // Each row: both captions show, each for its own period.
    void eachRowKeepsItsOwnCaption()
    {
        PortalFixture f;
        QVERIFY(f.start());
        PortalPanelState st(f.client.get(), shortCaption());
        st.copyId();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("0a:1b:2c:3d:4e:5f"));
        QTest::qWait(ms(TestTimings::kDelay) / 2);
        st.copyKey();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("123456"));
        QVERIFY(st.idCopied());
        QVERIFY(st.keyCopied());
        QTRY_VERIFY(!st.idCopied());
        QVERIFY(st.keyCopied()); // its own period runs on
        QTRY_VERIFY(!st.keyCopied());
    }

    void singleCaptionMovesToTheLastCopy()
    {
        PortalFixture f;
        QVERIFY(f.start());
        PortalPanelState st(f.client.get(), shortCaption());
        st.setSingleCaption(true);
        st.copyId();
        st.copyKey();
        QVERIFY(!st.idCopied());
        QVERIFY(st.keyCopied());
        QTRY_VERIFY(!st.keyCopied());
    }

    void recopyRestartsThePeriod()
    {
        PortalFixture f;
        QVERIFY(f.start());
        PortalPanelState st(f.client.get(), shortCaption());
        QElapsedTimer clock;
        clock.start();
        st.copyId();
        QTest::qWait(ms(TestTimings::kDelay) * 3 / 4);
        st.copyId();
        QTRY_VERIFY(!st.idCopied());
        QVERIFY(clock.elapsed() >= ms(TestTimings::kDelay) * 7 / 4 - 5);
    }

    void linkFallsBackToTheClipboard()
    {
        PortalFixture f;
        QVERIFY(f.start());
        QList<QUrl> opened;
        setPortalUrlOpener([&](const QUrl& url) {
            opened.append(url);
            return false;
        });
        PortalPanelState st(f.client.get(), shortCaption());
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        st.openLink();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].toString(QUrl::FullyEncoded), st.portalUrl());
        // The full link with id and key, not the visible text.
        QCOMPARE(QGuiApplication::clipboard()->text(), st.portalUrl());
        QCOMPARE(st.linkMessage(), vexo::tr(u"dev.noBrowser"));

        setPortalUrlOpener([](const QUrl&) { return true; });
        PortalPanelState ok(f.client.get(), shortCaption());
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        ok.openLink();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(ok.linkMessage().isEmpty());
    }
};

QTEST_MAIN(PortalPanelStateTest)
#include "tst_portal_panel_state.moc"
