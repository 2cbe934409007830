// The texts of a TextArena: ordinary shared strings whatever the number
// handed out from one block, outliving the arena, and counted exactly (the
// last one left owns its block alone).
#include "core/models/text_arena.h"

#include <QRandomGenerator>
#include <QtTest>
#include <map>
#include <optional>
#include <thread>
#include <vector>

using namespace vexo;

namespace {
// Valid UTF-8 glued from runs of ASCII of 0 to 40 bytes and sequences of
// two, three and four bytes, so that every kind meets every place around
// the sixteen bytes the decoder reads at a time.
QByteArray mixedUtf8(QRandomGenerator& rng, int pieces, int kinds)
{
    static const char* const kSequences[] = { "\xC3\xA9", "\xD0\x96", "\xD9\x85", "\xE2\x80\x83",
        "\xE4\xB8\xAD", "\xEF\xBB\xBF", "\xF0\x9F\x93\xBA", "\xF4\x8F\xBF\xBF" };
    QByteArray out;
    for (int i = 0; i < pieces; ++i) {
        if (rng.bounded(2))
            for (int k = rng.bounded(41); k > 0; --k)
                out += char(0x20 + rng.bounded(0x5F));
        else
            for (int k = 1 + rng.bounded(4); k > 0; --k)
                out += kSequences[rng.bounded(kinds)];
    }
    return out;
}
} // namespace

