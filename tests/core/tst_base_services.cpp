#include "core/base/background_release.h"
#include "core/base/hardware_id.h"
#include "core/base/log.h"
#include "core/base/long_date.h"
#include "core/base/memory_monitor.h"
#include "core/base/motion_setting.h"
#include "core/base/prefault.h"
#include "core/base/redact.h"
#include "platform/hardware_id_source.h"
#include "support/log_capture.h"

#include <QtTest>
#include <cstring>
#include <vector>
#ifdef __linux__
#include <sys/mman.h>
#endif

using namespace vexo;
using OptText = std::optional<QString>;
Q_DECLARE_METATYPE(OptText)
Q_DECLARE_METATYPE(vexo::MotionSetting)

namespace {
// A stand-in for the Windows registry query: answers canned reg.exe output
// through the same parse the real output would go through.
class CannedRegOutput final : public HardwareIdSource {
public:
    explicit CannedRegOutput(QString out)
        : m_out(std::move(out))
    {
    }
    HardwareIdAnswer query() override
    {
        return { parseRegQueryMachineGuid(m_out), QStringLiteral("no MachineGuid in the output") };
    }
    QString m_out;
};

class ScriptedRss {
public:
    std::vector<std::optional<qint64>> values;
    std::size_t next = 0;
    MemoryMonitor::RssSource source()
    {
        return [this](QString* error) -> std::optional<qint64> {
            const auto v = values.at(next++);
            if (!v && error)
                *error = QStringLiteral("read failed");
            return v;
        };
    }
};
} // namespace

