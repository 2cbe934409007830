// The language screen in a real window: first focus and scroll position,
// search, the no-results tile, key travel from the search field, and a
// language choice that mirrors the screen without rebuilding it.
#include "core/focus/text_input_service.h"
#include "core/i18n/app_language.h"

#include <QCoro/QCoroTask>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

using namespace vexo;

namespace {

// Stands in for the saved language setting; no value means that nothing was saved yet. The hooks
// hold a pointer to this object, so it must stay in place and outlive the AppLanguage that uses
// them.
struct MemoryStore {
    std::optional<QString> value;
    LanguageStorage hooks()
    {
        return { [this] { return value; },
            [this](const QString& code) -> QCoro::Task<void> {
                // Nothing is awaited before this line, so the value is stored during the call
                // itself and the reference to the code is still valid. The co_return is what makes
                // the lambda a coroutine.
                value = code;
                co_return;
            } };
    }
};

// Items by object name through the visual tree (a Repeater's delegates are
// not QObject children of the screen).
void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& out)
{
    // Depth first, an item before its children, the start item included. Hidden items are found as
    // well, so a test that cares about visibility has to ask isVisible() itself.
    if (item->objectName() == name)
        out << item;
    for (QQuickItem* c : item->childItems())
        collect(c, name, out);
}

QList<QQuickItem*> all(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> out;
    collect(root, name, out);
    return out;
}

