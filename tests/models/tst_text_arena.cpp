// The texts of a TextArena: ordinary shared strings whatever the number
// handed out from one block, outliving the arena, and counted exactly (the
// last one left owns its block alone).
#include "core/models/text_arena.h"

#include <QtTest>
#include <thread>
#include <vector>

using namespace vexo;

class TextArenaTest : public QObject {
    Q_OBJECT
private slots:
    void manyTextsOfOneBlock_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("size");
        QTest::newRow("one") << 1 << 5;
        QTest::newRow("more than a batch of references") << 200000 << 1;
        QTest::newRow("several blocks") << 3000 << 3000;
    }
    void manyTextsOfOneBlock()
    {
        QFETCH(int, count);
        QFETCH(int, size);
        std::vector<QString> texts;
        {
            TextArena arena;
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
