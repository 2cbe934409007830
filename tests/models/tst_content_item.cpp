/*
 * Checks how content items are read from JSON text, written back, shrunk for keeping in memory and
 * shared between holders. The reader tests pin the fallback keys, the defaults and the inputs that
 * are refused. The writer tests pin the exact bytes, since a text in the writer's own form must
 * survive a read and a write unchanged. The compaction tests look at pointers as well as values,
 * because handing back the same object or text buffer is part of the expected result. The last
 * tests cover the category list built from items and the moment a shared list lets its items go.
 */
#include "core/models/content_item.h"
#include "core/models/json_text.h"

#include <QRandomGenerator>
#include <QtConcurrent>
#include <QtTest>

using namespace vexo;

// Qt Test finds the tests through the private slots and pairs each one with the slot of the same
// name plus "_data", so both must be renamed together. A data slot runs first, and its test then
// runs once per row, fetching the columns by name and type.
class TestContentItem : public QObject {
    Q_OBJECT
private slots:
    void reader_data();
    void reader();
    void readerFailsOnWrongTypes_data();
    void readerFailsOnWrongTypes();
    void writerKeyOrderAndBytes();
    void directWriterMatchesTreeDump_data();
    void directWriterMatchesTreeDump();
    void roundTripKeepsExactIdsAndUnicode();
    void jsonValueText_data();
    void jsonValueText();
    void compactExtraData_data();
    void compactExtraData();
    void compactExtraDataSharesACompactForm_data();
    void compactExtraDataSharesACompactForm();
    void compactExtraDataSharedExactlyWhenItIsItsCompactForm();
    void compactCopySharesTextsAcrossThreads();
    void categoriesOfItems();
    void sharedListsAreFreed_data();
    void sharedListsAreFreed();
};

// Each row streams its values in the order of the columns, so a new column has to be added at the
// same place in every row. Fields a row's JSON leaves out are expected at their defaults: empty id
// and stream URL, name "Unknown", category "General", type "live", and no logo or category id.
void TestContentItem::reader_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("streamUrl");
    QTest::addColumn<QString>("logoUrl"); // "<none>" for none
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("categoryId");
    QTest::addColumn<QString>("type");

    // Stands in for an unset optional, so a row can tell a missing logo or category id from one
    // that is present but empty.
    const QString none = QStringLiteral("<none>");
    QTest::newRow("numbers as ids") << "{\"id\":17,\"category_id\":5}"
                                    << "17"
                                    << "Unknown"
                                    << "" << none << "General"
                                    << "5"
                                    << "live";
    // The reader takes no name from "title", unlike the compaction of extra data below, where a
    // title does serve as the name.
    QTest::newRow("title is not a name") << "{\"title\":\"X\"}"
                                         << ""
                                         << "Unknown"
                                         << "" << none << "General" << none << "live";
    QTest::newRow("fallback keys") << "{\"url\":\"u\",\"stream_icon\":\"i\",\"category_name\":\"c\"}"
                                   << ""
                                   << "Unknown"
                                   << "u"
                                   << "i"
                                   << "c" << none << "live";
    // An explicit null counts as a missing key, so the reader goes on to "cover" and neither fails
    // nor leaves the logo unset.
    QTest::newRow("cover is the last logo fallback") << "{\"cover\":\"c1\",\"logo_url\":null}"
                                                     << ""
                                                     << "Unknown"
                                                     << ""
                                                     << "c1"
                                                     << "General" << none << "live";
    QTest::newRow("first key wins over fallback")
        << "{\"stream_url\":\"a\",\"url\":\"b\",\"logo_url\":\"l\",\"cover\":\"c\"}"
        << ""
        << "Unknown"
        << "a"
        << "l"
        << "General" << none << "live";
    // The null rule holds for several fields at once: "url" gives the stream URL "b" and
    // "category_name" gives the category "n", although the preferred keys are present.
    QTest::newRow("null falls through")
        << "{\"stream_url\":null,\"url\":\"b\",\"category\":null,\"category_name\":\"n\"}"
        << ""
        << "Unknown"
        << "b" << none << "n" << none << "live";
    // 9007199254740993 is 2^53 + 1, which a double can't hold; an id read by way of a double would
    // come out as 9007199254740992. The ids must therefore stay integers until they become text.
    QTest::newRow("64-bit id exact") << "{\"id\":12345678901234567,\"category_id\":9007199254740993}"
                                     << "12345678901234567"
                                     << "Unknown"
                                     << "" << none << "General"
                                     << "9007199254740993"
                                     << "live";
    // An id sent as 17.0 must give the same text as 17, or the same item would have two different
    // ids depending on how the number was written.
    QTest::newRow("integral double id") << "{\"id\":17.0}"
                                        << "17"
                                        << "Unknown"
                                        << "" << none << "General" << none << "live";
    QTest::newRow("full item")
        << "{\"id\":\"a1\",\"name\":\"Ä\",\"stream_url\":\"s\",\"logo_url\":\"l\",\"category\":\"C\","
           "\"category_id\":\"7\",\"type\":\"movie\",\"extra_data\":{\"k\":1}}"
        << "a1"
        << "Ä"
        << "s"
        << "l"
        << "C"
        << "7"
        << "movie";
}

