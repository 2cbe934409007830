// Lookup with its fallbacks, placeholder filling, language detection and the
// life of the current language (stored choice, store-then-publish, resume).
#include "core/i18n/app_language.h"
#include "core/i18n/error_text.h"
#include "core/i18n/language_detection.h"
#include "core/i18n/language_names.h"
#include "core/i18n/translations.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QtTest>
#include <stdexcept>

using namespace vexo;

namespace {

// Holds a pending preference write until the test releases it.
class WriteGate : public QObject {
    Q_OBJECT
signals:
    void released();
};

// A preferences store in memory that records what was written and can hold
// or fail writes.
struct FakeStore {
    std::optional<QString> value;
    QStringList writes;
    bool failWrites = false;
    WriteGate* gate = nullptr;

    LanguageStorage hooks()
    {
        return { [this] { return value; },
            [this](const QString& code) -> QCoro::Task<void> {
                writes << code;
                if (failWrites)
                    throw std::runtime_error("StorageService not initialized. Call init() first.");
                if (gate)
                    co_await qCoro(gate, &WriteGate::released);
                value = code;
            } };
    }
};

struct FakeLocales {
    SystemLocales locales;
    SystemLocaleProvider provider()
    {
        return [this] { return locales; };
    }
};

} // namespace

class TranslationsTest : public QObject {
    Q_OBJECT

private slots:
    void lookup_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("updating in fr falls back to English")
            << "fr"
            << "common.updating" << QStringLiteral("Updating channels…");
        QTest::newRow("updating in ar is Arabic")
            << "ar"
            << "common.updating" << QStringLiteral("جارٍ تحديث القنوات…");
        QTest::newRow("feature key in nl is English")
            << "nl"
            << "player.failed"
            << "Failed to play. The channel may be offline or the format is not supported.";
        QTest::newRow("unknown code shows English") << "xx"
                                                    << "lang.title"
                                                    << "Language";
        QTest::newRow("unknown key shows itself") << "de"
                                                  << "nav.notAKey"
                                                  << "nav.notAKey";
        QTest::newRow("placeholders stay in tr") << "en"
                                                 << "lang.count"
                                                 << "{n} languages";
        QTest::newRow("German product word") << "de"
                                             << "common.user"
                                             << "VEXO-BENUTZER";
        QTest::newRow("English product word") << "en"
                                              << "common.user"
                                              << "VEXO USER";
        QTest::newRow("browse key") << "en"
                                    << "fmt.catItems" << QStringLiteral("{c} categories • {n} items");
    }
    void lookup()
    {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(trIn(language, key), expected);
    }

    void germanFailureIsTranslated()
    {
        const QString de = trIn(u"de", u"player.failed");
        QVERIFY(!de.isEmpty());
        QVERIFY(de != trIn(u"en", u"player.failed"));
    }

    void trArgsFills_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("args"); // name, value, name, value, ...
        QTest::addColumn<QString>("expected");
        QTest::newRow("two arguments") << "fmt.catItems" << QStringList { "c", "3", "n", "120" }
                                       << QStringLiteral("3 categories • 120 items");
        QTest::newRow("missing argument keeps its placeholder")
            << "fmt.catItems" << QStringList { "c", "3" } << QStringLiteral("3 categories • {n} items");
        QTest::newRow("unused argument changes nothing")
            << "lang.title" << QStringList { "n", "5" } << "Language";
        QTest::newRow("later argument replaces inside an earlier value")
            << "fmt.catItems" << QStringList { "c", "{n}", "n", "5" }
            << QStringLiteral("5 categories • 5 items");
        QTest::newRow("earlier argument does not see a later value")
            << "fmt.catItems" << QStringList { "n", "{c}", "c", "7" }
            << QStringLiteral("7 categories • 7 items");
        QTest::newRow("every occurrence")
            << "player.retrying" << QStringList { "n", "2", "max", "3" } << QStringLiteral("Retrying 2/3…");
        QTest::newRow("unknown key") << "x.y" << QStringList { "n", "1" } << "x.y";
    }
    void trArgsFills()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        TrArgs list;
        for (int i = 0; i + 1 < args.size(); i += 2)
            list.emplace_back(args[i], args[i + 1]);
        QCOMPARE(trArgsIn(u"en", key, list), expected);
    }

    void fillReplacesRepeatedPlaceholders()
    {
        QCOMPARE(
            fillPlaceholders(QStringLiteral("{n} and {n}"), { { "n", "x" } }), QStringLiteral("x and x"));
    }

    void supportedAndRtl()
    {
        QVERIFY(isSupportedLanguage(u"la"));
        QVERIFY(isSupportedLanguage(u"no"));
        QVERIFY(!isSupportedLanguage(u"he"));
        QVERIFY(!isSupportedLanguage(u"nb"));
        QVERIFY(!isSupportedLanguage(u""));
        for (const char* c : { "ar", "fa", "ur", "ps", "he", "ku" })
            QVERIFY2(isRtlLanguage(QString::fromLatin1(c)), c);
        for (const char* c : { "en", "tr", "ha", "yi" })
            QVERIFY2(!isRtlLanguage(QString::fromLatin1(c)), c);
    }

    void canonicalSubtag_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("region ignored") << "pt-BR"
                                        << "pt";
        QTest::newRow("posix form") << "nb_NO.UTF-8"
                                    << "nb";
        QTest::newRow("modifier") << "sr@latin"
                                  << "sr";
        QTest::newRow("no stays no") << "no-NO"
                                     << "no";
        QTest::newRow("tl stays tl") << "tl-PH"
                                     << "tl";
        QTest::newRow("upper case") << "DE-de"
                                    << "de";
        QTest::newRow("in") << "in-ID"
                            << "id";
        QTest::newRow("iw") << "iw-IL"
                            << "he";
        QTest::newRow("ji") << "ji"
                            << "yi";
        QTest::newRow("jw") << "jw"
                            << "jv";
        QTest::newRow("mo") << "mo-MD"
                            << "ro";
        QTest::newRow("three letters") << "drw"
                                       << "prs";
        QTest::newRow("tnf") << "tnf-AF"
                             << "prs";
        QTest::newRow("C locale") << "C.UTF-8"
                                  << "";
        QTest::newRow("POSIX") << "POSIX"
                               << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("one letter") << "x-private"
                                    << "";
        QTest::newRow("digits") << "12"
                                << "";
    }
    void canonicalSubtag()
    {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QCOMPARE(canonicalLanguageSubtag(locale), expected);
    }

    void detect_data()
    {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bokmal is in no table") << QStringList { "nb-NO", "en-US" } << "nb_NO"
                                               << "en";
        QTest::newRow("no kept") << QStringList { "no-NO" } << ""
                                 << "no";
        QTest::newRow("old indonesian") << QStringList { "in-ID" } << ""
                                        << "id";
        QTest::newRow("hebrew skipped") << QStringList { "iw-IL", "fr-FR" } << ""
                                        << "fr";
        QTest::newRow("hebrew alone") << QStringList { "iw-IL" } << ""
                                      << "en";
        QTest::newRow("first match wins") << QStringList { "tr-TR", "de-DE" } << ""
                                          << "tr";
        QTest::newRow("nothing matches") << QStringList { "xx", "yy-ZZ" } << ""
                                         << "en";
        QTest::newRow("primary used") << QStringList { "xx" } << "ku_IQ"
                                      << "ku";
        QTest::newRow("primary unsupported") << QStringList {} << "he_IL"
                                             << "en";
        QTest::newRow("empty") << QStringList {} << ""
                               << "en";
        QTest::newRow("filipino") << QStringList { "tl" } << ""
                                  << "tl";
    }
    void detect()
    {
        QFETCH(QStringList, preferred);
        QFETCH(QString, primary);
        QFETCH(QString, expected);
        QCOMPARE(detectSystemLanguage(preferred, primary), expected);
    }

    void initialLanguage()
    {
        FakeStore store;
        FakeLocales locales { { { "de-DE" }, "de_DE" } };
        {
            AppLanguage lang(store.hooks(), locales.provider());
            QCOMPARE(lang.code(), QStringLiteral("de"));
        }
        store.value = QString(); // an empty stored value counts as none
        {
            AppLanguage lang(store.hooks(), locales.provider());
            QCOMPARE(lang.code(), QStringLiteral("de"));
        }
        store.value = QStringLiteral("xx"); // a stored value wins even when unsupported
        AppLanguage lang(store.hooks(), locales.provider());
        QCOMPARE(lang.code(), QStringLiteral("xx"));
        QCOMPARE(lang.text(lang.code(), "lang.title"), QStringLiteral("Language"));
    }

    void setLanguageStoresThenPublishes()
    {
        WriteGate gate;
        FakeStore store;
        store.gate = &gate;
        FakeLocales locales { { { "en-GB" }, "en_GB" } };
        AppLanguage lang(store.hooks(), locales.provider());
        QSignalSpy changed(&lang, &AppLanguage::codeChanged);

        auto task = lang.setLanguage(QStringLiteral("ar"));
        QCOMPARE(store.writes, QStringList { "ar" });
        QCOMPARE(lang.code(), QStringLiteral("en")); // not before the write completed
        QCOMPARE(changed.count(), 0);
        emit gate.released();
        QCoro::waitFor(task);
        QCOMPARE(lang.code(), QStringLiteral("ar"));
        QVERIFY(lang.isRtl());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(store.value, std::optional<QString>("ar"));

        // Choosing the current language again writes but does not notify.
        store.gate = nullptr;
        QCoro::waitFor(lang.setLanguage(QStringLiteral("ar")));
        QCOMPARE(changed.count(), 1);
    }

    void failedWriteKeepsTheLanguage()
    {
        FakeStore store;
        store.failWrites = true;
        FakeLocales locales { { { "fr" }, "" } };
        AppLanguage lang(store.hooks(), locales.provider());
        QSignalSpy failed(&lang, &AppLanguage::languageChangeFailed);
        // QCoro::waitFor does not carry exceptions out, so catch inside.
        bool threw = false;
        auto attempt = [&]() -> QCoro::Task<void> {
            try {
                co_await lang.setLanguage(QStringLiteral("de"));
            } catch (const std::runtime_error&) {
                threw = true;
            }
        };
        QCoro::waitFor(attempt());
        QVERIFY(threw);
        QCOMPARE(lang.code(), QStringLiteral("fr"));

        lang.chooseLanguage(QStringLiteral("de"));
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(lang.code(), QStringLiteral("fr"));
    }

    void chooseLanguageReportsSuccess()
    {
        FakeStore store;
        FakeLocales locales { { { "fr" }, "" } };
        AppLanguage lang(store.hooks(), locales.provider());
        QSignalSpy chosen(&lang, &AppLanguage::languageChosen);
        lang.chooseLanguage(QStringLiteral("nl"));
        QTRY_COMPARE(chosen.count(), 1);
        QCOMPARE(lang.code(), QStringLiteral("nl"));
    }

    void resyncFollowsTheSystemOnlyWithoutAChoice()
    {
        FakeStore store;
        FakeLocales locales { { { "de-DE" }, "de_DE" } };
        AppLanguage lang(store.hooks(), locales.provider());
        QSignalSpy changed(&lang, &AppLanguage::codeChanged);
        QCOMPARE(lang.code(), QStringLiteral("de"));

        lang.resyncLanguage(); // nothing changed
        QCOMPARE(changed.count(), 0);

        locales.locales = { { "tr-TR" }, "tr_TR" };
        lang.resyncLanguage();
        QCOMPARE(lang.code(), QStringLiteral("tr"));
        QCOMPARE(changed.count(), 1);

        // Once a language is stored, the system no longer decides.
        QCoro::waitFor(lang.setLanguage(QStringLiteral("it")));
        locales.locales = { { "fr-FR" }, "fr_FR" };
        lang.resyncLanguage();
        QCOMPARE(lang.code(), QStringLiteral("it"));
        QCOMPARE(store.writes, QStringList { "it" });
    }

    void installedInstanceDrivesTr()
    {
        FakeStore store;
        store.value = QStringLiteral("ar");
        FakeLocales locales;
        AppLanguage lang(store.hooks(), locales.provider());
        AppLanguage::install(&lang);
        QCOMPARE(currentLanguageCode(), QStringLiteral("ar"));
        QCOMPARE(vexo::tr(u"common.updating"), QStringLiteral("جارٍ تحديث القنوات…"));
        QCOMPARE(vexo::trArgs(u"lang.count", { { "n", "88" } }), QStringLiteral("اللغات: 88"));
        AppLanguage::install(nullptr);
    }

    // What a screen shows for a failure message: keys translated in the
    // current language, a key's argument filling {code}, plain texts as they
    // are, and links in either with their credentials masked.
    void errorTextsAsShown_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("key") << "en"
                             << "err.timeout"
                             << "The server did not respond in time. It may be down or too slow.";
        QTest::newRow("expired with date") << "en"
                                           << "err.subExpired:2026-01-31"
                                           << "Your subscription expired on 2026-01-31. The link no longer "
                                              "works — renew it with your provider or "
                                              "add a different one.";
        QTest::newRow("expired, no date") << "en"
                                          << "err.subExpired:"
                                          << "Your subscription expired on . The link no longer works — "
                                             "renew it with your provider or add a "
                                             "different one.";
        QTest::newRow("argument with a colon")
            << "en"
            << "err.subInactive:Banned: 1"
            << "Your subscription is not active (status: Banned: 1). Contact your provider.";
        QTest::newRow("argument with a link")
            << "en"
            << "err.subInactive:http://joe:pw@host/get.php?username=joe&password=pw"
            << "Your subscription is not active (status: "
               "http://***:***@host/get.php?username=***&password=***). Contact your provider.";
        QTest::newRow("key in Arabic")
            << "ar"
            << "err.http:404"
            << "رفض الخادم الطلب (HTTP 404). قد يكون الرابط خاطئًا أو منتهي الصلاحية.";
        QTest::newRow("unknown key of the family") << "en"
                                                   << "err.nothing"
                                                   << "err.nothing";
        QTest::newRow("player key") << "en"
                                    << "player.noUrl"
                                    << "This channel has no playable stream link.";
        QTest::newRow("player key in Arabic") << "ar"
                                              << "player.noUrl"
                                              << "لا تملك هذه القناة رابط بث قابلًا للتشغيل.";
        QTest::newRow("plain text") << "en"
                                    << "Server returned HTTP 500. Please check the URL."
                                    << "Server returned HTTP 500. Please check the URL.";
        QTest::newRow("plain text in Arabic") << "ar"
                                              << "Server returned HTTP 500. Please check the URL."
                                              << "Server returned HTTP 500. Please check the URL.";
        QTest::newRow("plain text with a colon") << "en"
                                                 << "Response starts with: err.x"
                                                 << "Response starts with: err.x";
        QTest::newRow("plain text with a link")
            << "en"
            << "loading failed | Failed to open http://host/live/joe/pw/1.ts."
            << "loading failed | Failed to open http://host/live/***/***/1.ts.";
        QTest::newRow("not the family") << "en"
                                        << "error.timeout"
                                        << "error.timeout";
        QTest::newRow("unknown key of another family") << "en"
                                                       << "player.engineMissing"
                                                       << "player.engineMissing";
        QTest::newRow("empty") << "en"
                               << ""
                               << "";
    }
    void errorTextsAsShown()
    {
        QFETCH(QString, language);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        FakeStore store;
        store.value = language;
        FakeLocales locales;
        AppLanguage lang(store.hooks(), locales.provider());
        AppLanguage::install(&lang);
        const QString text = translateErrorText(message);
        AppLanguage::install(nullptr);
        QCOMPARE(text, shown);
    }

    void names_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("flag");
        QTest::newRow("arabic") << "ar" << QStringLiteral("العربية") << "sy";
        QTest::newRow("upper case code") << "PT-BR" << QStringLiteral("Português (BR)") << "br";
        QTest::newRow("serbian latin name") << "sr"
                                            << "Srpski"
                                            << "rs";
        QTest::newRow("hebrew has a name") << "he" << QStringLiteral("עברית") << "il";
        QTest::newRow("welsh flag is british") << "cy"
                                               << "CY"
                                               << "gb";
        QTest::newRow("kurdish flag") << "ku" << QStringLiteral("Kurdî") << "iq";
        QTest::newRow("neither") << "eo"
                                 << "EO"
                                 << "";
        QTest::newRow("lao flag") << "lo"
                                  << "LO"
                                  << "la";
    }
    void names()
    {
        QFETCH(QString, code);
        QFETCH(QString, display);
        QFETCH(QString, flag);
        QCOMPARE(languageDisplayName(code), display);
        QCOMPARE(languageFlagCode(code).value_or(QString()), flag);
    }

    void nameTableSizes()
    {
        QCOMPARE(fullyTranslatedLanguages().size(), 9);
        QVERIFY(!nativeLanguageName(u"la"));
        QCOMPARE(flagImagePath(u"GB"), QStringLiteral("assets/flags/gb.png"));
    }
};

QTEST_GUILESS_MAIN(TranslationsTest)
#include "tst_translations.moc"