QQuickItem* child(QQuickItem* root, const QString& name)
{
    // Null when nothing has the name, else the first match. Names such as "translateIcon" occur in
    // many tiles, so search from the tile, not from the root, to get the one that belongs to it.
    const auto found = all(root, name);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

// Loads the real LanguageScreen.qml in a window, drives it with key presses and reads the outcome
// from items found by object name. A test calls open() with the stored language and the window
// size, then acts and compares; cleanup() takes the window and the language down again after each
// test or row. Focus and language changes may land some event loop turns later, which is why many
// checks are the QTRY kind that wait.
class LanguageScreenTest : public QObject {
    Q_OBJECT

    MemoryStore m_store;
    // Members are destroyed in reverse order: the view goes before the language its bindings read,
    // and the language before the store its hooks point to.
    std::unique_ptr<AppLanguage> m_language;
    std::unique_ptr<QQuickView> m_view;

    // Returns the root item, or null when the QML has errors or the window is not exposed in time,
    // so callers check the result before they use it.
    QQuickItem* open(const QString& stored, QSize size)
    {
        m_store.value = stored;
        // Empty system locales keep the language settings of the machine out of the result; the
        // stored code decides.
        m_language = std::make_unique<AppLanguage>(m_store.hooks(), [] { return SystemLocales {}; });
        // Installed before the QML is loaded, so that the first evaluation of the bindings already
        // sees this language.
        AppLanguage::install(m_language.get());
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The root item follows the window, and the window has its size before the source is set.
        // The first scroll position depends on the width, so a later resize could give another
        // one.
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(size);
        m_view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Vexo/I18n/qml/LanguageScreen.qml")));
        if (m_view->status() != QQuickView::Ready) {
            qWarning() << m_view->errors();
            return nullptr;
        }
        m_view->show();
        if (!QTest::qWaitForWindowExposed(m_view.get()))
            return nullptr;
        // Key presses and the active focus item need an active window, not just a visible one.
        m_view->requestActivate();
        QTest::qWaitForWindowActive(m_view.get());
        return m_view->rootObject();
    }

    QQuickItem* focused() const { return m_view->activeFocusItem(); }
    // An empty name when nothing has focus lets a comparison fail with a message instead of
    // reading a null item.
    QString focusedName() const { return focused() ? focused()->objectName() : QString(); }
    void key(Qt::Key k) { QTest::keyClick(m_view.get(), k); }
    QObject* state(QQuickItem* root) { return root->property("screenState").value<QObject*>(); }

    void typeSearch(QQuickItem* root, const QString& text)
    {
        // "languageSearchInput" is the text being edited, "languageSearch" the field as one stop
        // in key navigation. Focusing the input directly starts editing.
        child(root, "languageSearchInput")->forceActiveFocus();
        typeText(text);
    }
    void typeText(const QString& text)
    {
        // One key press for each character, added to what the input already holds. toLatin1()
        // gives 0 for a character outside Latin-1, so only such text can be typed here.
        for (QChar c : text)
            QTest::keyClick(m_view.get(), c.toLatin1());
    }

private slots:
    void cleanup()
    {
        // The service is shared by the whole run, so an inset set by one test must not reach the
        // next.
        TextInputService::instance()->setInsetOverride(-1);
        // The order matters: first the view, whose bindings use the language, then the installed
        // pointer, and only then the object it points to.
        m_view.reset();
        AppLanguage::install(nullptr);
        m_language.reset();
    }

    void opensOnTheCurrentLanguage_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("offset");
        // The same offsets as in the scrollOffset rows of tst_language_options.cpp for widths 1200
        // and 1536, so the grid has to follow that rule.
        QTest::newRow("four columns") << QSize(1200, 700) << 492.29;
        QTest::newRow("six columns") << QSize(1536, 720) << 223.90;
    }
    void opensOnTheCurrentLanguage()
    {
        QFETCH(QSize, size);
        QFETCH(double, offset);
        QQuickItem* root = open(QStringLiteral("lv"), size);
        QVERIFY(root);
        QTRY_COMPARE(focusedName(), QStringLiteral("languageTile_lv"));
        auto* grid = child(root, "languageGrid");
        QVERIFY(qAbs(grid->property("contentY").toDouble() - offset) < 0.5);
        // The count reads in English although Latvian is chosen.
        QCOMPARE(child(root, "languageCount")->property("text").toString(), QStringLiteral("88 languages"));
        // Latvian is not fully translated: the note shows.
        QVERIFY(child(root, "languageNote")->isVisible());
    }

    void searchFiltersAndTheEmptyResultLeadsBack()
    {
        QQuickItem* root = open(QStringLiteral("it"), QSize(1200, 700));
        QVERIFY(root);
        // Italian shows no note, unlike Latvian above.
        QVERIFY(!child(root, "languageNote")->isVisible());
        typeSearch(root, QStringLiteral("deu"));
        QCOMPARE(state(root)->property("count").toInt(), 1);
        // The count has the same word for one result as for many.
        QCOMPARE(child(root, "languageCount")->property("text").toString(), QStringLiteral("1 lingue"));
        QVERIFY(child(root, "languageTile_de"));

        // Selects "deu", so that the next key press replaces it instead of adding to it.
        QTest::keyClick(m_view.get(), Qt::Key_A, Qt::ControlModifier);
        typeText(QStringLiteral("zz"));
        QCOMPARE(state(root)->property("count").toInt(), 0);
        QVERIFY(child(root, "languageNoResults")->isVisible());
        key(Qt::Key_Return); // submit
        QTRY_COMPARE(focusedName(), QStringLiteral("languageNoResults"));
        key(Qt::Key_Return); // activate: the search is cleared
        // The full list is back as soon as the key is handled, while the focus may follow later,
        // hence the waiting check below.
        QCOMPARE(state(root)->property("count").toInt(), 88);
        QTRY_COMPARE(focusedName(), QStringLiteral("languageSearch"));
        QCOMPARE(child(root, "languageSearchInput")->property("text").toString(), QString());
    }

    void arrowDownGoesToTheCurrentLanguage()
    {
        QQuickItem* root = open(QStringLiteral("lv"), QSize(1200, 700));
        QVERIFY(root);
        QTRY_COMPARE(focusedName(), QStringLiteral("languageTile_lv"));
        child(root, "languageSearch")->forceActiveFocus();
        QCOMPARE(focusedName(), QStringLiteral("languageSearch"));
        key(Qt::Key_Down);
        QCOMPARE(focusedName(), QStringLiteral("languageTile_lv"));
        // With a query it goes to the first shown tile.
        typeSearch(root, QStringLiteral("de"));
        // Escape keeps the query, so the list stays filtered to de and nl, with de first.
        key(Qt::Key_Escape); // ends editing
        QCOMPARE(focusedName(), QStringLiteral("languageSearch"));
        key(Qt::Key_Down);
        QCOMPARE(focusedName(), QStringLiteral("languageTile_de"));
    }

    // The search field as a whole (not editing), left to right: the end-side
    // arrow reaches the clear button only while it shows, the start-side
    // arrow stays, and up leaves the field for the back button.
    void searchRowKeys_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("pressed");
        QTest::addColumn<QString>("focus");
        QTest::newRow("end side, no clear button") << QString() << int(Qt::Key_Right) << "languageSearch";
        QTest::newRow("start side, no clear button") << QString() << int(Qt::Key_Left) << "languageSearch";
        QTest::newRow("end side to the clear button") << "de" << int(Qt::Key_Right) << "languageClear";
        QTest::newRow("start side with the clear button") << "de" << int(Qt::Key_Left) << "languageSearch";
        QTest::newRow("up to the back button") << QString() << int(Qt::Key_Up) << "languageBack";
        // The filter trims the two spaces and still shows all languages, but the text is not
        // empty, so there is something to clear.
        QTest::newRow("spaces are a search: clear button") << "  " << int(Qt::Key_Right) << "languageClear";
    }
    void searchRowKeys()
    {
        QFETCH(QString, query);
        QFETCH(int, pressed);
        QFETCH(QString, focus);
        QQuickItem* root = open(QStringLiteral("en"), QSize(1200, 700));
        QVERIFY(root);
        QTRY_COMPARE(focusedName(), QStringLiteral("languageTile_en"));
        // Both ways end with focus on the field as a whole. With a query, Escape is needed to
        // leave the input first.
        if (query.isEmpty()) {
            child(root, "languageSearch")->forceActiveFocus();
        } else {
            typeSearch(root, query);
            key(Qt::Key_Escape);
        }
        QCOMPARE(focusedName(), QStringLiteral("languageSearch"));
        key(Qt::Key(pressed));
        QCOMPARE(focusedName(), focus);
        // Activating the clear button empties the search and returns to the field.
        if (focus == QStringLiteral("languageClear")) {
            key(Qt::Key_Return);
            QCOMPARE(state(root)->property("count").toInt(), 88);
            QCOMPARE(child(root, "languageSearchInput")->property("text").toString(), QString());
            QTRY_COMPARE(focusedName(), QStringLiteral("languageSearch"));
            // The button hides once the text is empty, so focus has to move off it to the field.
            QVERIFY(!child(root, "languageClear")->isVisible());
        }
    }

    // While editing, arrow down leaves the text for the control below and
    // ends editing; the focused tile glows in key navigation.
    void arrowDownWhileEditingLeavesTheField()
    {
        QQuickItem* root = open(QStringLiteral("en"), QSize(1200, 700));
        QVERIFY(root);
        typeSearch(root, QStringLiteral("an"));
        QVERIFY(child(root, "languageSearchInput")->hasActiveFocus());
        key(Qt::Key_Down);
        // Only the prefix is compared: which tile comes first for "an" is not what this test is
        // about.
        QVERIFY(focusedName().startsWith(QStringLiteral("languageTile_")));
        QVERIFY(!child(root, "languageSearchInput")->hasActiveFocus());
        QTRY_VERIFY(focused()->property("tileState").value<QObject*>()->property("glowShown").toBool());
    }

    // The on-screen keyboard closed by the user while editing ends editing;
    // closing it while the field as a whole has focus changes nothing.
    void closingTheKeyboardEndsEditing()
    {
        QQuickItem* root = open(QStringLiteral("en"), QSize(1200, 700));
        QVERIFY(root);
        typeSearch(root, QStringLiteral("fr"));
        QCOMPARE(focusedName(), QStringLiteral("languageSearchInput"));
        // An inset above 0 plays the open keyboard and 0 the closed one. The step from 300 to 0 is
        // what ends editing; opening it leaves the input focused.
        TextInputService::instance()->setInsetOverride(300);
        QCOMPARE(focusedName(), QStringLiteral("languageSearchInput"));
        TextInputService::instance()->setInsetOverride(0);
        QCOMPARE(focusedName(), QStringLiteral("languageSearch"));
        QCOMPARE(child(root, "languageSearchInput")->property("text").toString(), QStringLiteral("fr"));
        // Not editing: the keyboard coming and going moves nothing.
        key(Qt::Key_Down);
        QCOMPARE(focusedName(), QStringLiteral("languageTile_fr"));
        TextInputService::instance()->setInsetOverride(300);
        TextInputService::instance()->setInsetOverride(0);
        QCOMPARE(focusedName(), QStringLiteral("languageTile_fr"));
    }

    void choosingArabicMirrorsAtOnceAndKeepsTheScreen()
    {
        QQuickItem* root = open(QStringLiteral("nl"), QSize(1200, 700));
        QVERIFY(root);
        QTRY_COMPARE(focusedName(), QStringLiteral("languageTile_nl"));
        int translateIcons = 0;
        // Tiles can hold a hidden icon, so only visible ones count. 79 of the 88 tiles show it, 9
        // do not.
        for (auto* item : all(root, QStringLiteral("translateIcon")))
            translateIcons += item->isVisible() ? 1 : 0;
        QCOMPARE(translateIcons, 79);

        typeSearch(root, QStringLiteral("ar"));
        key(Qt::Key_Escape);
        key(Qt::Key_Down);
        QCOMPARE(focusedName(), QStringLiteral("languageTile_ar"));
        // Kept to compare the pointer after the change: a rebuilt screen would have another object
        // for the same language.
        QQuickItem* tile = focused();
        key(Qt::Key_Return);
        // Setting the language is an asynchronous task, so the code is waited for. The screen's
        // own currentCode is checked separately after it.
        QTRY_COMPARE(m_language->code(), QStringLiteral("ar"));
        QCOMPARE(m_store.value, std::optional<QString>("ar"));
        QTRY_VERIFY(qvariant_cast<QObject*>(root->property("screenState"))->property("currentCode").toString()
            == QStringLiteral("ar"));
        // The chosen tile is focused and revealed after the next frame: let
        // that frame pass before moving focus by hand.
        QSignalSpy frames(m_view.get(), &QQuickWindow::afterAnimating);
        // Asks for a frame: a scene in which nothing changes may not draw one, and the wait below
        // would time out.
        m_view->update();
        QTRY_VERIFY(frames.count() > 0);
        // The same tile object, with the search kept and focus on it.
        QTRY_COMPARE(focused(), tile);
        QCOMPARE(child(root, "languageSearchInput")->property("text").toString(), QStringLiteral("ar"));
        QVERIFY(!child(root, "languageNote")->isVisible());
        // Mirrored: the title and the search row start on the right.
        auto* search = child(root, "languageSearch");
        auto* clear = child(root, "languageClear");
        QVERIFY(clear->isVisible());
        // Compares the left edges in window coordinates. In a left-to-right layout the clear
        // button lies after the field, so a smaller x proves that the row was mirrored.
        QVERIFY(clear->mapToScene(QPointF(0, 0)).x() < search->mapToScene(QPointF(0, 0)).x());
        // The end-side arrow of a right-to-left layout is arrow left.
        search->forceActiveFocus();
        key(Qt::Key_Right);
        QCOMPARE(focusedName(), QStringLiteral("languageSearch"));
        key(Qt::Key_Left);
        QCOMPARE(focusedName(), QStringLiteral("languageClear"));
    }

    void boundTextsFollowTheLanguage()
    {
        // Sets up the language without open(), since a single Text needs no window. It still goes
        // into the members, so cleanup() uninstalls it after the local engine and object are gone.
        m_store.value = QStringLiteral("en");
        m_language = std::make_unique<AppLanguage>(m_store.hooks(), [] { return SystemLocales {}; });
        AppLanguage::install(m_language.get());
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent c(&engine);
        c.setData(
            "import QtQuick\nimport Vexo.I18n\n"
            "Text { property int built: 0; Component.onCompleted: built++\n"
            "  text: Tr.tr(\"common.updating\") + \"|\" + Tr.trArgs(\"fmt.catItems\", {c: 3, n: 120}) }",
            QUrl());
        // Declared after the engine and the component, so it is destroyed before them.
        std::unique_ptr<QObject> text(c.create());
        QVERIFY2(text, qPrintable(c.errorString()));
        QCOMPARE(
            text->property("text").toString(), QStringLiteral("Updating channels…|3 categories • 120 items"));
        // Runs the event loop until the change is done, so the text can be compared straight away.
        QCoro::waitFor(m_language->setLanguage(QStringLiteral("ar")));
        QCOMPARE(
            text->property("text").toString(), QStringLiteral("جارٍ تحديث القنوات…|الفئات: 3 • العناصر: 120"));
        QCOMPARE(text->property("built").toInt(), 1); // the same object, re-evaluated
    }

    // A name written in the other direction than the layout (an Arabic
    // script name in English, a Latin one in Arabic) starts at the flag and
    // keeps clear of the translate icon; so do the names in their own
    // direction.
    void namesKeepClearOfTheTranslateIcon_data()
    {
        QTest::addColumn<QString>("ui");
        QTest::addColumn<QString>("code");
        // In English, fa, ur and ps run against the layout and lb runs with it. In Arabic the
        // roles turn: lb and lv run against it and fa runs with it.
        for (const char* code : { "fa", "ur", "ps", "lb" })
            QTest::addRow("en ui, %s", code) << "en" << code;
        for (const char* code : { "lb", "ku", "lv", "fa" })
            QTest::addRow("ar ui, %s", code) << "ar" << code;
    }
    void namesKeepClearOfTheTranslateIcon()
    {
        QFETCH(QString, ui);
        QFETCH(QString, code);
        QQuickItem* root = open(ui, QSize(1200, 700));
        QVERIFY(root);
        QQuickItem* tile = child(root, QStringLiteral("languageTile_") + code);
        QVERIFY(tile);
        QQuickItem* icon = child(tile, "translateIcon");
        QVERIFY(icon && icon->isVisible());
        QQuickItem* badge = child(tile, "badge")->parentItem(); // the flag's box
        const bool rtlLayout = ui == QStringLiteral("ar");
        const QRectF iconRect = icon->mapRectToScene(QRectF(0, 0, icon->width(), icon->height()));
        const QRectF flagRect = badge->mapRectToScene(QRectF(0, 0, badge->width(), badge->height()));
        // The flag is on the starting side: left of the icon in English, right of it in Arabic.
        // One comparison covers both.
        QCOMPARE(flagRect.center().x() > iconRect.center().x(), rtlLayout);
        QQuickItem* names = child(tile, "names");
        const QRectF column = names->mapRectToScene(QRectF(0, 0, names->width(), names->height()));
        // The box of the names must be clear of the icon, but text can be aligned within its box
        // or run out of it. The loop therefore measures the painted part of each line.
        QVERIFY(!column.intersects(iconRect));
        for (const char* line : { "nativeName", "englishName" }) {
            QQuickItem* text = child(tile, line);
            const double contentWidth = text->property("contentWidth").toDouble();
            QVERIFY(contentWidth > 0);
            // Where Qt draws the text inside its box.
            const int align = text->property("effectiveHorizontalAlignment").toInt();
            const double offset = align == Qt::AlignRight ? text->width() - contentWidth
                : align == Qt::AlignHCenter               ? (text->width() - contentWidth) / 2
                                                          : 0;
            const QRectF painted = text->mapRectToScene(QRectF(offset, 0, contentWidth, text->height()));
            // The gap is taken on the side where the text ends, which is its left in Arabic. A
            // negative value means that text and icon overlap.
            const double gapToIcon
                = rtlLayout ? painted.left() - iconRect.right() : iconRect.left() - painted.right();
            QVERIFY2(gapToIcon >= 6, qPrintable(QStringLiteral("%1: %2 px").arg(line).arg(gapToIcon)));
            const double gapToFlag
                = rtlLayout ? flagRect.left() - painted.right() : painted.left() - flagRect.right();
            // The text has to start 12 px from the flag, give or take 1, whichever way its script
            // runs.
            QVERIFY2(qAbs(gapToFlag - 12) < 1,
                qPrintable(QStringLiteral("%1 starts %2 px from the flag").arg(line).arg(gapToFlag)));
        }
    }

    void languagesWithoutAFlagShowTheirCode()
    {
        QQuickItem* root = open(QStringLiteral("en"), QSize(1200, 700));
        QVERIFY(root);
        // The four languages for which the flags rows of tst_language_options.cpp expect no
        // country code.
        for (const char* code : { "cy", "ku", "eo", "la" }) {
            auto* tile = child(root, QStringLiteral("languageTile_") + QLatin1String(code));
            QVERIFY(tile);
            auto* badge = child(tile, QStringLiteral("badge"));
            QVERIFY(badge && badge->isVisible());
            const auto texts = badge->childItems();
            QVERIFY(!texts.isEmpty());
            // The first child of the badge has to be the text item; it shows the code in capitals,
            // "cy" as "CY".
            QCOMPARE(texts.first()->property("text").toString(), QString::fromLatin1(code).toUpper());
        }
    }
};

// Unlike the appless variant, this creates an application object, which windows and the event loop
// need.
QTEST_MAIN(LanguageScreenTest)
#include "tst_language_screen.moc"
