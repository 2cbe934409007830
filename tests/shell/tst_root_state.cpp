#include "core/shell/lifecycle_observer.h"
#include "core/shell/root_state.h"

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

    void controllerMadeOnceOnFirstLookup()
    {
        RootState state(nullptr);
        QVERIFY(state.contentController() == nullptr); // no factory yet
        int made = 0;
        state.setContentControllerFactory([&made] {
            ++made;
            return new QObject();
        });
        QCOMPARE(made, 0); // lazily
        QObject* first = state.contentController();
        state.setLanguageCode(QStringLiteral("he"));
        state.setLanguageCode(QStringLiteral("tr"));
        QCOMPARE(state.contentController(), first);
        QCOMPARE(made, 1);
        QCOMPARE(state.contentControllerConstructions(), 1);
        QCOMPARE(first->parent(), &state);
    }

    void resumeRunsImmersiveThenResync()
    {
        QStringList calls;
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
        LifecycleObserver o({ [&calls] { calls << "immersive"; }, {} });
        o.install();
        o.install(); // installing twice does not double the calls
        o.setResyncLanguage([&calls] { calls << "resync"; });
        QEvent change(QEvent::LocaleChange);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
        QCOMPARE(calls, QStringList { "resync" });
    }
};

QTEST_MAIN(RootStateTest)
#include "tst_root_state.moc"
