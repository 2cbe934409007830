#include "core/base/hardware_id.h"
#include "core/base/long_date.h"
#include "core/base/memory_monitor.h"
#include "core/base/motion_setting.h"
#include "core/base/redact.h"
#include "platform/hardware_id_source.h"

#include <QtTest>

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
        QTest::newRow("path ends after the second part") << "http://h.tv/live/alice/s3cr3t"
                                                         << "http://h.tv/live/alice/s3cr3t";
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

    void dateFormattingInitialises() { QCOMPARE(initDateFormatting(), OptText()); }
};

QTEST_GUILESS_MAIN(BaseServicesTest)
#include "tst_base_services.moc"