class TextArenaTest : public QObject {
    Q_OBJECT
private slots:
    void manyTextsOfOneBlock_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("size");
        QTest::addColumn<qsizetype>("reserved"); // units asked for ahead, 0: none
        QTest::newRow("one") << 1 << 5 << qsizetype(0);
        QTest::newRow("more than a batch of references") << 200000 << 1 << qsizetype(0);
        QTest::newRow("several blocks") << 3000 << 3000 << qsizetype(0);
        QTest::newRow("one block reserved for all") << 3000 << 300 << qsizetype(3000 * 301);
        QTest::newRow("reserved less than one text") << 50 << 3000 << qsizetype(100);
        QTest::newRow("reserved past the largest block") << 3000 << 3000 << qsizetype(64) * 1024 * 1024;
    }
    void manyTextsOfOneBlock()
    {
        QFETCH(int, count);
        QFETCH(int, size);
        QFETCH(qsizetype, reserved);
        std::vector<QString> texts;
        {
            TextArena arena;
            if (reserved > 0)
                arena.reserve(reserved);
            for (int i = 0; i < count; ++i) {
                const QByteArray utf8 = QByteArray::number(i).rightJustified(size, 'x', true);
                texts.push_back(arena.addUtf8(utf8.constData(), utf8.size()));
            }
        }
        for (int i = 0; i < count; ++i)
            QCOMPARE(
                texts[size_t(i)], QString::fromLatin1(QByteArray::number(i).rightJustified(size, 'x', true)));
        // A changed text leaves the others as they were.
        texts[0].append(u'!');
        QCOMPARE(texts[1 % count],
            count > 1 ? QString::fromLatin1(QByteArray::number(1).rightJustified(size, 'x', true))
                      : texts[0]);
        // Dropped one by one, the last one left is alone with its block.
        QString last = texts.back();
        texts.clear();
        QVERIFY(last.isDetached());
        // Alone with its block, it grows and shrinks as any string does
        // (in its block or in storage of its own).
        const QString want(last.constData(), last.size()); // a copy of its own
        last.append(QString(5000, u'+'));
        QCOMPARE(last, want + QString(5000, u'+'));
        last.resize(1);
        last.prepend(u'<');
        QCOMPARE(last, u'<' + want.left(1));
    }

    // Texts written several at a time in room taken at once (the texts of
    // one entry), among texts added one by one: the same strings, an empty
    // one plain and null, and the references counted exactly across the
    // batches (the last text left owns its block alone).
    void textsInRoomTakenAtOnce_data()
    {
        QTest::addColumn<int>("groups");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("oneBlock"); // room for all reserved ahead
        // Each text given to an empty string in place (finishTakenInto,
        // finishInto) instead of handed out as a new one.
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("a few") << 3 << 7 << false << false;
        // The batch runs out with one or two references left over.
        QTest::newRow("more than a batch of references") << 50000 << 2 << true << false;
        QTest::newRow("several blocks") << 3000 << 700 << false << false;
        QTest::newRow("a few, in place") << 3 << 7 << false << true;
        QTest::newRow("more than a batch of references, in place") << 50000 << 2 << true << true;
        QTest::newRow("several blocks, in place") << 3000 << 700 << false << true;
    }
    void textsInRoomTakenAtOnce()
    {
        QFETCH(int, groups);
        QFETCH(int, size);
        QFETCH(bool, oneBlock);
        QFETCH(bool, inPlace);
        const auto textOf = [&](int i) { return QByteArray::number(i).rightJustified(size, 'x', true); };
        std::vector<QString> texts;
        {
            TextArena arena;
            if (oneBlock)
                arena.reserve(qsizetype(groups) * 4 * (size + 1));
            for (int g = 0; g < groups; ++g) {
                // Every third group has an empty text in the middle.
                const QByteArray a = textOf(3 * g), b = g % 3 ? textOf(3 * g + 1) : QByteArray(),
                                 c = textOf(3 * g + 2);
                arena.beginTexts(a.size() + b.size() + c.size() + 3, 3);
                for (const QByteArray* t : { &a, &b, &c }) {
                    char16_t* const out = arena.next();
                    const qsizetype used = TextArena::decodeUtf8(t->constData(), t->size(), out) - out;
                    if (inPlace)
                        arena.finishTakenInto(texts.emplace_back(), used);
                    else
                        texts.push_back(arena.finishTaken(used));
                }
                if (g % 7 == 0) {
                    const QByteArray one = textOf(-g);
                    if (inPlace) {
                        char16_t* const out = arena.begin(one.size());
                        arena.finishInto(texts.emplace_back(),
                            TextArena::decodeUtf8(one.constData(), one.size(), out) - out);
                    } else {
                        texts.push_back(arena.addUtf8(one.constData(), one.size()));
                    }
                }
            }
        }
        size_t at = 0;
        for (int g = 0; g < groups; ++g) {
            QCOMPARE(texts[at++], QString::fromLatin1(textOf(3 * g)));
            if (g % 3) {
                QCOMPARE(texts[at++], QString::fromLatin1(textOf(3 * g + 1)));
            } else {
                QVERIFY(texts[at].isNull());
                ++at;
            }
            QCOMPARE(texts[at++], QString::fromLatin1(textOf(3 * g + 2)));
            if (g % 7 == 0)
                QCOMPARE(texts[at++], QString::fromLatin1(textOf(-g)));
        }
        QCOMPARE(at, texts.size());
        // Each block counts exactly the texts in it (the arena's own
        // references went with it).
        std::map<const void*, int> inBlock;
        for (QString& t : texts)
            if (const auto* d = t.data_ptr().d_ptr())
                ++inBlock[d];
        for (QString& t : texts)
            if (const auto* d = t.data_ptr().d_ptr())
                QCOMPARE(d->ref_.loadRelaxed(), inBlock[d]);
        QString last = texts.back();
        texts.clear();
        QVERIFY(last.isDetached());
    }

    void decodeIsThatOfFromUtf8_data()
    {
        QTest::addColumn<int>("kinds"); // of the sequences: 2 = two bytes only, 8 = all
        QTest::addColumn<quint32>("seed");
        QTest::newRow("ASCII and two-byte letters") << 3 << 1u;
        QTest::newRow("every length of sequence") << 8 << 2u;
        QTest::newRow("every length of sequence, again") << 8 << 3u;
    }
    void decodeIsThatOfFromUtf8()
    {
        // Each text decoded into exactly the room of its byte count (units
        // past it are left alone), and read with the bytes that follow it
        // (up to 15 units of room past the end it returns).
        QFETCH(int, kinds);
        QFETCH(quint32, seed);
        QRandomGenerator rng(seed);
        constexpr char16_t kUntouched = 0xD800; // never a decoded unit on its own here
        for (int round = 0; round < 3000; ++round) {
            const QByteArray whole = mixedUtf8(rng, 1 + rng.bounded(8), kinds) + QByteArray(16, 'z');
            const qsizetype size = whole.size() - 16;
            // (fromUtf8 drops a byte-order mark at the start; a text keeps it.)
            const QString want = QString::fromUtf8("a" + whole.left(size)).mid(1);
            std::vector<char16_t> out(size_t(size) + 16, kUntouched);
            const char16_t* end = TextArena::decodeUtf8(whole.constData(), size, out.data());
            QCOMPARE(QStringView(out.data(), end - out.data()), want);
            for (size_t i = size_t(size); i < out.size(); ++i)
                QCOMPARE(out[i], kUntouched);
            std::vector<char16_t> roomy(size_t(size) + 16, kUntouched);
            end = TextArena::decodeUtf8Reading(
                whole.constData(), whole.constData() + size, roomy.data(), whole.constData() + whole.size());
            QCOMPARE(QStringView(roomy.data(), end - roomy.data()), want);
        }
    }

    void sharedTextCopiesAreCountedExactly_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("copies");
        // The copies given to empty strings in place (copyInto) instead of
        // made as new ones.
        QTest::addColumn<bool>("inPlace");
        for (bool inPlace : { false, true }) {
            const auto row = [&](const char* name) {
                return &QTest::newRow(
                    qPrintable(QString::fromLatin1(name) + (inPlace ? u", in place"_qs : QString())));
            };
            *row("none") << u"own"_qs << 0 << inPlace;
            *row("one") << u"own"_qs << 1 << inPlace;
            *row("a first batch and one") << u"own"_qs << 9 << inPlace;
            *row("many batches") << u"own"_qs << 300000 << inPlace;
            *row("a text of an arena") << u"arena"_qs << 70000 << inPlace;
            // Copies of a text of the arena given to the shared text take the
            // references the arena took ahead, also past a batch of them and
            // after the arena moved on to another block.
            *row("one, from its arena") << u"from arena"_qs << 1 << inPlace;
            *row("many, from its arena") << u"from arena"_qs << 70000 << inPlace;
            *row("from its arena, then its next block") << u"arena moves on"_qs << 300 << inPlace;
            *row("a literal") << u"literal"_qs << 1000 << inPlace;
            *row("empty") << u"empty"_qs << 10 << inPlace;
        }
    }
    void sharedTextCopiesAreCountedExactly()
    {
        QFETCH(QString, kind);
        QFETCH(int, copies);
        QFETCH(bool, inPlace);
        QString text = kind == u"literal" ? QStringLiteral("News")
            : kind == u"empty"            ? QString()
                                          : QString::fromLatin1("News").repeated(3);
        if (kind == u"arena") {
            TextArena arena;
            text = arena.add(text);
        }
        const bool fromArena = kind.startsWith(u"arena moves") || kind == u"from arena";
        std::optional<TextArena> arena;
        if (fromArena) {
            arena.emplace();
            text = arena->add(text);
        }
        const bool counted = text.data_ptr().d_ptr() != nullptr;
        std::vector<QString> made;
        std::vector<QString> others; // texts of the arena's later blocks
        {
            SharedText shared = fromArena ? SharedText(text, *arena) : SharedText(text);
            SharedText moved = std::move(shared);
            for (int i = 0; i < copies; ++i) {
                if (kind == u"arena moves on" && i == copies / 2)
                    for (int k = 0; k < 40; ++k)
                        others.push_back(arena->add(QString(4000, QChar(u'a' + k % 26))));
                if (inPlace)
                    moved.copyInto(made.emplace_back());
                else
                    made.push_back(moved.copy());
            }
            QCOMPARE(moved.text(), text);
        }
        arena.reset();
        others.clear();
        // The copies outlive the shared text and are the text.
        for (const QString& c : made) {
            QCOMPARE(c, text);
            QCOMPARE(c.constData(), text.constData());
        }
        // Only the copies and the text itself hold it: once they are
        // dropped the text is alone, and a changed copy leaves it alone.
        if (!made.empty()) {
            made.front().append(u'!');
            QCOMPARE(text + u'!', made.front());
        }
        made.clear();
        if (counted)
            QVERIFY(text.isDetached());
    }

    void textsDroppedOnAnotherThreadWhileTheArenaAdds()
    {
        // The arena hands texts to another thread that drops them at once,
        // while it goes on adding: no text is lost or freed early, and the
        // count of the block stays exact.
        std::vector<QString> kept;
        {
            TextArena arena;
            std::thread dropper;
            for (int round = 0; round < 50; ++round) {
                std::vector<QString> batch;
                for (int i = 0; i < 2000; ++i)
                    batch.push_back(arena.add(u"text"));
                kept.push_back(batch.front());
                if (dropper.joinable())
                    dropper.join();
                dropper = std::thread([b = std::move(batch)]() mutable { b.clear(); });
            }
            dropper.join();
        }
        for (const QString& t : kept)
            QCOMPARE(t, u"text"_qs);
        QString last = kept.back();
        kept.clear();
        QVERIFY(last.isDetached());
    }
};

QTEST_GUILESS_MAIN(TextArenaTest)
#include "tst_text_arena.moc"
