// The small rules of the tiles: the stable name hash and the placeholder
// palettes, the placeholder letter, the watch-now subtitle and count, the
// artwork link check, the rail's scroll clamp and the seeded generator.
#include "home/tiles/tile_logic.h"

#include <QtTest>

using namespace vexo;

class TileLogicTest : public QObject {
    Q_OBJECT
private slots:
    // The palette columns are the hash modulo 4 and modulo 5. For "News", 922731274 % 4 = 2 and
    // 922731274 % 5 = 4. An empty name hashes no bytes and so keeps the FNV start value.
    void hashIsFixedFnv1a_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint32>("hash");
        QTest::addColumn<int>("artwork");
        QTest::addColumn<int>("placeholder");
        // Values worked out independently (FNV-1a 32 over UTF-16LE bytes).
        QTest::newRow("empty") << QString() << 2166136261u << 1 << 1;
        QTest::newRow("News") << QStringLiteral("News") << 922731274u << 2 << 4;
        QTest::newRow("élan") << QStringLiteral("élan") << 1267118303u << 3 << 3;
        QTest::newRow("Sports HD") << QStringLiteral("Sports HD") << 128760216u << 0 << 1;
    }
    void hashIsFixedFnv1a()
    {
        QFETCH(QString, name);
        QFETCH(quint32, hash);
        // Exact values are checked because a name's colours must not change between runs or
        // machines. Qt's own qHash may be seeded per process and could not promise that.
        QCOMPARE(stableNameHash(name), hash);
        QTEST(artworkPaletteIndex(name), "artwork");
        QTEST(placeholderArtPaletteIndex(name), "placeholder");
    }

    void paletteIndexesStayInRange()
    {
        // Hashes with the top bit set are where an absolute value of a signed
        // hash would go wrong.
        int highBit = 0;
        // Numbered names spread over the 32-bit range, so many of the hashes have the top bit set.
        // The count is checked after the loop, since without such a hash the range checks would
        // prove little.
        for (int i = 0; i < 2000; ++i) {
            const QString name = QStringLiteral("channel %1").arg(i);
            highBit += (stableNameHash(name) & 0x80000000u) ? 1 : 0;
            QVERIFY(artworkPaletteIndex(name) >= 0 && artworkPaletteIndex(name) < 4);
            QVERIFY(placeholderArtPaletteIndex(name) >= 0 && placeholderArtPaletteIndex(name) < 5);
        }
        QVERIFY(highBit > 0);
    }

    // The letter is the first whole character as a reader sees it, in upper case. The flag is two
    // code points in four UTF-16 units, and "e" with its accent is two units; taking one unit
    // would cut both. Leading blanks are not trimmed.
    void placeholderLetter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letter");
        QTest::newRow("empty") << QString() << QStringLiteral("?");
        QTest::newRow("accented") << QStringLiteral("élan") << QStringLiteral("É");
        QTest::newRow("flag") << QStringLiteral("🇫🇷 France") << QStringLiteral("🇫🇷");
        QTest::newRow("combining mark") << QStringLiteral("e\u0301cole") << QStringLiteral("E\u0301");
        QTest::newRow("arabic") << QStringLiteral("قناة") << QStringLiteral("ق");
        QTest::newRow("space first") << QStringLiteral(" x") << QStringLiteral(" ");
    }
    void placeholderLetter()
    {
        QFETCH(QString, name);
        // The namespace is needed, as the test function of the same name hides the free one.
        QTEST(vexo::placeholderLetter(name), "letter");
    }

    void subtitle_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("four words") << QStringLiteral("Sports HD Premium Extra")
                                    << QStringLiteral("Sports HD Premium");
        QTest::newRow("one word") << QStringLiteral("News") << QStringLiteral("News");
        QTest::newRow("empty") << QString() << QStringLiteral("Live");
        // The text is cut at single blanks and its first three parts are joined again. "A  B C"
        // splits into "A", "", "B", "C", which gives "A  B" with both blanks. Three blanks split
        // into four empty parts, and three of those join to two blanks. Only a truly empty
        // category becomes "Live".
        QTest::newRow("double blank kept") << QStringLiteral("A  B C") << QStringLiteral("A  B");
        QTest::newRow("only blanks") << QStringLiteral("   ") << QStringLiteral("  ");
    }
    void subtitle()
    {
        QFETCH(QString, category);
        QTEST(watchNowSubtitle(category), "subtitle");
    }

    // The smaller of the count and 4, tried above, at and below the limit and at zero.
    void watchNowShowsAtMostFour()
    {
        QCOMPARE(watchNowShownCount(7), 4);
        QCOMPARE(watchNowShownCount(4), 4);
        QCOMPARE(watchNowShownCount(2), 2);
        QCOMPARE(watchNowShownCount(0), 0);
    }

    // Only http and https links with a host pass. The scheme is matched without regard to case,
    // and a blank in the path is accepted. Local files, resources, inline data and network shares
    // are all turned down, with or without a scheme in front.
    void artworkLinks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("loadable");
        QTest::newRow("http") << QStringLiteral("http://cdn.example/logo.png") << true;
        QTest::newRow("https upper case") << QStringLiteral("HTTPS://cdn.example/a b.png") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("qrc") << QStringLiteral("qrc:/assets/hero/moon.png") << false;
        QTest::newRow("resource") << QStringLiteral(":/assets/hero/moon.png") << false;
        QTest::newRow("data") << QStringLiteral("data:image/png;base64,AAAA") << false;
        QTest::newRow("unc") << QStringLiteral("\\\\host\\share\\x.png") << false;
        QTest::newRow("unc forward") << QStringLiteral("//host/share/x.png") << false;
        QTest::newRow("drive path") << QStringLiteral("C:\\logos\\x.png") << false;
        QTest::newRow("ftp") << QStringLiteral("ftp://host/x.png") << false;
        QTest::newRow("smb") << QStringLiteral("smb://host/share/x.png") << false;
        // The scheme is right, but the third slash starts the path at once and leaves the host
        // empty.
        QTest::newRow("no host") << QStringLiteral("http:///x.png") << false;
        QTest::newRow("bare path") << QStringLiteral("/tmp/x.png") << false;
    }
    void artworkLinks()
    {
        QFETCH(QString, url);
        QTEST(isLoadableArtworkUrl(url), "loadable");
    }

    // The target is offset + delta kept between 0 and maxOffset: 200 + 300 = 500 fits, 120 - 300 =
    // -180 becomes 0, and 0 + 300 stops at 100. A negative maxOffset counts as 0, so content
    // narrower than the rail stays at the start.
    void railScrollClamps_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("delta");
        QTest::addColumn<double>("maxOffset");
        QTest::addColumn<double>("target");
        QTest::newRow("forward short of the end") << 0.0 << 300.0 << 100.0 << 100.0;
        QTest::newRow("back at 120") << 120.0 << -300.0 << 900.0 << 0.0;
        QTest::newRow("forward in the middle") << 200.0 << 300.0 << 900.0 << 500.0;
        QTest::newRow("no overflow") << 0.0 << 300.0 << 0.0 << 0.0;
        QTest::newRow("narrower content") << 0.0 << 300.0 << -50.0 << 0.0;
    }
    void railScrollClamps()
    {
        QFETCH(double, offset);
        QFETCH(double, delta);
        QFETCH(double, maxOffset);
        QTEST(railScrollTarget(offset, delta, maxOffset), "target");
    }

    // a and b share a seed and must agree at each of the 1000 steps, which is what lets a seeded
    // picture be drawn again unchanged. The range includes 0 but not 1.
    void seededRandomRepeatsAndStaysInRange()
    {
        SeededRandom a(7), b(7), c(8);
        bool differs = false;
        for (int i = 0; i < 1000; ++i) {
            const double x = a.next();
            QCOMPARE(x, b.next());
            // c is drawn from in each round, so the three stay in step; |= does not skip the call
            // once differs is true, as || would.
            differs |= x != c.next();
            QVERIFY(x >= 0 && x < 1);
        }
        QVERIFY(differs);
    }

    void backgroundTypeNames()
    {
        QCOMPARE(categoryBackgroundTypeName(CategoryBackgroundType::live),
            QStringLiteral("CategoryBackgroundType.live"));
        QCOMPARE(categoryBackgroundTypeName(CategoryBackgroundType::kids),
            QStringLiteral("CategoryBackgroundType.kids"));
        // Fixes the enum's number as well as its names, since code that passes a type as an int
        // depends on the order.
        QCOMPARE(int(CategoryBackgroundType::sports), 3);
    }
};

// Plain values and strings only, so no GUI application is started.
QTEST_GUILESS_MAIN(TileLogicTest)
#include "tst_tile_logic.moc"
