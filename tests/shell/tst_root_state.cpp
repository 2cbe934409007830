/*
 * Checks the root's request signals, its screen names and language direction, and the observer
 * that runs callbacks on application events. The object under test is built afresh in each test
 * and driven by direct calls or sent events, so results are ready on the next line without an
 * event loop. A push or dialog request succeeds only while something is connected to its signal,
 * which is why those tests try once before they connect. The receivers are plain QObjects used as
 * connection contexts, and the lambdas record what arrives in local lists.
 */
#include "core/shell/lifecycle_observer.h"
#include "core/shell/root_state.h"

#include <QJSEngine>
#include <QtTest>

using namespace vexo;

class RootStateTest : public QObject {
    Q_OBJECT
private slots:
    void rightToLeftCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("rtl");
        for (const char* c : { "ar", "fa", "ur", "ps", "he", "ku" })
            QTest::newRow(c) << QString::fromLatin1(c) << true;
        // The match is exact: upper case "AR", the region form "ar_SA" and "iw" all count as left
        // to right, so a caller has to pass the bare lower-case code. An empty code is left to
        // right too, and its row gets a readable name instead.
        for (const char* c : { "tr", "en", "fr", "AR", "ar_SA", "", "iw" })
            QTest::newRow(c[0] ? c : "empty") << QString::fromLatin1(c) << false;
    }
    void rightToLeftCodes()
    {
        QFETCH(QString, code);
        QFETCH(bool, rtl);
        QCOMPARE(isRightToLeftLanguage(code), rtl);
        RootState state(nullptr);
        state.setLanguageCode(code);
        QCOMPARE(state.rightToLeft(), rtl);
    }

    // A push request reaches the page stack with the page and its state; with
    // nothing following the requests it is refused. Pop requests name the
    // state whose page should go.
    void navigationRequests()
    {
        RootState state(nullptr);
        QObject screen;
        const QUrl page(QStringLiteral("qrc:/somewhere/Page.qml"));
        QVERIFY(!state.requestPush(page, &screen));

        QList<QPair<QUrl, QObject*>> pushed;
        QList<QObject*> popped;
        // The lambdas refer to the lists above, so their context object is declared after them: it
        // is destroyed first and takes the connections with it.
        QObject stack;
        connect(&state, &RootState::pushRequested, &stack, [&](const QUrl& url, QObject* s) {
            pushed.append({ url, s });
        });
        connect(&state, &RootState::popRequested, &stack, [&](QObject* s) { popped.append(s); });
        QVERIFY(state.requestPush(page, &screen));
        QCOMPARE(pushed.size(), 1);
        QCOMPARE(pushed[0].first, page);
        QCOMPARE(pushed[0].second, &screen);
        state.requestPop(&screen);
        QCOMPARE(popped, QList<QObject*> { &screen });
        // The state stays the caller's: no QML engine may collect it.
        QCOMPARE(QJSEngine::objectOwnership(&screen), QJSEngine::CppOwnership);

        // Once the stack goes, pushes are refused again.
        pushed.clear();
        // Without this the first lambda would still append, and the next push would be recorded
        // twice.
        QObject::disconnect(&state, nullptr, &stack, nullptr);
        // On the heap so that it can be deleted in mid-test: its destruction alone ends the
        // connection, and the push after it must be refused without an explicit disconnect.
        auto* later = new QObject;
        connect(&state, &RootState::pushRequested, later, [&](const QUrl& url, QObject* s) {
            pushed.append({ url, s });
        });
        QVERIFY(state.requestPush(page, &screen));
        QCOMPARE(pushed.size(), 1);
        delete later;
        QVERIFY(!state.requestPush(page, &screen));
        QCOMPARE(pushed.size(), 1);
    }

    // Dialogs go to the dialog layer the same way; screens of higher areas
    // are found by the name the application registered.
    void dialogRequestsAndScreenNames()
    {
        RootState state(nullptr);
        QObject dialog;
        const QUrl view(QStringLiteral("qrc:/somewhere/Dialog.qml"));
        QVERIFY(!state.requestDialog(view, &dialog));
        QList<QPair<QUrl, QObject*>> shown;
        QObject layer;
        connect(&state, &RootState::dialogRequested, &layer, [&](const QUrl& url, QObject* s) {
            shown.append({ url, s });
        });
        QVERIFY(state.requestDialog(view, &dialog));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].first, view);
        QCOMPARE(shown[0].second, &dialog);
        QCOMPARE(QJSEngine::objectOwnership(&dialog), QJSEngine::CppOwnership);

        QVERIFY(state.screenUrl(QStringLiteral("settings")).isEmpty());
        state.setScreenUrl(QStringLiteral("settings"), view);
        QCOMPARE(state.screenUrl(QStringLiteral("settings")), view);
    }

    void resumeRunsImmersiveThenResync()
    {
        QStringList calls;
        // Both callbacks run on ApplicationActive, in this order; Inactive and Hidden run neither.
        LifecycleObserver o({ [&calls] { calls << "immersive"; }, [&calls] { calls << "resync"; } });
        o.install();
        o.onApplicationStateChanged(Qt::ApplicationInactive);
        o.onApplicationStateChanged(Qt::ApplicationHidden);
        QVERIFY(calls.isEmpty());
        o.onApplicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(calls, (QStringList { "immersive", "resync" }));
    }

    void localeChangeResyncs()
    {
        QStringList calls;
        // The second callback starts empty and is filled in after install(), so the observer must
        // use the one set last.
        LifecycleObserver o({ [&calls] { calls << "immersive"; }, {} });
        o.install();
        o.install(); // installing twice does not double the calls
        o.setResyncLanguage([&calls] { calls << "resync"; });
        QEvent change(QEvent::LocaleChange);
        // sendEvent delivers before it returns. A list of just "resync" shows that a locale change
        // leaves the first callback alone.
        QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
        QCOMPARE(calls, QStringList { "resync" });
    }
};

QTEST_MAIN(RootStateTest)
#include "tst_root_state.moc"