class BaseServicesTest : public QObject {
    Q_OBJECT
private slots:
    void redact_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("xtream live path") << "http://h.tv:8080/live/alice/s3cr3t/123.ts"
                                          << "http://h.tv:8080/live/***/***/123.ts";
        QTest::newRow("upper-case movie path") << "http://h.tv/MOVIE/bob/pw/9.mkv"
                                               << "http://h.tv/MOVIE/***/***/9.mkv";
        QTest::newRow("series path") << "http://h.tv/series/u/p/7.mp4"
                                     << "http://h.tv/series/***/***/7.mp4";
        QTest::newRow("path ends after the password") << "http://h.tv/live/alice/s3cr3t"
                                                      << "http://h.tv/live/***/***";
        QTest::newRow("movie path ends after the password inside a line")
            << "open http://h.tv/movie/bob/pw (HTTP 404)"
            << "open http://h.tv/movie/***/*** (HTTP 404)";
        QTest::newRow("one part after the kind") << "http://h.tv/live/news"
                                                 << "http://h.tv/live/news";
        QTest::newRow("timeshift path") << "http://h.tv/timeshift/alice/S3cretPw/60/2024-01-01:10-00/1001.ts"
                                        << "http://h.tv/timeshift/***/***/60/2024-01-01:10-00/1001.ts";
        QTest::newRow("hls path") << "http://h.tv/hls/alice/S3cretPw/1001/index.m3u8"
                                  << "http://h.tv/hls/***/***/1001/index.m3u8";
        QTest::newRow("play path") << "http://h.tv/play/alice/S3cretPw/1001"
                                   << "http://h.tv/play/***/***/1001";
        QTest::newRow("user, password and id without a kind") << "http://h.tv:8080/alice/S3cretPw/1001"
                                                              << "http://h.tv:8080/***/***/1001";
        QTest::newRow("without a kind, with an extension and a query")
            << "see http://h.tv/alice/S3cretPw/1001.ts?x=1 now"
            << "see http://h.tv/***/***/1001.ts?x=1 now";
        QTest::newRow("three parts that do not end in an id") << "http://h.tv/shows/news/today"
                                                              << "http://h.tv/shows/news/today";
        QTest::newRow("more query names; p only as a whole name")
            << "http://h.tv/s.php?pwd=a&passwd=b&auth=c&p=d&access_token=e&map=f&x_token=g"
            << "http://h.tv/s.php?pwd=***&passwd=***&auth=***&p=***&access_token=***&map=f&x_token=g";
        QTest::newRow("password holding @") << "http://alice:p@ss@h.tv/x.m3u"
                                            << "http://***:***@h.tv/x.m3u";
        QTest::newRow("user name holding @ with a password") << "http://bob@mail.com:pw@h.tv:80/x"
                                                             << "http://***:***@h.tv:80/x";
        QTest::newRow("@ in the query is not user info") << "http://h.tv/a?mail=x@y.z"
                                                         << "http://h.tv/a?mail=x@y.z";
        QTest::newRow("percent-encoded password in user info") << "http://alice:p%40ss@h.tv/"
                                                               << "http://***:***@h.tv/";
        QTest::newRow("JSON-escaped play path") << R"({"url":"http:\/\/h.tv\/live\/alice\/S3cretPw\/1.ts"})"
                                                << R"({"url":"http:\/\/h.tv\/live\/***\/***\/1.ts"})";
        QTest::newRow("JSON-escaped path without a kind") << R"("http:\/\/h.tv:80\/alice\/S3cretPw\/1001")"
                                                          << R"("http:\/\/h.tv:80\/***\/***\/1001")";
        QTest::newRow("JSON unicode escapes")
            << R"(http:\u002F\u002Fh.tv\u002Flive\u002Fal\u0069ce\u002Fpw\u002F1.ts)"
            << R"(http:\u002F\u002Fh.tv\u002Flive\u002F***\u002F***\u002F1.ts)";
        QTest::newRow("JSON members") << R"({"username":"alice","password":"S3c\"r","auth":0,"name":"x"})"
                                      << R"({"username":"***","password":"***","auth":0,"name":"x"})";
        QTest::newRow("percent-encoded link in a query")
            << "http://proxy/?url=http%3A%2F%2Fh.tv%2Flive%2Falice%2FS3cretPw%2F1.ts&x=1"
            << "http://proxy/?url=http%3A%2F%2Fh.tv%2Flive%2F***%2F***%2F1.ts&x=1";
        QTest::newRow("percent-encoded query, lower-case hex")
            << "http://proxy/?next=%2fget.php%3fusername%3dalice%26password%3dS3cretPw%26type%3dm3u"
            << "http://proxy/?next=%2fget.php%3fusername%3d***%26password%3d***%26type%3dm3u";
        QTest::newRow("link encoded twice")
            << "go?u=http%253A%252F%252Fh.tv%252Fmovie%252Fbob%252Fpw%252F9.mkv"
            << "go?u=http%253A%252F%252Fh.tv%252Fmovie%252F***%252F***%252F9.mkv";
        QTest::newRow("stray escapes and percent signs") << R"(50% done \n 100%zz)"
                                                         << R"(50% done \n 100%zz)";
        QTest::newRow("get.php query keeps other parameters")
            << "http://h.tv/get.php?username=alice&password=s3cr3t&type=m3u_plus&output=ts"
            << "http://h.tv/get.php?username=***&password=***&type=m3u_plus&output=ts";
        QTest::newRow("token and api key") << "https://x.io/p?token=abc&api_key=k1&apikey=k2&key=k3"
                                           << "https://x.io/p?token=***&api_key=***&apikey=***&key=***";
        QTest::newRow("name must begin at a word boundary") << "https://x.io/p?monkey=banana"
                                                            << "https://x.io/p?monkey=banana";
        QTest::newRow("user info with password") << "rtsp://admin:hunter2@10.0.0.5:554/stream"
                                                 << "rtsp://***:***@10.0.0.5:554/stream";
        QTest::newRow("user info without password") << "http://alice@h.tv/x.m3u"
                                                    << "http://***@h.tv/x.m3u";
        QTest::newRow("port is not user info") << "http://h.tv:8080/x.m3u8"
                                               << "http://h.tv:8080/x.m3u8";
        QTest::newRow("inside a log line") << "open failed: http://h.tv/live/a/b/1.ts (code 5)"
                                           << "open failed: http://h.tv/live/***/***/1.ts (code 5)";
        QTest::newRow("no credentials") << "https://cdn.example.com/a/b/c.m3u8"
                                        << "https://cdn.example.com/a/b/c.m3u8";
    }
    void redact()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(redactStreamUrl(in), out);
    }

    void secrets_data()
    {
        QTest::addColumn<QStringList>("secrets");
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        const QStringList pw { QStringLiteral("S3cr@t/Pw") };
        QTest::newRow("anywhere in a line") << pw << "bad login S3cr@t/Pwd here"
                                            << "bad login ***d here";
        QTest::newRow("percent-encoded, either hex case") << pw << "a=S3cr%40t%2FPw b=S3cr%40t%2fPw"
                                                          << "a=*** b=***";
        QTest::newRow("JSON-escaped") << pw << R"({"x":"S3cr@t\/Pw","y":"S3cr\u0040t\u002fPw"})"
                                      << R"({"x":"***","y":"***"})";
        QTest::newRow("encoded twice") << pw << "u=S3cr%2540t%252FPw"
                                       << "u=***";
        QTest::newRow("space as plus and as %20")
            << QStringList { QStringLiteral("my pass") } << "password=my+pass&x=my%20pass&y=my pass"
            << "password=***&x=***&y=***";
        QTest::newRow("other case is another value") << pw << "s3cr@t/pw"
                                                     << "s3cr@t/pw";
        QTest::newRow("values overlapping")
            << QStringList { QStringLiteral("alice"), QStringLiteral("alice2024") } << "/alice2024/ and alice"
            << "/***/ and ***";
        QTest::newRow("short values only where they stand whole")
            << QStringList { QStringLiteral("u"), QStringLiteral("p") }
            << R"(http://h/u/p/1.ts p=p&q=u "p" 'u' //u:p@h apple up)"
            << R"(http://h/***/***/1.ts p=***&q=*** "***" '***' //***:***@h apple up)";
        QTest::newRow("short value at the very start or end of the text")
            << QStringList { QStringLiteral("42") } << "42 items /42"
            << "42 items /***";
        QTest::newRow("short percent-encoded value")
            << QStringList { QStringLiteral("@") } << "pass=%40&x=a@b"
            << "pass=***&x=a@b";
        QTest::newRow("blank values are ignored") << QStringList { QString(), QStringLiteral("  ") } << "a  b"
                                                  << "a  b";
        QTest::newRow("no values") << QStringList() << "S3cr@t/Pw"
                                   << "S3cr@t/Pw";
    }
    void secrets()
    {
        QFETCH(QStringList, secrets);
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(maskSecrets(in, secrets), out);
    }

    void excerpt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<QStringList>("secrets");
        QTest::addColumn<QString>("out");
        // The cut at 300 falls inside the password of the link on the second line.
        const QString pad = QString(274, QLatin1Char('x')) + QLatin1Char('\n');
        const QString link = QStringLiteral("http://h.tv/live/alice/S3cretPw/1.ts");
        QTest::newRow("cut inside a play path")
            << pad + link + QStringLiteral("\nmore") << 300 << QStringList()
            << pad + QStringLiteral("http://h.tv/live/***/***/");
        QTest::newRow("cut inside a link without a kind")
            << pad + QStringLiteral("http://h.tv/alice/S3cretPw/1001") << 300 << QStringList()
            << pad + QStringLiteral("http://h.tv/***/***/1001");
        QTest::newRow("cut inside a known value")
            << pad + QStringLiteral("login S3cretPw failed") << 284
            << QStringList { QStringLiteral("S3cretPw") } << pad + QStringLiteral("login ***");
        QTest::newRow("known value with a slash in a path")
            << QStringLiteral("http://h/live/alice/S3cr/Pw/1.ts") << 300
            << QStringList { QStringLiteral("S3cr/Pw") } << QStringLiteral("http://h/live/***/***/1.ts");
        QTest::newRow("shorter than the excerpt")
            << QStringLiteral("get.php?username=a&password=b") << 300 << QStringList()
            << QStringLiteral("get.php?username=***&password=***");
        QTest::newRow("empty") << QString() << 300 << QStringList() << QString();
    }
    void excerpt()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        QFETCH(QStringList, secrets);
        QFETCH(QString, out);
        QCOMPARE(redactedExcerpt(text, length, secrets), out);
    }

    void linkCredentials_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("get.php query, decoded")
            << "http://h.tv/get.php?username=alice&password=S3cr%40t%2FPw&type=m3u_plus"
            << QStringList { QStringLiteral("alice"), QStringLiteral("S3cr@t/Pw") };
        QTest::newRow("user info") << " http://bob:p%3Ass@h.tv/x.m3u "
                                   << QStringList { QStringLiteral("bob"), QStringLiteral("p:ss") };
        QTest::newRow("other names and cases")
            << "http://h.tv/x?PWD=a&token=b&type=c&p=&Key=d"
            << QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d") };
        QTest::newRow("none") << "http://h.tv/list.m3u" << QStringList();
        QTest::newRow("not a link") << "" << QStringList();
    }
    void linkCredentials()
    {
        QFETCH(QString, url);
        QFETCH(QStringList, values);
        QCOMPARE(vexo::linkCredentials(url), values);
    }

    // Both outputs mask the registered values; the debug log masks links too.
    void logMasksRegisteredSecrets()
    {
        const vexo::test::LogCapture log;
        addLogSecret(QStringLiteral("S3cretPw"));
        addLogSecret(QStringLiteral(" "));
        addLogSecretsOfLink(QStringLiteral("http://h/get.php?username=alice&password=pa%2Fss&type=m3u"));
        debugLog(QStringLiteral("[T] alice S3cretPw pa/ss pa%2Fss http://h/live/bob/pw/1.ts a b"));
        vexoStdout(QStringLiteral("[T] S3cretPw http://h/live/bob/pw/1.ts"));
        clearLogSecrets();
        debugLog(QStringLiteral("[T] alice"));
        QCOMPARE(log.lines(),
            QStringList({ QStringLiteral("[T] *** *** *** *** http://h/live/***/***/1.ts a b"),
                QStringLiteral("[T] *** http://h/live/bob/pw/1.ts"), QStringLiteral("[T] alice") }));
    }
    // Registering a value again keeps it among the newest when the oldest
    // values are let go.
    void logSecretsKeepTheNewest()
    {
        const vexo::test::LogCapture log;
        addLogSecret(QStringLiteral("oldest-value"));
        addLogSecret(QStringLiteral("active-value"));
        for (int i = 0; i < 40; ++i) {
            addLogSecret(QStringLiteral("value-%1").arg(i));
            addLogSecret(QStringLiteral("active-value"));
        }
        debugLog(QStringLiteral("oldest-value active-value value-39"));
        QCOMPARE(log.lines(), QStringList { QStringLiteral("oldest-value *** ***") });
    }

    void regOutput_data()
    {
        QTest::addColumn<QString>("stdout");
        QTest::addColumn<OptText>("id");
        QTest::newRow("upper-case guid is lower-cased")
            << "\r\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Cryptography\r\n"
               "    MachineGuid    REG_SZ    4C4C4544-0039-3010-8048-B4C04F4E3732\r\n\r\n"
            << OptText(QStringLiteral("4c4c4544-0039-3010-8048-b4c04f4e3732"));
        QTest::newRow("tab separated") << "MachineGuid\tREG_SZ\tabcdef01-2345-6789-abcd-ef0123456789"
                                       << OptText(QStringLiteral("abcdef01-2345-6789-abcd-ef0123456789"));
        QTest::newRow("value name in other case does not match")
            << "    machineguid    REG_SZ    4C4C4544-0039-3010-8048-B4C04F4E3732" << OptText();
        QTest::newRow("too short to match") << "    MachineGuid    REG_SZ    9774D56D682E549C" << OptText();
        QTest::newRow("error text")
            << "ERROR: The system was unable to find the specified registry key or value." << OptText();
        QTest::newRow("empty") << "" << OptText();
    }
    void regOutput()
    {
        QFETCH(QString, stdout);
        QFETCH(OptText, id);
        CannedRegOutput source(stdout);
        QCOMPARE(readHardwareId(source), id);
    }

    void sanitize_data()
    {
        QTest::addColumn<OptText>("raw");
        QTest::addColumn<OptText>("id");
        QTest::newRow("none") << OptText() << OptText();
        QTest::newRow("placeholder in upper case") << OptText("9774D56D682E549C") << OptText();
        QTest::newRow("placeholder padded") << OptText("  9774d56d682e549c \n") << OptText();
        QTest::newRow("short after trim") << OptText("  abc  ") << OptText();
        QTest::newRow("seven characters") << OptText("abcdefg") << OptText();
        QTest::newRow("eight characters") << OptText(" ABCDEFGH ") << OptText("abcdefgh");
        QTest::newRow("linux machine id")
            << OptText("0123456789ABCDEF0123456789abcdef") << OptText("0123456789abcdef0123456789abcdef");
    }
    void sanitize()
    {
        QFETCH(OptText, raw);
        QFETCH(OptText, id);
        QCOMPARE(sanitizeHardwareId(raw), id);
    }

    void systemHardwareId()
    {
        // On Linux the platform answers /etc/machine-id; absent in some containers.
        if (QSysInfo::machineUniqueId().isEmpty())
            QSKIP("this machine has no machine id");
        const OptText id = readHardwareId();
        QVERIFY(id);
        QCOMPARE(*id, QString::fromLatin1(QSysInfo::machineUniqueId()).toLower());
    }

    void motion_data()
    {
        QTest::addColumn<OptText>("stored");
        QTest::addColumn<MotionSetting>("setting");
        QTest::newRow("capitalised Still") << OptText("Still") << MotionSetting::Auto;
        QTest::newRow("still") << OptText("still") << MotionSetting::Still;
        QTest::newRow("full") << OptText("full") << MotionSetting::Full;
        QTest::newRow("auto") << OptText("auto") << MotionSetting::Auto;
        QTest::newRow("missing") << OptText() << MotionSetting::Auto;
        QTest::newRow("padded") << OptText(" full") << MotionSetting::Auto;
    }
    void motion()
    {
        QFETCH(OptText, stored);
        QFETCH(MotionSetting, setting);
        QCOMPARE(motionSettingFromStored(stored), setting);
    }

    void stageRebasesOnlyWhenLeavingAListStage()
    {
        ScriptedRss rss;
        MemoryMonitor m(rss.source());
        rss.values = { 500, 900 };
        QVERIFY(m.updatePeakRss());
        QVERIFY(m.updatePeakRss());
        QCOMPARE(m.peakRss(), 900);

        // "list loaded:" to another "list loaded:": no sample, no re-base.
        QVERIFY(m.setStage(QStringLiteral("list loaded: 10 items")));
        QVERIFY(m.setStage(QStringLiteral("list loaded: 12 items")));
        QCOMPARE(rss.next, std::size_t(2));
        QCOMPARE(m.peakRss(), 900);

        // Leaving it re-bases on the current size: the peak drops.
        rss.values.insert(rss.values.end(), { 300, 310 });
        QVERIFY(m.setStage(QStringLiteral("left the player")));
        QCOMPARE(m.stage(), QStringLiteral("left the player"));
        QCOMPARE(m.peakRss(), 310);

        // From "left the player" to anything: no re-base.
        QVERIFY(m.setStage(QStringLiteral("list loaded: 3 items")));
        QCOMPARE(rss.next, std::size_t(4));
        QCOMPARE(m.peakRss(), 310);
    }

    void failedSampleKeepsThePeak()
    {
        ScriptedRss rss;
        rss.values = { 700, std::nullopt };
        MemoryMonitor m(rss.source());
        QVERIFY(m.updatePeakRss());
        QString error;
        QVERIFY(!m.updatePeakRss(&error));
        QCOMPARE(error, QStringLiteral("read failed"));
        QCOMPARE(m.peakRss(), 700);
    }

    void realResidentSize()
    {
        MemoryMonitor m;
        QVERIFY(m.updatePeakRss());
        QVERIFY(m.peakRss() > 1024 * 1024);
    }

    void longDate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        const QDate fri(2026, 6, 5);
        QTest::newRow("en") << fri << "en"
                            << "Friday, 5 June 2026";
        QTest::newRow("ar") << fri << "ar" << QString::fromUtf8("الجمعة 5 يونيو 2026");
        QTest::newRow("no locale") << fri << "xx"
                                   << "Friday, 5 June 2026";
        QTest::newRow("empty code") << fri << ""
                                    << "Friday, 5 June 2026";
        QTest::newRow("en day 1") << QDate(2026, 1, 1) << "en"
                                  << "Thursday, 1 January 2026";
        QTest::newRow("ar sunday december")
            << QDate(2025, 12, 7) << "ar" << QString::fromUtf8("الأحد 7 ديسمبر 2025");
        QTest::newRow("fr") << fri << "fr"
                            << "vendredi 5 juin 2026";
        QTest::newRow("de") << fri << "de"
                            << "Freitag, 5. Juni 2026";
        QTest::newRow("tr") << fri << "tr" << QString::fromUtf8("5 Haziran 2026 Cuma");
        QTest::newRow("es day 1") << QDate(2026, 6, 1) << "es"
                                  << "lunes, 1 de junio de 2026";
    }
    void longDate()
    {
        QFETCH(QDate, date);
        QFETCH(QString, code);
        QFETCH(QString, text);
        QCOMPARE(formatLongDate(date, code), text);
    }

    void longDateOfAMoment()
    {
        const QDateTime lateFriday(QDate(2026, 6, 5), QTime(23, 59, 59));
        QCOMPARE(formatLongDate(lateFriday, QStringLiteral("en")), QStringLiteral("Friday, 5 June 2026"));
        QCOMPARE(formatLongDate(QDate(), QStringLiteral("en")), QString());
    }

    // Mapping a range ahead keeps what its pages hold: pages written before
    // (mapped already, as a reused heap block's are) and fresh ones (zeros)
    // in every mix, also past the chunks the mapped pages are asked about in.
    void prefaultKeepsWrittenPages_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("written"); // per page: 'x' written before, '.' fresh
        QTest::newRow("all fresh") << 64 << QString(64, u'.');
        QTest::newRow("all written") << 64 << QString(64, u'x');
        QTest::newRow("written head") << 64 << QString(16, u'x') + QString(48, u'.');
        QTest::newRow("written tail") << 64 << QString(48, u'.') + QString(16, u'x');
        QTest::newRow("alternating") << 64 << QStringLiteral("x.").repeated(32);
        QTest::newRow("runs across chunks")
            << 9000 << QString(4000, u'.') + QString(200, u'x') + QString(4800, u'.');
    }
    void prefaultKeepsWrittenPages()
    {
#ifndef __linux__
        QSKIP("pages are mapped ahead on Linux only");
#else
        QFETCH(int, pages);
        QFETCH(QString, written);
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t bytes = size_t(pages) * page;
        void* mem = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        QVERIFY(mem != MAP_FAILED);
        auto* data = static_cast<unsigned char*>(mem);
        for (int p = 0; p < pages; ++p)
            if (written[p] == u'x')
                std::memset(data + size_t(p) * page, 0x40 + p % 64, page);
        QVERIFY(prefaultMemory(data, bytes));
        for (int p = 0; p < pages; ++p) {
            const unsigned char want = written[p] == u'x' ? (0x40 + p % 64) : 0;
            const unsigned char* at = data + size_t(p) * page;
            QVERIFY2(at[0] == want && at[page / 2] == want && at[page - 1] == want,
                qPrintable(QString::number(p)));
        }
        munmap(mem, bytes);
#endif
    }
    // Mapping in the background while the caller fills the same range from
    // its start: every page ends up there, holding what the caller wrote
    // (the mapping never zeroes a page the caller got to first), and the
    // ranges asked for one after another are all done once the last one's
    // ticket is waited for.
    void prefaultInBackgroundKeepsWrites()
    {
#ifndef __linux__
        QSKIP("pages are mapped ahead on Linux only");
#else
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        constexpr int kRanges = 3;
        const size_t bytes = kBackgroundPrefaultMinBytes * 3 + 5 * page;
        unsigned char* ranges[kRanges];
        std::uint64_t tickets[kRanges];
        for (int r = 0; r < kRanges; ++r) {
            void* mem = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            QVERIFY(mem != MAP_FAILED);
            ranges[r] = static_cast<unsigned char*>(mem);
            tickets[r] = prefaultInBackground(mem, bytes);
        }
        QVERIFY(tickets[0] != 0 && tickets[0] < tickets[1] && tickets[1] < tickets[2]);
        for (int r = 0; r < kRanges; ++r)
            for (size_t at = 0; at < bytes; at += page)
                ranges[r][at] = static_cast<unsigned char>(1 + (at / page + size_t(r)) % 251);
        waitForPrefault(tickets[kRanges - 1]);
        std::vector<unsigned char> there(bytes / page);
        for (int r = 0; r < kRanges; ++r) {
            QCOMPARE(mincore(ranges[r], bytes, there.data()), 0);
            for (size_t p = 0; p < bytes / page; ++p) {
                QVERIFY2(
                    there[p] & 1, qPrintable(QStringLiteral("range %1 page %2 not mapped").arg(r).arg(p)));
                QCOMPARE(ranges[r][p * page], static_cast<unsigned char>(1 + (p + size_t(r)) % 251));
            }
            munmap(ranges[r], bytes);
        }
        // A small range is mapped at once: nothing to wait for.
        std::vector<unsigned char> small(kBackgroundPrefaultMinBytes / 2);
        QCOMPARE(prefaultInBackground(small.data(), small.size()), std::uint64_t(0));
        waitForPrefault(0);
#endif
    }
    // A structure let go of through inBackgroundRelease is deleted by a
    // worker, once, and not on the thread that let it go.
    void bigStructuresAreFreedInAWorker()
    {
        struct Probe {
            std::shared_ptr<std::atomic<int>> deletes;
            std::shared_ptr<std::atomic<QThread*>> thread;
            ~Probe()
            {
                thread->store(QThread::currentThread());
                ++*deletes;
            }
        };
        auto deletes = std::make_shared<std::atomic<int>>(0);
        auto thread = std::make_shared<std::atomic<QThread*>>(nullptr);
        std::shared_ptr<const Probe> held = inBackgroundRelease(new Probe { deletes, thread });
        std::shared_ptr<const Probe> second = held;
        held.reset();
        QCOMPARE(deletes->load(), 0); // still held
        second.reset();
        QTRY_COMPARE(deletes->load(), 1);
        QVERIFY(thread->load() != nullptr);
        QVERIFY(thread->load() != QThread::currentThread());
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(deletes->load(), 1);
    }
    void dateFormattingInitialises()
    {
        QCOMPARE(initDateFormatting(), OptText());
    }
};

QTEST_GUILESS_MAIN(BaseServicesTest)
#include "tst_base_services.moc"