void TestContentItem::reader()
{
    QFETCH(QString, json);
    const auto item = contentItemFromJsonText(json);
    QVERIFY(item);
    // Must be the same marker the rows use. With it, value_or turns an unset optional into a text
    // that can be compared with the column.
    const QString none = QStringLiteral("<none>");
    QTEST(item->id, "id");
    QTEST(item->name, "name");
    QTEST(item->streamUrl, "streamUrl");
    QTEST(item->logoUrl.value_or(none), "logoUrl");
    QTEST(item->category, "category");
    QTEST(item->categoryId.value_or(none), "categoryId");
    QTEST(item->type, "type");
}

// A wrong type refuses the whole item instead of falling back to a default. Numbers are fine for
// ids, as the rows above show, but not for the name, URL or type. The type check also covers a
// fallback key such as "url", and broken JSON or a top-level array fails in the same way.
void TestContentItem::readerFailsOnWrongTypes_data()
{
    QTest::addColumn<QString>("json");
    QTest::newRow("name number") << "{\"name\":5}";
    QTest::newRow("stream_url bool") << "{\"stream_url\":true}";
    QTest::newRow("fallback url number") << "{\"url\":3}";
    QTest::newRow("logo object") << "{\"logo_url\":{}}";
    QTest::newRow("type number") << "{\"type\":1}";
    QTest::newRow("extra_data array") << "{\"extra_data\":[1]}";
    QTest::newRow("extra_data text") << "{\"extra_data\":\"x\"}";
    QTest::newRow("not an object") << "[1,2]";
    QTest::newRow("not json") << "{\"id\":";
}

void TestContentItem::readerFailsOnWrongTypes()
{
    QFETCH(QString, json);
    QVERIFY(!contentItemFromJsonText(json));
}

// Compares whole texts, so a change in key order, spacing or escaping shows up. Unset optionals
// and missing extra data are written as null and not left out, while quotes and the line break are
// escaped and other letters stay as plain UTF-8.
void TestContentItem::writerKeyOrderAndBytes()
{
    ContentItem item;
    item.id = QStringLiteral("42");
    item.name = QStringLiteral("Kanal \"1\" – Ü/ß\n");
    item.streamUrl = QStringLiteral("http://h/live/u/p/42.ts");
    item.category = QStringLiteral("News");
    item.type = QStringLiteral("live");
    QCOMPARE(QString::fromStdString(contentItemJsonText(item)),
        QString::fromUtf8("{\"id\":\"42\",\"name\":\"Kanal \\\"1\\\" – "
                          "Ü/ß\\n\",\"stream_url\":\"http://h/live/u/p/"
                          "42.ts\",\"logo_url\":null,\"category\":\"News\",\"category_id\":null,\"type\":"
                          "\"live\",\"extra_data\":null}"));

    item.logoUrl = QStringLiteral("l");
    item.categoryId = QStringLiteral("3");
    // The keys are deliberately not in alphabetical order: "series_id", "b", "a" must come out in
    // that order, which a JSON object that sorts its keys would break.
    auto extra = parseJson(std::string_view("{\"series_id\":9,\"b\":1.5,\"a\":[true,null]}"));
    QVERIFY(extra);
    item.extraData = std::make_shared<const OrderedJson>(*extra);
    QCOMPARE(contentItemJsonText(item),
        std::string("{\"id\":\"42\",\"name\":\"Kanal \\\"1\\\" – "
                    "Ü/ß\\n\",\"stream_url\":\"http://h/live/u/p/"
                    "42.ts\",\"logo_url\":\"l\",\"category\":\"News\",\"category_id\":\"3\",\"type\":"
                    "\"live\",\"extra_data\":{\"series_id\":9,\"b\":1.5,\"a\":[true,null]}}"));
}

