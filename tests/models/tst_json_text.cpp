// The checked JSON reader: nesting bound, NUL bytes, trailing content and
// numbers that do not fit.
#include "core/models/json_text.h"
#include "support/nested_json.h"

#include <QtTest>
#include <cstring>
#include <limits>

using namespace vexo;
using vexo::test::nestedArrays;
using vexo::test::nestedObjects;

namespace {

std::string_view view(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

// N levels of arrays under a string that ends in an escaped backslash: the
// quote after it closes the string, so the brackets after it count.
QByteArray afterEscapedBackslash(int depth)
{
    return "[\"a\\\\\"," + nestedArrays(depth - 1) + "]";
}

// The structure check byte by byte, as first written: the check that reads
// sixteen bytes at a time must give the same verdict.
std::optional<QString> structureErrorByteByByte(std::string_view text, int outerDepth)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    int depth = outerDepth;
    while (p < end) {
        switch (*p++) {
        case '"':
            for (;;) {
                const void* found = std::memchr(p, '"', size_t(end - p));
                if (!found)
                    return std::nullopt;
                const char* quote = static_cast<const char*>(found);
                const char* run = quote;
                while (run > p && run[-1] == '\\')
                    --run;
                p = quote + 1;
                if ((quote - run) % 2 == 0)
                    break;
            }
            break;
        case '[':
        case '{':
            if (++depth > kMaxJsonDepth)
                return QStringLiteral("nested deeper than %1 levels").arg(kMaxJsonDepth);
            break;
        case ']':
        case '}':
            if (--depth < outerDepth)
                return QStringLiteral("a closing bracket with nothing open");
            break;
        case '\0':
            return QStringLiteral("a NUL byte outside a string");
        default:
            break;
        }
    }
    return std::nullopt;
}

} // namespace

class TestJsonText : public QObject {
    Q_OBJECT
private slots:
    void acceptedAtTheBounds_data();
    void acceptedAtTheBounds();
    void refused_data();
    void refused();
    void qstringFormIsCheckedToo();
    void structureCheckAgreesWithByteByByte();
    void integerRange_data();
    void integerRange();
};

void TestJsonText::acceptedAtTheBounds_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("dumped");
    const QByteArray deepest = nestedArrays(kMaxJsonDepth, "7");
    QTest::newRow("arrays at the limit") << deepest << deepest;
    const QByteArray objects = nestedObjects(kMaxJsonDepth);
    QTest::newRow("objects at the limit") << objects << objects;
    // Brackets, quotes and NULs inside strings are text, not structure.
    const QByteArray brackets = QByteArray(1000, '[') + "{{" + QByteArray(1000, ']');
    QTest::newRow("brackets inside a string") << "[\"" + brackets + "\"]"
                                              << "[\"" + brackets + "\"]";
    const QByteArray escaped = "[\"\\\"" + QByteArray(300, '[') + "\\\\\"]";
    QTest::newRow("brackets after an escaped quote") << escaped << escaped;
    QTest::newRow("at the limit after an escaped backslash")
        << afterEscapedBackslash(kMaxJsonDepth) << afterEscapedBackslash(kMaxJsonDepth);
    QTest::newRow("escaped NUL") << QByteArray("[\"a\\u0000b\"]") << QByteArray("[\"a\\u0000b\"]");
    QTest::newRow("whitespace around") << QByteArray(" \n\t{\"a\":1}\r\n ") << QByteArray("{\"a\":1}");
    QTest::newRow("underflow reads as zero") << QByteArray("[1e-400]") << QByteArray("[0.0]");
    QTest::newRow("integer beyond 64 bits becomes a double")
        << QByteArray("[18446744073709551616]") << QByteArray("[1.8446744073709552e+19]");
    QTest::newRow("byte-order mark first") << QByteArray("\xEF\xBB\xBF{\"a\":1}") << QByteArray("{\"a\":1}");
    // A repeated key keeps its first place and takes the last value, in a
    // small object and in one big enough to be looked up through an index.
    QTest::newRow("repeated key") << QByteArray(R"({"a":1,"b":{"c":1,"c":[2]},"a":3})")
                                  << QByteArray(R"({"a":3,"b":{"c":[2]}})");
    QByteArray wide = "{", wideDumped = "{";
    for (int i = 0; i < 100; ++i) {
        const QByteArray member = "\"k" + QByteArray::number(i) + "\":";
        wide += member + QByteArray::number(i) + ',';
        wideDumped += member + (i == 3 ? "\"x\"" : i == 99 ? "{\"a\":2}" : QByteArray::number(i)) + ',';
    }
    wide += R"("k3":"x","k99":{"a":1,"a":2}})";
    wideDumped.back() = '}';
    QTest::newRow("repeated keys of a big object") << wide << wideDumped;
    QTest::newRow("repeated key of a big object inside a list") << "[1," + wide + ",{\"k3\":0,\"k3\":1}]"
                                                                << "[1," + wideDumped + ",{\"k3\":1}]";
}

