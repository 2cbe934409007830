// The pure rules of the language screen: the list, the search filter, the
// focused tile, the first scroll position and the flag of a tile.
#include "core/i18n/language_names.h"
#include "core/i18n/language_options.h"

#include <QtTest>

using namespace vexo;

// Checks the language list and the rules built on it with fixed tables of input and result. Qt
// Test runs a function once for each row of its _data partner, and QFETCH reads the columns by
// name, so the names in both must match. The tests keep no state of their own, but they lean on
// the order of the list: listShape pins the positions from which the focus and scroll rows are
// worked out.
class LanguageOptionsTest : public QObject {
    Q_OBJECT

    static QStringList codes(const QList<int>& shown)
    {
        // Turns positions in the full list into codes, in the order given, so that a failed
        // comparison shows readable codes and a wrong order fails too.
        QStringList out;
        for (int i : shown)
            out << languageOptions()[std::size_t(i)].code.toString();
        return out;
    }

private slots:
    void listShape()
    {
        QCOMPARE(languageOptions().size(), std::size_t(88));
        QCOMPARE(languageOptionIndex(u"ar"), 0);
        // Positions count from 0, so the last of 88 is 87, and a code that is not listed gives -1.
        // The expected focus and scroll values further down rest on lv being 29.
        QCOMPARE(languageOptionIndex(u"lv"), 29);
        QCOMPARE(languageOptionIndex(u"la"), 87);
        QCOMPARE(languageOptionIndex(u"he"), -1);
        QCOMPARE(languageOptions()[22].nativeName.toString(), QStringLiteral("Српски"));
    }

    void filter_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("native name") << "deu" << QStringList { "de" };
        // Matches "de" by code and "Nederlands" by the letters inside the name, so a match need
        // not be at the start.
        QTest::newRow("code and native name") << "de" << QStringList { "de", "nl" };
        QTest::newRow("trimmed and case-blind") << "  GERM " << QStringList { "de" };
        QTest::newRow("nothing") << "zz" << QStringList {};
        QTest::newRow("non-latin native name") << QStringLiteral("日本") << QStringList { "ja" };
        QTest::newRow("english name") << "creole" << QStringList { "ht" };
    }
    void filter()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QCOMPARE(codes(filterLanguageOptions(query)), expected);
    }

    // Spaces alone are trimmed away and count as no query.
    void emptyQueryShowsAll() { QCOMPARE(filterLanguageOptions(u"   ").size(), 88); }

    void focusIndex_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("remembered"); // -1: none
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("expected");
        QTest::newRow("current language") << "" << -1 << "lv" << 29;
        QTest::newRow("remembered wins") << "" << 5 << "lv" << 5;
        // The query leaves two tiles, so a remembered 5 no longer applies and the result falls
        // back to the first tile.
        QTest::newRow("remembered outside the list") << "de" << 5 << "lv" << 0;
        // nl is the second tile shown here, yet the result is 0: with a query the current language
        // is not looked for.
        QTest::newRow("query gives the first") << "de" << -1 << "nl" << 0;
        QTest::newRow("current not known") << "" << -1 << "xx" << 0;
    }
    void focusIndex()
    {
        QFETCH(QString, query);
        QFETCH(int, remembered);
        QFETCH(QString, current);
        QFETCH(int, expected);
        const auto shown = filterLanguageOptions(query);
        const std::optional<int> r = remembered < 0 ? std::nullopt : std::optional<int>(remembered);
        // The filter takes the raw query, while this call is given it already trimmed and in lower
        // case.
        QCOMPARE(languageFocusIndex(shown, r, query.trimmed().toLower(), current), expected);
    }

    void scrollOffset_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("tileHeight");
        QTest::addColumn<double>("offset");
        // The numbers fit 16 + (row - 1) * (tile height + 12), which leaves the row above the
        // current one in sight. lv is at 29, so with 4 columns it is in row 7, counted from 0: 16
        // + 6 * 79.381 = 492.29. With 6 columns it is in row 4: 16 + 3 * 69.302 = 223.91.
        QTest::newRow("lv on 1200") << "lv" << 1200.0 << 4 << 67.381 << 492.29;
        QTest::newRow("lv on 1536") << "lv" << 1536.0 << 6 << 57.302 << 223.90;
        // In row 0 the same sum would be negative, 16 - 79.381, so the offset stops at 0.
        QTest::newRow("first language") << "ar" << 1200.0 << 4 << 67.381 << 0.0;
        QTest::newRow("unknown language") << "xx" << 1200.0 << 4 << 67.381 << 0.0;
        QTest::newRow("second row") << "it" << 1200.0 << 4 << 67.381 << 16.0;
        // Too narrow for a tile: there is still one column, and height and offset are 0, not
        // negative.
        QTest::newRow("no width") << "lv" << 30.0 << 1 << 0.0 << 0.0;
    }
    void scrollOffset()
    {
        QFETCH(QString, current);
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(double, tileHeight);
        QFETCH(double, offset);
        QCOMPARE(languageGridColumns(width), columns);
        QVERIFY(qAbs(languageTileHeight(width) - tileHeight) < 0.001);
        // The expected offsets are rounded to two decimals, hence the wider tolerance than for the
        // height.
        QVERIFY2(qAbs(initialLanguageScrollOffset(current, width) - offset) < 0.01,
            qPrintable(QString::number(initialLanguageScrollOffset(current, width))));
    }

    void flags_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("flag");
        QTest::newRow("arabic") << "ar"
                                << "sy";
        QTest::newRow("english") << "en"
                                 << "gb";
        // The empty result means that the option's flag text names no country. The text itself
        // must still be there, as everyOptionIsNamed checks.
        QTest::newRow("welsh") << "cy"
                               << "";
        QTest::newRow("kurdish") << "ku"
                                 << "";
        QTest::newRow("esperanto") << "eo"
                                   << "";
        QTest::newRow("latin") << "la"
                               << "";
    }
    void flags()
    {
        QFETCH(QString, code);
        QFETCH(QString, flag);
        // The codes in the rows must be in the list: the -1 for an unknown one would become a huge
        // index in the cast.
        const auto& o = languageOptions()[std::size_t(languageOptionIndex(code))];
        QCOMPARE(flagCodeFromEmoji(o.flag), flag);
    }

    void flagDecoding()
    {
        // A flag emoji is two regional indicator letters, counted from U+1F1E6 for A: U+1F1E9 is
        // three further, so "d", and the next is "e". The variation selector U+FE0F between them
        // is skipped. One letter, three letters or plain text give an empty string.
        QCOMPARE(flagCodeFromEmoji(QStringLiteral("\U0001F1E9\uFE0F\U0001F1EA")), QStringLiteral("de"));
        QCOMPARE(flagCodeFromEmoji(QStringLiteral("\U0001F1E9")), QString());
        QCOMPARE(flagCodeFromEmoji(QStringLiteral("\U0001F1E9\U0001F1EA\U0001F1EA")), QString());
        QCOMPARE(flagCodeFromEmoji(QStringLiteral("de")), QString());
        QCOMPARE(flagCodeFromEmoji(QString()), QString());
    }

    void everyOptionIsNamed()
    {
        for (const auto& o : languageOptions()) {
            QVERIFY(!o.englishName.isEmpty());
            QVERIFY(!o.nativeName.isEmpty());
            QVERIFY(!o.flag.isEmpty());
        }
    }
};

QTEST_APPLESS_MAIN(LanguageOptionsTest)
#include "tst_language_options.moc"