// Texts where two writers could easily differ in escaping. The expected bytes are not spelled out
// here, because the test compares the two writers with each other.
void TestContentItem::directWriterMatchesTreeDump_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain ASCII") << QStringLiteral("BBC One HD");
    QTest::newRow("empty") << QString();
    QTest::newRow("quotes and backslashes") << QStringLiteral("say \"hi\" \\ path\\");
    QTest::newRow("two-letter escapes") << QStringLiteral("a\bb\fc\nd\re\tf");
    QTest::newRow("other control characters")
        << (QStringLiteral("x") + QChar(0x01) + QChar(0x1F) + QChar(0x7F));
    // The QString is joined from pieces because its length counts the NUL. A writer that treated
    // the text as a C string would stop after "a" and lose the "b".
    QTest::newRow("NUL inside") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
    QTest::newRow("non-ASCII") << QStringLiteral("Cin\u00e9ma \u0627\u0641\u0644\u0627\u0645 \u4e2d\u6587");
    QTest::newRow("non-ASCII with escapes") << QStringLiteral("\u00e9\"\n\\");
    QTest::newRow("outside the BMP") << QString::fromUtf8("\xF0\x9F\x93\xBA TV");
    // Half of a surrogate pair on its own has no valid UTF-8 form, so a writer has to choose what
    // to put in its place. The row asks that both choose the same.
    QTest::newRow("lone surrogates") << (QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b")
        + QChar(0xDC00));
}

void TestContentItem::directWriterMatchesTreeDump()
{
    QFETCH(QString, text);
    ContentItem item;
    item.id = text;
    item.name = text;
    item.streamUrl = QStringLiteral("http://h/") + text;
    item.category = text;
    item.type = QStringLiteral("series");
    // The first pass leaves logo, category id and extra data unset, so their null forms are
    // compared. The second pass fills them on the same item, which also sends the text through the
    // optionals and through the nested extra data.
    for (int variant = 0; variant < 2; ++variant) {
        if (variant == 1) {
            item.logoUrl = text;
            item.categoryId = text;
            item.extraData = std::make_shared<const OrderedJson>(
                OrderedJson { { "series_id", 7 }, { "name", toStdString(text) }, { "a", { 1.5, nullptr } } });
        }
        // Starting from a text that isn't empty shows that the direct writer appends. Callers can
        // build a longer text in one buffer, which would break if it cleared or overwrote what is
        // already there.
        std::string direct = "prefix,";
        appendContentItemJson(direct, item);
        QCOMPARE(direct, "prefix," + contentItemJsonText(item));
    }
}

// The input is already in the writer's form, with its key order, no spaces and explicit nulls, so
// equal text is a fair demand. The extra data has a 17-digit id that a double would round, and "z"
// before "a" to show that its order is kept.
void TestContentItem::roundTripKeepsExactIdsAndUnicode()
{
    const QString text = QString::fromUtf8(
        "{\"id\":\"x\",\"name\":\"العربية "
        "🌊\",\"stream_url\":\"s\",\"logo_url\":null,\"category\":\"c\",\"category_id\":null,\"type\":"
        "\"series\",\"extra_data\":{\"series_id\":12345678901234567,\"z\":1,\"a\":2}}");
    const auto item = contentItemFromJsonText(text);
    QVERIFY(item);
    QCOMPARE(contentItemJsonQString(*item), text);
}