void TestJsonText::acceptedAtTheBounds()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, dumped);
    QCOMPARE(jsonStructureError(view(text)), std::nullopt);
    QString error;
    const std::optional<OrderedJson> parsed = parseJson(view(text), &error);
    QVERIFY2(parsed, qPrintable(error));
    QCOMPARE(QByteArray::fromStdString(dumpJson(*parsed)), dumped);
    // A copy of the deepest document allowed stays on the stack.
    const OrderedJson copy = *parsed;
    QCOMPARE(copy, *parsed);
}

void TestJsonText::refused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");
    const QString tooDeep = QStringLiteral("nested deeper than %1 levels").arg(kMaxJsonDepth);
    const QString nul = QStringLiteral("a NUL byte outside a string");
    const QString invalid = QStringLiteral("not valid JSON");
    QTest::newRow("arrays one past the limit") << nestedArrays(kMaxJsonDepth + 1) << tooDeep;
    QTest::newRow("objects one past the limit") << nestedObjects(kMaxJsonDepth + 1) << tooDeep;
    QTest::newRow("100,000 levels of arrays") << nestedArrays(100000) << tooDeep;
    QTest::newRow("100,000 levels, never closed") << QByteArray(100000, '[') << tooDeep;
    QTest::newRow("deep inside a member")
        << "{\"user_info\":{\"status\":" + nestedArrays(60000) + "}}" << tooDeep;
    QTest::newRow("past the limit after an escaped backslash")
        << afterEscapedBackslash(kMaxJsonDepth + 1) << tooDeep;
    QTest::newRow("closing bracket first")
        << QByteArray("]" + nestedArrays(10)) << QStringLiteral("a closing bracket with nothing open");
    QTest::newRow("junk after a NUL") << vexo::test::junkAfterNul("{\"a\":1}") << nul;
    QTest::newRow("NUL right after the document") << QByteArray("[1]\0", 4) << nul;
    QTest::newRow("NUL inside the document") << QByteArray("[1,\0 2]", 7) << nul;
    QTest::newRow("raw NUL inside a string") << QByteArray("[\"a\0b\"]", 7) << invalid;
    QTest::newRow("junk after the document") << QByteArray("{\"a\":1} x") << invalid;
    QTest::newRow("second document") << QByteArray("[1][2]") << invalid;
    QTest::newRow("number beyond a double") << QByteArray("{\"exp\":1e400}") << invalid;
    QTest::newRow("negative number beyond a double") << QByteArray("[-1e400]") << invalid;
    QTest::newRow("empty") << QByteArray() << invalid;
}

void TestJsonText::refused()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    QString error;
    QVERIFY(!parseJson(view(text), &error));
    QCOMPARE(error, reason);
    QVERIFY(!parseJson(view(text))); // no error wanted: still refused
}

void TestJsonText::qstringFormIsCheckedToo()
{
    QString error;
    QVERIFY(!parseJson(QString::fromLatin1(nestedArrays(100000)), &error));
    QCOMPARE(error, QStringLiteral("nested deeper than %1 levels").arg(kMaxJsonDepth));
    QVERIFY(!parseJson(QStringLiteral("{}") + QChar(0) + QStringLiteral("{}")));
    QVERIFY(parseJson(QString::fromUtf8("{\"name\":\"\u00fc\"}")));
}

