// The settings screens in the real root window under Xvfb, by keys only:
// parental control turned on with a code from its tile, then the adult gate
// (as a browsing screen opens it) asking for that code, refusing a wrong
// one and opening with the right one; the subtitle style dialog's keys; the
// hide-categories page opened from its tile and left with the back key.
#include "../storage/storage_fixture.h"
#include "core/i18n/app_language.h"
#include "core/shell/motion_state.h"
#include "core/shell/parental_gate.h"
#include "core/shell/root_state.h"
#include "library/parental_dialogs.h"
#include "library/settings_page_state.h"
#include "library_fixture.h"
#include "support/drain_events.h"
#include "support/find_item.h"
#include "support/memory_language.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace vexo;

class SettingsScreensTest : public QObject {
    Q_OBJECT

    test::StorageFixture m_fx;
    std::unique_ptr<StorageService> m_store;
    std::unique_ptr<ParentalGate> m_gate;
    std::unique_ptr<ParentalDialogs> m_prompts;
    std::unique_ptr<MotionState> m_motion;
    std::unique_ptr<SettingsPageState> m_settings;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;
    ItemList m_catalogue = test::libraryCatalogue();

    QQuickItem* root() const { return m_window->contentItem(); }
    QQuickItem* item(const QString& name) const { return test::findItem(root(), name); }
    void key(Qt::Key k) { QTest::keyClick(m_window, k); }
    void type(const QString& text)
    {
        for (QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
    }
    // The object name of the focused item or of the nearest named ancestor
    // among the given names.
    bool focusWithin(const QString& name) const
    {
        for (QQuickItem* i = m_window->activeFocusItem(); i; i = i->parentItem()) {
            if (i->objectName() == name)
                return true;
        }
        return false;
    }
    QString focusPath() const
    {
        QStringList names;
        for (QQuickItem* i = m_window->activeFocusItem(); i; i = i->parentItem()) {
            if (!i->objectName().isEmpty())
                names << i->objectName();
        }
        return names.join(QLatin1Char('<'));
    }

private slots:
    void initTestCase()
    {
        test::installMemoryLanguage(this);
        m_store = m_fx.make();
        m_gate = std::make_unique<ParentalGate>(m_store.get());
        RootState* rootState = RootState::instance();
        m_prompts = std::make_unique<ParentalDialogs>(m_store.get(), m_gate.get(), rootState);
        m_gate->setPrompts(m_prompts.get());
        m_motion = std::make_unique<MotionState>(nullptr);
        SettingsPageState::Services services { m_store.get(), m_gate.get(), m_motion.get(), rootState };
        const ItemList catalogue = m_catalogue;
        services.content = [catalogue] { return test::loadedState(catalogue); };
        m_settings = std::make_unique<SettingsPageState>(services);

        rootState->setHomePage(
            QUrl::fromLocalFile(QStringLiteral(VEXO_SOURCE_DIR "/tests/library/GateHarness.qml")));
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_engine->rootContext()->setContextProperty(QStringLiteral("harnessSettings"), m_settings.get());
        m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Vexo/Shell/qml/AppRoot.qml")));
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QTRY_VERIFY2(focusWithin(QStringLiteral("settingsTile0")), qPrintable(focusPath()));
    }

    void cleanupTestCase()
    {
        m_engine.reset();
        test::drainEvents();
    }

    void parentalOnByKeysThenTheGateAsks()
    {
        // To the parental tile and into its dialog: no question while off.
        key(Qt::Key_Right);
        QTRY_VERIFY2(focusWithin(QStringLiteral("settingsTile1")), qPrintable(focusPath()));
        key(Qt::Key_Return);
        QTRY_VERIFY(item(QStringLiteral("parentalSettingsDialog")));
        QTRY_VERIFY2(focusWithin(QStringLiteral("parentalToggle")), qPrintable(focusPath()));
        QVERIFY(!item(QStringLiteral("parentalDelete"))->isVisible());

        // Right turns protection on; down to the code field; type and submit.
        key(m_window->contentItem()->property("LayoutMirroring.enabled").toBool() ? Qt::Key_Left
                                                                                  : Qt::Key_Right);
        auto* dialogState = qobject_cast<ParentalSettingsDialog*>(
            item(QStringLiteral("parentalSettingsDialog"))->property("screenState").value<QObject*>());
        QVERIFY(dialogState);
        QTRY_VERIFY(dialogState->enabled());
        key(Qt::Key_Down);
        QTRY_VERIFY2(focusWithin(QStringLiteral("parentalCodeInput")), qPrintable(focusPath()));
        key(Qt::Key_Return); // starts typing
        type(QStringLiteral("1234"));
        QTRY_COMPARE(dialogState->code(), QStringLiteral("1234"));
        key(Qt::Key_Return); // submits: Save
        QTRY_VERIFY(!item(QStringLiteral("parentalSettingsDialog")));
        QVERIFY(m_store->parentalControlEnabled());
        QVERIFY(m_store->checkParentalPin(QStringLiteral("1234")));
        QVERIFY(m_gate->parentalEnabled());
        // Back on the tile, which now shows the closed lock.
        QTRY_VERIFY2(focusWithin(QStringLiteral("settingsTile1")), qPrintable(focusPath()));
        QCOMPARE(m_settings->entries()[1].icon, QStringLiteral("lockClosed"));

        // A browsing screen opens the adult group: the code is asked.
        int opened = 0;
        QObject context;
        m_gate->checkParentalPinForAdult(&context, [&opened] { ++opened; });
        QTRY_VERIFY(item(QStringLiteral("parentalCodeDialog")));
        QTRY_VERIFY2(focusWithin(QStringLiteral("parentalCodeField")), qPrintable(focusPath()));
        key(Qt::Key_Return);
        type(QStringLiteral("12"));
        key(Qt::Key_Return);
        QTRY_VERIFY(item(QStringLiteral("parentalCodeError"))->isVisible());
        QVERIFY(item(QStringLiteral("parentalCodeDialog")));
        QCOMPARE(opened, 0);
        // The question stays with the typed text; typing on makes "1234".
        QTRY_VERIFY2(focusWithin(QStringLiteral("parentalCodeField")), qPrintable(focusPath()));
        key(Qt::Key_Return);
        type(QStringLiteral("34"));
        key(Qt::Key_Return);
        QTRY_VERIFY(!item(QStringLiteral("parentalCodeDialog")));
        QTRY_COMPARE(opened, 1);

        // Escape at the question keeps the group closed.
        m_gate->checkParentalPinForAdult(&context, [&opened] { ++opened; });
        QTRY_VERIFY(item(QStringLiteral("parentalCodeDialog")));
        QTRY_VERIFY(item(QStringLiteral("parentalCodeDialog"))->hasActiveFocus()
            || focusWithin(QStringLiteral("parentalCodeDialog")));
        key(Qt::Key_Escape);

        QTRY_VERIFY(!item(QStringLiteral("parentalCodeDialog")));
        test::drainEvents(3);
        QCOMPARE(opened, 1);

        // The tile asks for the code before the settings dialog opens again;
        // the dialog then shows the delete row and an empty field.
        QTRY_VERIFY2(focusWithin(QStringLiteral("settingsTile1")), qPrintable(focusPath()));
        key(Qt::Key_Return);
        QTRY_VERIFY(item(QStringLiteral("parentalCodeDialog")));
        QTRY_VERIFY(focusWithin(QStringLiteral("parentalCodeField")));
        key(Qt::Key_Return);
        type(QStringLiteral("1234"));
        key(Qt::Key_Return);
        QTRY_VERIFY(item(QStringLiteral("parentalSettingsDialog")));
        QTRY_VERIFY(item(QStringLiteral("parentalDelete"))->isVisible());
        auto* second = qobject_cast<ParentalSettingsDialog*>(
            item(QStringLiteral("parentalSettingsDialog"))->property("screenState").value<QObject*>());
        QCOMPARE(second->code(), QString());
        key(Qt::Key_Escape);
        QTRY_VERIFY(!item(QStringLiteral("parentalSettingsDialog")));
        QVERIFY(m_store->checkParentalPin(QStringLiteral("1234")));
    }

    void subtitleStyleByKeys()
    {
        // Tile 13 is the fourth row's second tile in a three or four column
        // grid; open it through the state and drive the dialog by keys.
        m_settings->activate(12);
        QTRY_VERIFY(item(QStringLiteral("subtitleStyleDialog")));
        QTRY_VERIFY2(focusWithin(QStringLiteral("subtitleSizeSlider")), qPrintable(focusPath()));
        key(Qt::Key_Right);
        key(Qt::Key_Right);
        auto* st = item(QStringLiteral("subtitleStyleDialog"))->property("screenState").value<QObject*>();
        QTRY_COMPARE(st->property("size").toDouble(), 40.0);
        QCOMPARE(item(QStringLiteral("subtitleSizeText"))->property("text").toString(),
            QStringLiteral("Font size: 40"));
        key(Qt::Key_Down); // to the ringed colour
        QTRY_VERIFY2(focusWithin(QStringLiteral("subColour0")), qPrintable(focusPath()));
        key(Qt::Key_Right);
        QTRY_VERIFY2(focusWithin(QStringLiteral("subColour1")), qPrintable(focusPath()));
        key(Qt::Key_Return);
        QTRY_COMPARE(st->property("colourIndex").toInt(), 1);
        QCOMPARE(item(QStringLiteral("subtitlePreviewText"))->property("color").value<QColor>(),
            QColor(0xFFFFEB3B));
        key(Qt::Key_Escape); // cancel: nothing stored
        QTRY_VERIFY(!item(QStringLiteral("subtitleStyleDialog")));
        QCOMPARE(m_store->subtitleSize(), 36.0);
        QCOMPARE(m_store->subtitleColorIndex(), 0);
    }

    // The title and the first tile start one padding in from the start side,
    // the left one or, right to left, the right one.
    void titleAndTilesAtTheStartSide()
    {
        const struct {
            const char* language;
            bool rightToLeft;
        } cases[] = { { "en", false }, { "ar", true } };
        RootState* rootState = RootState::instance();
        for (const auto& c : cases) {
            rootState->setLanguageCode(QString::fromLatin1(c.language));
            QCOMPARE(rootState->rightToLeft(), c.rightToLeft);
            QQuickItem* page = item(QStringLiteral("settingsPage"));
            QVERIFY(page);
            const qreal padding = page->property("padding").toReal();
            for (const char* name : { "settingsHeader", "settingsTile0" }) {
                QQuickItem* part = test::findItem(page, QString::fromLatin1(name));
                QVERIFY2(part, name);
                const auto start = [&] {
                    const QRectF r = part->mapRectToItem(page, QRectF(0, 0, part->width(), part->height()));
                    return c.rightToLeft ? page->width() - r.right() : r.left();
                };
                QTRY_VERIFY2(qAbs(start() - padding) < 1,
                    qPrintable(QStringLiteral("%1 in %2: %3 px in").arg(name, c.language).arg(start())));
            }
        }
        rootState->setLanguageCode(QStringLiteral("en"));
    }

    void languageTileOpensTheLanguageScreen()
    {
        m_settings->activate(8);
        QTRY_VERIFY(item(QStringLiteral("settingsLanguagePage")));
        QTRY_VERIFY2(focusWithin(QStringLiteral("languageScreen")), qPrintable(focusPath()));
        key(Qt::Key_Escape);
        QTRY_VERIFY(!item(QStringLiteral("settingsLanguagePage")));
    }

    void hideCategoriesPageByKeys()
    {
        m_settings->activate(2);
        QTRY_VERIFY(item(QStringLiteral("hideCategoriesPage")));
        QTRY_VERIFY2(focusWithin(QStringLiteral("hideSearch")), qPrintable(focusPath()));
        key(Qt::Key_Down);
        QTRY_VERIFY2(focusWithin(QStringLiteral("hideGroup_OTHER")), qPrintable(focusPath()));
        key(Qt::Key_Return); // open the group
        QTRY_VERIFY(item(QStringLiteral("hideCategory_My Channels")));
        key(Qt::Key_Down);
        QTRY_VERIFY2(focusWithin(QStringLiteral("hideCategory_My Channels")), qPrintable(focusPath()));
        key(Qt::Key_Return); // hide it
        QTRY_COMPARE(m_store->hiddenCategories(QStringLiteral("live")), QStringList { "My Channels" });
        // The row stays focused after the change.
        QVERIFY2(focusWithin(QStringLiteral("hideCategory_My Channels")), qPrintable(focusPath()));
        QSignalSpy rebuild(m_settings.get(), &SettingsPageState::homeRebuildRequested);
        key(Qt::Key_Escape);
        QTRY_VERIFY(!item(QStringLiteral("hideCategoriesPage")));
        QTRY_COMPARE(rebuild.count(), 1);
    }

    // The code field spaces its digits; right to left its empty field shows
    // the placeholder word unspaced, its letters joined.
    void codePlaceholderKeepsItsLettersJoined()
    {
        QVERIFY(m_store->parentalControlEnabled());
        const struct {
            const char* language;
            qreal spacing;
        } cases[] = { { "ar", 0 }, { "en", 6 } };
        for (const auto& c : cases) {
            QCoro::waitFor(AppLanguage::instance()->setLanguage(QString::fromLatin1(c.language)));
            m_settings->activate(1);
            QTRY_VERIFY(item(QStringLiteral("parentalCodeDialog")));
            QQuickItem* field = item(QStringLiteral("parentalCodeField"));
            QVERIFY(field);
            QTRY_COMPARE(field->property("font").value<QFont>().letterSpacing(), c.spacing);
            key(Qt::Key_Escape);
            QTRY_VERIFY(!item(QStringLiteral("parentalCodeDialog")));
        }
    }

    // The hidden count starts where the search field does, at the left or,
    // right to left, at the right.
    void hideSummaryAtTheStartSide()
    {
        const struct {
            const char* language;
            bool rightToLeft;
        } cases[] = { { "ar", true }, { "en", false } };
        RootState* rootState = RootState::instance();
        for (const auto& c : cases) {
            QCoro::waitFor(AppLanguage::instance()->setLanguage(QString::fromLatin1(c.language)));
            rootState->setLanguageCode(QString::fromLatin1(c.language));
            m_settings->activate(2);
            QTRY_VERIFY(item(QStringLiteral("hideCategoriesPage")));
            QQuickItem* page = item(QStringLiteral("hideCategoriesPage"));
            QQuickItem* search = test::findItem(page, QStringLiteral("hideSearch"));
            QQuickItem* summary = test::findItem(page, QStringLiteral("hideSummaryRow"));
            QVERIFY(search && summary);
            const auto startOf = [&](QQuickItem* i) {
                const QRectF r = i->mapRectToItem(page, QRectF(0, 0, i->width(), i->height()));
                return c.rightToLeft ? page->width() - r.right() : r.left();
            };
            QTRY_VERIFY2(qAbs(startOf(summary) - startOf(search)) < 1,
                qPrintable(QStringLiteral("%1: the count starts %2 px in, the search field %3 px in")
                               .arg(c.language)
                               .arg(startOf(summary))
                               .arg(startOf(search))));
            key(Qt::Key_Escape);
            QTRY_VERIFY(!item(QStringLiteral("hideCategoriesPage")));
        }
    }
};

QTEST_MAIN(SettingsScreensTest)
#include "tst_settings_screens.moc"