// Whole numbers print without a fraction even when written as 17.0, and a string comes back
// without its quotes. 18446744073709551615 is 2^64 - 1, too big for a signed 64-bit integer, so
// unsigned values need their own path.
void TestContentItem::jsonValueText_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("text");
    QTest::newRow("int") << "17"
                         << "17";
    QTest::newRow("double integral") << "17.0"
                                     << "17";
    QTest::newRow("negative") << "-5"
                              << "-5";
    QTest::newRow("fraction") << "1.5"
                              << "1.5";
    QTest::newRow("big") << "12345678901234567"
                         << "12345678901234567";
    QTest::newRow("unsigned max") << "18446744073709551615"
                                  << "18446744073709551615";
    QTest::newRow("bool") << "true"
                          << "true";
    QTest::newRow("string") << "\"a b\""
                            << "a b";
}

void TestContentItem::jsonValueText()
{
    QFETCH(QString, json);
    const auto v = parseJson(json);
    QVERIFY(v);
    // The namespace is needed here: inside the class the plain name finds the test slot, which
    // takes no arguments, and the call would not compile. The same goes for the other tests named
    // after the function they call.
    QTEST(vexo::jsonValueText(*v), "text");
}

// Compaction keeps a fixed set of keys in a fixed order and drops nulls and the rest, such as
// "plot". A name is kept if it differs from the item's own, since an equal one can be had from the
// item.
void TestContentItem::compactExtraData_data()
{
    QTest::addColumn<QString>("extra"); // "" for none
    QTest::addColumn<QString>("itemName");
    QTest::addColumn<QString>("itemType");
    QTest::addColumn<QString>("expected"); // "" for none

    QTest::newRow("same name dropped") << "{\"name\":\"A\",\"series_id\":9}"
                                       << "A"
                                       << "movie"
                                       << "{\"series_id\":9}";
    QTest::newRow("other name kept") << "{\"name\":\"A\",\"series_id\":9}"
                                     << "B"
                                     << "movie"
                                     << "{\"name\":\"A\",\"series_id\":9}";
    // The title is stored under "name", so users of the compacted data have one key to look at.
    // With the item named "B", {"title":"T","x":1} becomes {"name":"T"}.
    QTest::newRow("title as name") << "{\"title\":\"T\",\"x\":1}"
                                   << "B"
                                   << "movie"
                                   << "{\"name\":\"T\"}";
    QTest::newRow("display name fallback") << "{\"name\":null,\"stream_display_name\":\"D\"}"
                                           << "B"
                                           << "live"
                                           << "{\"name\":\"D\"}";
    // When dropping keys leaves nothing, the result is no extra data at all, not an empty object.
    // An object that was empty from the start stays one, as a later row shows.
    QTest::newRow("credentials dropped for episodes") << "{\"_server\":\"http://s\",\"_username\":\"u\"}"
                                                      << "X"
                                                      << "series_episode"
                                                      << "";
    QTest::newRow("credentials kept for series") << "{\"_server\":\"http://s\",\"_username\":\"u\"}"
                                                 << "X"
                                                 << "series"
                                                 << "{\"_server\":\"http://s\",\"_username\":\"u\"}";
    // The output follows the order of the kept keys, not that of the input: "tmdb_id" comes first
    // in the source and last in the result. The values keep their JSON type, so "3" stays text and
    // 5 stays a number.
    QTest::newRow("fixed key order, nulls dropped")
        << "{\"tmdb_id\":5,\"episode_num\":\"3\",\"series_id\":\"s1\",\"imdb_id\":null,\"plot\":\"long "
           "text\"}"
        << "X"
        << "movie"
        << "{\"series_id\":\"s1\",\"episode_num\":\"3\",\"tmdb_id\":5}";
    QTest::newRow("empty stays empty") << "{}"
                                       << "X"
                                       << "movie"
                                       << "{}";
    QTest::newRow("none stays none") << ""
                                     << "X"
                                     << "movie"
                                     << "";
}