void TestJsonText::structureCheckAgreesWithByteByByte()
{
    // Texts made of the bytes that matter, bytes one bit away from them
    // (0x7B is '{', 0x5B '['; 0xDB and 0xFD are not brackets) and plain
    // bytes, at every length up to 80 and from every start in a block, so
    // that each byte that matters falls at every place of a sixteen-byte
    // read and at the end of the text.
    static const char kBytes[] = { '"', '\\', '[', ']', '{', '}', '\0', 'a', ' ', ',', char(0xDB), char(0xFD),
        char(0x3B), char(0x7F), '"', '\\', '{', '}' };
    QRandomGenerator random(15);
    int refusedCount = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray text(int(random.bounded(81)) + 16, Qt::Uninitialized);
        for (char& c : text)
            c = kBytes[random.bounded(int(sizeof(kBytes)))];
        const int from = int(random.bounded(16));
        const std::string_view piece(text.constData() + from, size_t(text.size() - from));
        for (int outer : { 0, 1 }) {
            const std::optional<QString> expected = structureErrorByteByByte(piece, outer);
            QCOMPARE(jsonStructureError(piece, outer), expected);
            refusedCount += expected ? 1 : 0;
        }
    }
    // Both verdicts were seen often.
    QVERIFY(refusedCount > 4000 && refusedCount < 36000);
    // Longer texts in which a backslash is rare, so that whole 64-byte
    // blocks without one are checked at once, with a string open or closed
    // across their ends and a backslash now and then at any place of a
    // block (the bytes after it are then read one by one).
    static const char kNoBackslash[] = { '"', '[', ']', '{', '}', '\0', 'a', ' ', ',', ':', char(0xDB),
        char(0xFD), '"', 'b', 'c', 'd', 'e', 'f' };
    int longRefused = 0;
    for (int round = 0; round < 6000; ++round) {
        QByteArray text(int(random.bounded(400)) + 64, Qt::Uninitialized);
        const int nulOdds = int(random.bounded(2)) ? 20 : 2000;
        for (char& c : text) {
            const int pick = int(random.bounded(1000));
            c = pick < 3 ? '\\' : kNoBackslash[random.bounded(int(sizeof(kNoBackslash)))];
            if (c == '\0' && random.bounded(nulOdds) != 0)
                c = 'n';
        }
        const int from = int(random.bounded(64));
        const std::string_view piece(text.constData() + from, size_t(text.size() - from));
        for (int outer : { 0, 3 }) {
            const std::optional<QString> expected = structureErrorByteByByte(piece, outer);
            QCOMPARE(jsonStructureError(piece, outer), expected);
            longRefused += expected ? 1 : 0;
        }
    }
    QVERIFY(longRefused > 1000 && longRefused < 11000);
    // Deep texts: the depth bound at every place of a read.
    for (int pad = 0; pad < 17; ++pad) {
        const QByteArray deep = QByteArray(pad, ' ') + QByteArray(kMaxJsonDepth + 1, '[');
        QCOMPARE(jsonStructureError(view(deep)), structureErrorByteByByte(view(deep), 0));
        QVERIFY(jsonStructureError(view(deep)));
    }
}

void TestJsonText::integerRange_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<qint64>("value");
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    QTest::newRow("largest integer") << QByteArray("9223372036854775807") << true << max;
    QTest::newRow("smallest integer") << QByteArray("-9223372036854775808") << true << min;
    QTest::newRow("unsigned past the largest") << QByteArray("9223372036854775808") << false << qint64(0);
    QTest::newRow("largest unsigned") << QByteArray("18446744073709551615") << false << qint64(0);
    // Beyond 64 bits the reader keeps a double: one below the smallest
    // integer rounds to it, the next double down is out of range.
    QTest::newRow("integer just below the smallest") << QByteArray("-9223372036854775809") << true << min;
    QTest::newRow("integer a double step below the smallest")
        << QByteArray("-9223372036854777856") << false << qint64(0);
    QTest::newRow("double 2^63") << QByteArray("9.223372036854775808e18") << false << qint64(0);
    QTest::newRow("double -2^63") << QByteArray("-9.223372036854775808e18") << true << min;
    QTest::newRow("1e300") << QByteArray("1e300") << false << qint64(0);
    QTest::newRow("-1e300") << QByteArray("-1e300") << false << qint64(0);
    QTest::newRow("fraction dropped") << QByteArray("1767225600000.9") << true << qint64(1767225600000);
    QTest::newRow("negative fraction toward zero") << QByteArray("-2.5") << true << qint64(-2);
    QTest::newRow("text") << QByteArray("\"5\"") << false << qint64(0);
    QTest::newRow("boolean") << QByteArray("true") << false << qint64(0);
}

void TestJsonText::integerRange()
{
    QFETCH(QByteArray, number);
    QFETCH(bool, fits);
    QFETCH(qint64, value);
    const std::optional<OrderedJson> parsed = parseJson(view(number));
    QVERIFY(parsed);
    const std::optional<qint64> got = jsonInteger(*parsed);
    QCOMPARE(got.has_value(), fits);
    if (fits)
        QCOMPARE(*got, value);
}

QTEST_APPLESS_MAIN(TestJsonText)
#include "tst_json_text.moc"
