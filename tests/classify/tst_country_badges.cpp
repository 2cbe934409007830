/*
 * Pins how a channel name becomes a genre and how a country code with its label becomes a badge,
 * from the C++ decision down to the QML that draws it. The table-driven slots read, through
 * QFETCH, the rows added by the slot of the same name ending in _data. countryBadgeSpec is the
 * centre: badge() checks its choices row by row, flagAssets() feeds its flag codes to
 * flagResourcePath and decodes the images, and qmlBadges() checks that the QML item reaches the
 * same kind.
 */
#include "catalogue/classify/country_badges.h"
#include "catalogue/classify/country_detection.h"

#include <QFile>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

using namespace vexo;

class CountryBadgesTest : public QObject {
    Q_OBJECT
private slots:
    void genre_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("genre");
        // The name serves as both the input and the row's tag, so a failure report shows the text
        // that was classified.
        auto row = [](const char* n, const char* g) {
            QTest::newRow(n) << QString::fromUtf8(n) << QString::fromUtf8(g);
        };
        row("beIN SPORTS 1", "Sports");
        row("Formula 1", "Sports");
        row("Sky Sport News", "Sports");
        row("Cartoon Network", "Kids");
        row("Sonic Nickelodeon", "Kids");
        row("NatGeo Wild", "Documentary");
        row("Doctor Who", "Documentary");
        row("VOD English", "Movies");
        row("Entertainment", "General");
        row("Noticias 24", "News");
        row("MTV Hits", "Music");
        row("Quran Kareem", "Religious");
        row("", "General");
    }
    void genre()
    {
        QFETCH(QString, name);
        QFETCH(QString, genre);
        QCOMPARE(genreOf(name), genre);
    }

    void genreColors()
    {
        QCOMPARE(genreColor(u"Sports"), 0xFF10B981u);
        QCOMPARE(genreColor(u"Documentary"), 0xFF00D4FFu);
        QCOMPARE(genreColor(u"General"), 0xFF6B7280u);
        // A genre that is not known gets the same grey as General.
        QCOMPARE(genreColor(u"Whatever"), 0xFF6B7280u);
    }

    void badge_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("what"); // icon name, "flag:<code>"
        QTest::addColumn<quint32>("color");
        // "what" packs the expected result into one string: "flag:sa" is a flag, "terrain" an icon
        // alone, "translate:AR" an icon with the label AR. Flag rows pass 0 as colour because
        // badge() compares no colour for them.
        auto row = [](const char* tag, const char* code, const char* label, int rule, const char* what,
                       quint32 color) {
            QTest::newRow(tag) << QString::fromUtf8(code) << QString::fromUtf8(label) << rule
                               << QString::fromUtf8(what) << color;
        };
        row("arabic", "AR", "Arabic", 2, "translate:AR", badge::kGreen);
        row("argentina AG", "AG", "Argentina", 15, "flag:ar", 0);
        // The code alone does not settle the badge: AR with "Argentina" is a flag, with "Arabic"
        // an icon with a label, and with no label the same icon by another rule (17 instead of 2).
        row("argentina AR", "AR", "Argentina", 16, "flag:ar", 0);
        row("saudi", "SA", "Saudi Arabia", 19, "flag:sa", 0);
        row("kurdish", "KU", "Kurdish", 4, "terrain", badge::kPink);
        row("international", "WI", "International", 5, "globe", badge::kCyan);
        row("other", "OTHER", "Other", 10, "globe", badge::kCyan);
        row("adult", "ADULT", "Adult / 18+", 1, "warning", badge::kRed);
        row("uk", "UK", "United Kingdom", 19, "flag:uk", 0);
        row("english", "EN", "English", 3, "language:EN", badge::kBlue);
        row("ex-yu", "EXYU", "Ex-Yugoslavia", 6, "landscape", badge::kPurple);
        row("latin", "LAT", "Latin America", 7, "terrain", badge::kGreen);
        row("caribbean", "FL", "Caribbean", 8, "water", badge::kBlue);
        row("code only LA", "la", "", 12, "terrain", badge::kGreen);
        row("code only EN", "EN", "", 18, "language:EN", badge::kBlue);
        row("code only AR", "AR", "", 17, "translate:AR", badge::kGreen);
        row("emirates", "AE", "United Arab Emirates", 19, "flag:ae", 0);
        row("unknown", "ZZ", "ZZ", 19, "flag:zz", 0);
    }
    void badge()
    {
        QFETCH(QString, code);
        QFETCH(QString, label);
        QFETCH(int, rule);
        QFETCH(QString, what);
        QFETCH(quint32, color);
        const CountryBadgeSpec s = countryBadgeSpec(code, label);
        // Compared first, so that a row caught by the wrong rule reports the rule number before
        // any difference that follows from it.
        QCOMPARE(s.rule, rule);
        if (what.startsWith(u"flag:")) {
            QCOMPARE(s.kind, BadgeKind::Flag);
            QCOMPARE(s.flagCode, what.mid(5));
        } else {
            const QStringList parts = what.split(u':');
            QCOMPARE(s.icon, parts[0]);
            QCOMPARE(s.kind, parts.size() > 1 ? BadgeKind::IconLabel : BadgeKind::Icon);
            // value(1) gives an empty string when there is no second part, so "terrain" expects an
            // empty label, where parts[1] would be out of range.
            QCOMPARE(s.label, parts.value(1));
            QCOMPARE(s.color, color);
        }
    }

    void codeTileColorIsStable()
    {
        // FNV-1a of the UTF-16 code units: fixed values, the same on every run.
        QCOMPARE(stableTextHash(u""), 2166136261u);
        // The index is the hash modulo 6, written out here: a change to the number of colours
        // codeTileColor picks from must be made here too.
        QCOMPARE(codeTileColor(u"zz"), badge::kPalette[stableTextHash(u"zz") % 6]);
        QSet<quint32> colors;
        // Seven codes share six palette places, so at least two must collide; the check below asks
        // only that they do not all get one colour.
        for (const char* c : { "afr", "asia", "zz", "xy", "qq", "abc", "int" })
            colors.insert(codeTileColor(QString::fromLatin1(c)));
        QVERIFY(colors.size() > 1);
    }

    // Every flag a group badge or a language list can ask for exists and
    // decodes, except the groups without a flag, which show the code tile.
    void flagAssets()
    {
        // Put in by hand so that the loop proves both images load. Two null images compare equal,
        // so without this the comparisons at the end could pass with no image at all.
        QStringList wanted { u"gb"_qs, u"la"_qs };
        for (const CountryRecord& r : countryTable()) {
            const CountryBadgeSpec s = countryBadgeSpec(r.code, r.displayName);
            if (s.kind == BadgeKind::Flag)
                wanted << s.flagCode;
        }
        wanted.removeDuplicates();
        // An exact count, so adding or removing a country with its own flag code changes it. Codes
        // in noFlag count too when the table yields them.
        QCOMPARE(wanted.size(), 206);
        const QStringList noFlag { u"afr"_qs, u"asia"_qs };
        for (const QString& code : wanted) {
            const QString path = flagResourcePath(code);
            if (noFlag.contains(code)) {
                // The absence is checked as well: adding an image for one of these codes fails
                // here until the code leaves noFlag.
                QVERIFY2(!QFile::exists(path), qPrintable(path));
                continue;
            }
            QImage img(path);
            // QImage is null both for a missing file and for one that cannot be decoded, so one
            // check covers both.
            QVERIFY2(!img.isNull(), qPrintable(path));
            QVERIFY(img.width() >= 48);
        }
        // The group code differs from the ISO name for these.
        QCOMPARE(QImage(flagResourcePath(u"uk"_qs)), QImage(flagResourcePath(u"gb"_qs)));
        QCOMPARE(QImage(flagResourcePath(u"lao"_qs)), QImage(flagResourcePath(u"la"_qs)));
    }

    void qmlBadges_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("codeTile");
        QTest::newRow("flag") << u"FR"_qs << u"France"_qs << u"flag"_qs << false;
        // The kind stays "flag" although no image exists; falling back to the code tile is decided
        // on the QML side.
        QTest::newRow("no flag") << u"AFR"_qs << u"Africa"_qs << u"flag"_qs << true;
        QTest::newRow("icon") << u"OTHER"_qs << u"Other"_qs << u"icon"_qs << false;
        QTest::newRow("icon label") << u"AR"_qs << u"Arabic"_qs << u"iconLabel"_qs << false;
    }
    void qmlBadges()
    {
        QFETCH(QString, code);
        QFETCH(QString, label);
        QFETCH(QString, kind);
        QFETCH(bool, codeTile);
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_qs);
        QQmlComponent c(&engine);
        // The alias makes the inner badge reachable from C++ through property("b"), which an id
        // alone would not. The GenreBadge only has to be created without error.
        c.setData("import QtQuick\nimport Vexo.Catalogue\nItem { property alias b: badge\n"
                  "CountryBadge { id: badge }\nGenreBadge { genre: \"Sports\" } }",
            QUrl());
        QScopedPointer<QObject> o(c.create());
        QVERIFY2(o, qPrintable(c.errorString()));
        QObject* b = o->property("b").value<QObject*>();
        // Set after creation, so spec has to follow changes of code and label, not just their
        // first values.
        b->setProperty("code", code);
        b->setProperty("label", label);
        QCOMPARE(b->property("spec").toMap().value(u"kind"_qs).toString(), kind);
        // Retries while events are processed, so a value that settles after the properties change
        // is still accepted.
        QTRY_COMPARE(b->property("showsCodeTile").toBool(), codeTile);
    }
};

// Unlike the guiless variant, this creates a GUI application, which the Qt Quick items need.
QTEST_MAIN(CountryBadgesTest)
#include "tst_country_badges.moc"