void TestContentItem::compactExtraData()
{
    QFETCH(QString, extra);
    QFETCH(QString, itemName);
    QFETCH(QString, itemType);
    QFETCH(QString, expected);
    ExtraData in;
    // An empty column means a null pointer, while "{}" is an object without members, so the two
    // cases can't be mixed up. The parse result is used unchecked, so a row's text must be valid
    // JSON.
    if (!extra.isEmpty())
        in = std::make_shared<const OrderedJson>(*parseJson(extra));
    const ExtraData out = vexo::compactExtraData(in, itemName, itemType);
    if (expected.isEmpty()) {
        QVERIFY(!out);
    } else {
        QVERIFY(out);
        QCOMPARE(dumpJsonText(*out), expected);
    }
}

void TestContentItem::compactExtraDataSharesACompactForm_data()
{
    // Extra data that is its own compact form is handed back as it is (no
    // copy); anything else is rebuilt, and both agree with the full build.
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("itemName");
    QTest::addColumn<QString>("itemType");
    QTest::addColumn<bool>("shared");
    QTest::newRow("stored series") << R"({"series_id":"1","_server":"s","_username":"u","_password":"p"})"
                                   << "X"
                                   << "series" << true;
    QTest::newRow("credentials of a film") << R"({"series_id":"1","_server":"s"})"
                                           << "X"
                                           << "movie" << false;
    // A kept name belongs at the front of the compact form. That is why this row is shared while
    // the one with "series_id" before "name" has to be rebuilt, though both hold the same members.
    QTest::newRow("other name first") << R"({"name":"A","series_id":9})"
                                      << "B"
                                      << "movie" << true;
    QTest::newRow("same name") << R"({"name":"A","series_id":9})"
                               << "A"
                               << "movie" << false;
    QTest::newRow("name after a kept key") << R"({"series_id":9,"name":"A"})"
                                           << "B"
                                           << "movie" << false;
    QTest::newRow("title as the name") << R"({"title":"T"})"
                                       << "B"
                                       << "movie" << false;
    QTest::newRow("name and a title") << R"({"name":"A","title":"T"})"
                                      << "B"
                                      << "movie" << false;
    // A null name is passed over and the title takes its place, so the result has a "name" the
    // input lacks, and the object can't be handed back.
    QTest::newRow("null name, then title") << R"({"name":null,"title":"T","series_id":1})"
                                           << "B"
                                           << "movie" << false;
    QTest::newRow("kept keys in order") << R"({"series_id":1,"episode_id":2,"tmdb_id":3})"
                                        << "X"
                                        << "movie" << true;
    QTest::newRow("kept keys out of order") << R"({"episode_id":2,"series_id":1})"
                                            << "X"
                                            << "movie" << false;
    QTest::newRow("a null kept key") << R"({"series_id":null,"episode_id":2})"
                                     << "X"
                                     << "movie" << false;
    QTest::newRow("only a null") << R"({"series_id":null})"
                                 << "X"
                                 << "movie" << false;
    QTest::newRow("a key that is not kept") << R"({"series_id":1,"plot":"x"})"
                                            << "X"
                                            << "movie" << false;
    QTest::newRow("only another name") << R"({"name":"A"})"
                                       << "B"
                                       << "live" << true;
    QTest::newRow("credentials of a series out of order") << R"({"_password":"p","_server":"s"})"
                                                          << "X"
                                                          << "series" << false;
    QTest::newRow("a number as the name") << R"({"name":5,"series_id":1})"
                                          << "5"
                                          << "movie" << false;
}

