// Decoding of subtitle bytes: byte-order marks, strict UTF-8, the code page
// by language, and the real files of the corpus.
#include "subtitles/subtitle_decoding.h"
#include "subtitles/subtitle_sync.h"
#include "support/corpus.h"

#include <QTest>

using namespace vexo::subs;

// Feeds byte strings to decodeSubtitleBytes and compares the text it returns. A byte-order mark
// settles the encoding, otherwise strict UTF-8 is tried, and input that fails it is read whole in
// the single-byte page of the language. The slots share no state, and QTest calls a _data slot
// first, then the slot of the same name once for each row. The corpus slots skip when their file
// reads as empty.
class TstSubtitleDecoding : public QObject {
    Q_OBJECT
private slots:
    void bytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bom alone") << QByteArray("\xEF\xBB\xBF") << "en" << QString();
        // The literal is split because "\xBFa" would take the a as another hex digit. C3 needs a
        // continuation byte and "(" is not one, so it becomes U+FFFD and "(" stays: after a mark,
        // bad UTF-8 does not fall back to Latin-1.
        QTest::newRow("bom + malformed") << QByteArray("\xEF\xBB\xBF"
                                                       "a\xC3(b")
                                         << "en" << QStringLiteral("a\uFFFD(b");
        QTest::newRow("bom + second bom kept")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx") << "en" << QStringLiteral("\uFEFFx");
        // The length is given because the bytes contain NULs: without it QByteArray would stop
        // after FF FE 41.
        QTest::newRow("utf16le") << QByteArray("\xFF\xFE\x41\x00\x42\x00", 6) << "en" << QStringLiteral("AB");
        QTest::newRow("utf16be") << QByteArray("\xFE\xFF\x00\x41\x00\x42", 6) << "en" << QStringLiteral("AB");
        QTest::newRow("utf16le odd byte dropped")
            << QByteArray("\xFF\xFE\x41\x00\x42", 5) << "en" << QStringLiteral("A");
        // The units are D83D and DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        QTest::newRow("utf16le surrogate pair")
            << QByteArray("\xFF\xFE\x3D\xD8\x00\xDE", 6) << "en" << QString::fromUcs4(U"\U0001F600");
        QTest::newRow("utf16le lone surrogate kept")
            << QByteArray("\xFF\xFE\x3D\xD8", 4) << "en" << QString(QChar(0xD83D));
        // C7 alone is a UTF-8 lead byte with nothing after it, so the language decides: U+00C7 in
        // Latin-1, U+0627 in Windows-1256.
        QTest::newRow("C7 fr latin-1") << QByteArray("\xC7") << "fr" << QStringLiteral("\u00C7");
        QTest::newRow("C7 ar") << QByteArray("\xC7") << "ar" << QStringLiteral("\u0627");
        // Upper case and a region suffix must still select the Arabic page.
        QTest::newRow("C7 AR-SA") << QByteArray("\xC7") << "AR-SA" << QStringLiteral("\u0627");
        // Latin-1 keeps 80 as a control character, where Windows-1252 would give the euro sign.
        QTest::newRow("80 en control") << QByteArray("\x80") << "en" << QStringLiteral("\u0080");
        QTest::newRow("80 fa euro") << QByteArray("\x80") << "fa" << QStringLiteral("\u20AC");
        QTest::newRow("81 ur") << QByteArray("\x81") << "ur" << QStringLiteral("\u067E");
        QTest::newRow("9F ps") << QByteArray("\x9F") << "ps" << QStringLiteral("\u06BA");
        // Valid UTF-8 wins over the language: D8 A7 is (0x18 << 6) | 0x27 = 0x627, one character
        // instead of two.
        QTest::newRow("utf8 any lang") << QByteArray("\xD8\xA7") << "ar" << QStringLiteral("\u0627");
        // C0 AF is a two-byte spelling of "/" (0x2F), which strict UTF-8 forbids.
        QTest::newRow("overlong is not utf8")
            << QByteArray("\xC0\xAF") << "en" << QStringLiteral("\u00C0\u00AF");
        QTest::newRow("surrogate in utf8 is not utf8")
            << QByteArray("\xED\xA0\x80") << "en" << QStringLiteral("\u00ED\u00A0\u0080");
        // E2 announces three bytes and two are there. The whole input then falls back, so the
        // result has one character for each of the four bytes.
        QTest::newRow("truncated utf8 tail")
            << QByteArray("ab\xE2\x82") << "en" << QStringLiteral("ab\u00E2\u0082");
        QTest::newRow("NUL bytes kept") << QByteArray("a\0b", 3) << "en" << QString::fromLatin1("a\0b", 3);
    }
    void bytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, lang);
        QFETCH(QString, expected);
        const SubtitleText t = decodeSubtitleBytes(bytes, lang);
        QVERIFY(t.ok());
        QCOMPARE(t.text, expected);
    }

    void emptyFails()
    {
        const SubtitleText t = decodeSubtitleBytes(QByteArray(), u"en");
        QVERIFY(!t.ok());
        QCOMPARE(t.error->key, QStringLiteral("subErr.empty"));
        QVERIFY(t.error->provider.isEmpty());
    }

    // Every byte decodes to one character in the single-byte pages: nothing is lost.
    void everyByteDecodes()
    {
        // Values 0 to 255 in order, so the index of a character equals its byte. 80 follows 7F
        // with no lead byte, which makes the array invalid as UTF-8 and forces the single-byte
        // page.
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        const QString arabic = decodeWindows1256(all);
        const QString latin = decodeSubtitleBytes(all, u"de").text;
        QCOMPARE(arabic.size(), 256);
        QCOMPARE(latin.size(), 256);
        QCOMPARE(decodeSubtitleBytes(all, u"ar").text, arabic);
        for (int b = 0; b < 256; ++b)
            QCOMPARE(int(latin.at(b).unicode()), b);
        // 256 different characters mean that no two bytes share one, so a common replacement
        // character cannot hide a loss.
        QSet<QChar> distinct(arabic.begin(), arabic.end());
        QCOMPARE(distinct.size(), 256);
    }

    void corpus_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("cues");
        QTest::addColumn<QString>("contains");
        QTest::newRow("windows-1252 film") << "srt/pysrt_windows-1252.srt"
                                           << "fr" << 1332 << QString();
        QTest::newRow("utf-16le bom") << "srt/pysrt_bom-utf-16-le.srt"
                                      << "en" << 7 << QString();
        QTest::newRow("androidx utf16le") << "srt/androidx-media_typical_utf16le.srt"
                                          << "en" << 3 << QStringLiteral("02:00:04,567");
        QTest::newRow("androidx utf16be") << "srt/androidx-media_typical_utf16be.srt"
                                          << "en" << 3 << QStringLiteral("02:00:04,567");
        QTest::newRow("androidx utf8 bom") << "srt/androidx-media_typical_with_byte_order_mark.srt"
                                           << "en" << 3 << QString();
    }
    void corpus()
    {
        QFETCH(QString, file);
        QFETCH(QString, lang);
        QFETCH(int, cues);
        QFETCH(QString, contains);
        const QByteArray bytes = vexo::test::readCorpus(file);
        if (bytes.isEmpty())
            QSKIP("corpus not present");
        const SubtitleText t = decodeSubtitleBytes(bytes, lang);
        QVERIFY(t.ok());
        // The mark must be consumed by the decoder, not passed on as the first character.
        QVERIFY(!t.text.startsWith(QChar(0xFEFF)));
        QVERIFY(!t.text.contains(QChar(0xFFFD)));
        // QCOMPARE wants both sides of the same type, hence the cast of the int column.
        QCOMPARE(cueStarts(t.text).size(), qsizetype(cues));
        if (!contains.isEmpty())
            QVERIFY(t.text.contains(contains));
    }

    // The French film is Windows-1252 without bytes in 0x80-0x9F: Latin-1
    // gives its accents.
    void frenchFilmAccents()
    {
        const QByteArray bytes = vexo::test::readCorpus(QStringLiteral("srt/pysrt_windows-1252.srt"));
        if (bytes.isEmpty())
            QSKIP("corpus not present");
        const QString text = decodeSubtitleBytes(bytes, u"fr").text;
        QVERIFY(text.contains(QStringLiteral("é")));
        // 5849634 ms is 01:37:29.634.
        QCOMPARE(lastCueTime(text), std::optional<Micros>(std::chrono::milliseconds(5849634)));
    }

    void arabicProse()
    {
        const QByteArray bytes
            = vexo::test::readCorpus(QStringLiteral("text/chardet_windows-1256-arabic_ude_1.txt"));
        if (bytes.isEmpty())
            QSKIP("corpus not present");
        const QString ar = decodeSubtitleBytes(bytes, u"ar").text;
        qsizetype arabicLetters = 0;
        for (QChar c : ar) {
            // The range is the Unicode Arabic block, so Arabic punctuation counts too.
            if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF)
                ++arabicLetters;
        }
        QVERIFY2(arabicLetters > 1500, qPrintable(QString::number(arabicLetters)));
        // The same bytes under another language are Latin-1, one character a byte.
        QCOMPARE(decodeSubtitleBytes(bytes, u"en").text.size(), bytes.size());
        // Stored back as UTF-8, the text reads back unchanged.
        QCOMPARE(decodeSubtitleBytes(ar.toUtf8(), u"ar").text, ar);
    }

    void hugeInput()
    {
        // One C7 followed by x breaks UTF-8 for all 8 MiB, so the whole buffer goes through the
        // Arabic page. The size stays the same and the changed character stays at index 100.
        QByteArray big(8 * 1024 * 1024, 'x');
        big[100] = char(0xC7);
        const SubtitleText t = decodeSubtitleBytes(big, u"ar");
        QCOMPARE(t.text.size(), big.size());
        QCOMPARE(t.text.at(100), QChar(0x0627));
    }
};

// No application object is created, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(TstSubtitleDecoding)
#include "tst_subtitle_decoding.moc"