void TestContentItem::compactExtraDataSharedExactlyWhenItIsItsCompactForm()
{
    // Random objects of names, kept keys, credentials and other keys, null
    // or not, in any order: the data is shared exactly when the full build
    // gives the same members in the same order.
    const char* const keys[] = { "name", "title", "stream_display_name", "series_id", "episode_id", "season",
        "episode_num", "tmdb_id", "_series_name", "_server", "_username", "_password", "plot", "rating" };
    // The fixed seed gives the same objects in every run, so a failing round can be repeated.
    QRandomGenerator random(105);
    int sharedCount = 0;
    for (int round = 0; round < 4000; ++round) {
        OrderedJson extra = OrderedJson::object();
        const int members = 1 + int(random.bounded(5));
        // A key may be drawn twice, and the later value then replaces the earlier one, so an
        // object has between one and five members and is never empty.
        for (int m = 0; m < members; ++m) {
            const char* key = keys[random.bounded(int(std::size(keys)))];
            // One value in six is null, to reach the dropping and the fallbacks, and one in six is
            // "A", which can equal the item's name and so make a name drop out. The rest are the
            // number 7 or one of the texts "0", "1" and "2".
            const int kind = int(random.bounded(6));
            extra[key] = kind == 0 ? OrderedJson(nullptr)
                : kind == 1        ? OrderedJson("A")
                : kind == 2        ? OrderedJson(7)
                                   : OrderedJson(std::to_string(random.bounded(3)));
        }
        // Kept keys in their order now and then, so sharing is common.
        if (random.bounded(2)) {
            OrderedJson sorted = OrderedJson::object();
            for (const char* key : keys)
                if (extra.contains(key))
                    sorted[key] = extra[key];
            extra = sorted;
        }
        const QString itemName = random.bounded(2) ? QStringLiteral("A") : QStringLiteral("B");
        const QString itemType = random.bounded(2) ? QStringLiteral("series") : QStringLiteral("movie");
        const ExtraData in = std::make_shared<const OrderedJson>(extra);
        const ExtraData out = vexo::compactExtraData(in, itemName, itemType);
        bool empty = false;
        const OrderedJson full = vexo::compactExtraDataJson(extra, itemName, itemType, &empty);
        // The full build is the yardstick. If it reports that nothing is left, the input can't
        // count as its own compact form, and the pointer check below then demands a result other
        // than the input.
        const bool same = !empty && full == extra;
        QCOMPARE(out.get() == in.get(), same);
        if (out)
            QCOMPARE(*out, full);
        sharedCount += same ? 1 : 0;
    }
    // Guards the test itself: if nearly all or nearly none of the 4000 rounds were shared, one
    // side of the rule would hardly be tried. Changing the keys, the odds or the seed may move
    // this count.
    QVERIFY(sharedCount > 200 && sharedCount < 3800);
}

void TestContentItem::compactExtraDataSharesACompactForm()
{
    QFETCH(QString, extra);
    QFETCH(QString, itemName);
    QFETCH(QString, itemType);
    QFETCH(bool, shared);
    const ExtraData in = std::make_shared<const OrderedJson>(*parseJson(extra));
    const ExtraData out = vexo::compactExtraData(in, itemName, itemType);
    bool empty = false;
    const OrderedJson full = vexo::compactExtraDataJson(*in, itemName, itemType, &empty);
    // Compares addresses, not contents: an equal copy would fail a row marked as shared. The text
    // comparison below then covers the contents for shared and rebuilt data alike.
    QCOMPARE(out.get() == in.get(), shared);
    if (empty) {
        QVERIFY(!out);
    } else {
        QVERIFY(out);
        QCOMPARE(dumpJsonText(*out), dumpJsonText(full));
    }
}

void TestContentItem::compactCopySharesTextsAcrossThreads()
{
    // Many workers compacting items of the same categories end with one
    // shared instance per text.
    QList<int> workers { 0, 1, 2, 3, 4, 5, 6, 7 };
    // Each item builds its category with arg(), so equal texts start out in separate buffers, and
    // a common one can come only from compactCopy. The ids don't overlap between workers: worker 7
    // starts at 70000 and makes 2000 items.
    const auto results = QtConcurrent::blockingMapped(workers, [](int w) {
        ItemVector out;
        for (int i = 0; i < 2000; ++i) {
            ContentItem item;
            item.id = QString::number(w * 10000 + i);
            item.category = QStringLiteral("Shared category %1").arg(i % 10);
            item.type = QStringLiteral("live");
            out.push_back(compactCopy(item));
        }
        return out;
    });
    // blockingMapped returns the results in the order of its input, so these are item 3 of worker
    // 0 and item 13 of worker 7. Both have i % 10 == 3 and thus the text "Shared category 3".
    const ContentItem& a = results[0][3];
    const ContentItem& b = results[7][13];
    QCOMPARE(a.category, b.category);
    // Equal constData() pointers mean one buffer behind both strings; the comparison before it
    // would also pass for two copies.
    QVERIFY(a.category.constData() == b.category.constData());
    QVERIFY(a.type.constData() == results[3][0].type.constData());
}

// Categories are told apart by name and listed in the order they first appear. The second "B" adds
// nothing, and the first one's id "2" and type "live" stay, although the later item has id "99"
// and type "series". "A" has no category id, so its name serves as the id.
void TestContentItem::categoriesOfItems()
{
    ItemVector items;
    auto add = [&](const char* cat, std::optional<QString> catId, const char* type) {
        ContentItem i;
        i.category = QString::fromUtf8(cat);
        i.categoryId = catId;
        i.type = QString::fromUtf8(type);
        items.push_back(i);
    };
    add("B", QStringLiteral("2"), "live");
    add("A", std::nullopt, "movie");
    add("B", QStringLiteral("99"), "series");
    add("C", QStringLiteral("3"), "live");
    const auto cats = vexo::categoriesOfItems(items);
    QCOMPARE(cats.size(), size_t(3));
    QCOMPARE(cats[0].id, QStringLiteral("2"));
    QCOMPARE(cats[0].name, QStringLiteral("B"));
    QCOMPARE(cats[0].type, QStringLiteral("live"));
    QCOMPARE(cats[1].id, QStringLiteral("A"));
    QCOMPARE(cats[1].type, QStringLiteral("movie"));
    QCOMPARE(cats[2].name, QStringLiteral("C"));
}

// Runs with a QCoreApplication, so no display is needed. The moc code after it needs just the
// class declaration, which is why the remaining test can be defined further down.
QTEST_GUILESS_MAIN(TestContentItem)
#include "tst_content_item.moc"

void TestContentItem::sharedListsAreFreed_data()
{
    QTest::addColumn<size_t>("count");
    QTest::newRow("small, freed at once") << size_t(3);
    // The row uses the threshold itself, the smallest count that the test expects to be freed in
    // the background.
    QTest::newRow("big, freed in a worker") << kReleaseInBackgroundItems;
}

// A shared list's items go when its last holder lets it go: a small list's
// there and then, a big one's soon after (in a worker), and a run made of
// one keeps it until the run goes.
void TestContentItem::sharedListsAreFreed()
{
    QFETCH(size_t, count);
    const QString text = QString::fromLatin1("a text of its own"); // (not static data)
    // The string's own reference count serves as the probe: detached means that no item holds the
    // text any more. It has to hold at the start, or the later checks would say nothing.
    QVERIFY(text.isDetached());
    ItemVector items(count);
    items.back().name = text;
    // The vector must be moved in. A copy would leave the last item alive in the local vector, and
    // the text would stay shared until the end of the test.
    ItemList list = shareItems(std::move(items));
    QVERIFY(!text.isDetached());
    // The run covers just the last item, the one with the text: for a count of 3 it starts at
    // index 2 and has length 1. It still has to keep the whole list alive once the list pointer is
    // reset.
    ItemRun run(list, count - 1, 1);
    list.reset();
    QVERIFY(!text.isDetached());
    run = ItemRun();
    // For a small list the check comes right after the last holder goes, with no waiting, so a
    // release put off to a worker could fail here. For a big one the check is repeated until it
    // holds or times out.
    if (count < kReleaseInBackgroundItems)
        QVERIFY(text.isDetached());
    else
        QTRY_VERIFY(text.isDetached());
}
