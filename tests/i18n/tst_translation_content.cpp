// Content of the compiled translation tables: every language other than
// English really is translated. A text that is still the English one counts as
// untranslated unless it is language-neutral (a code, a product name, only
// placeholders and figures) or listed below as a word the language spells the
// same way as English.
#include "core/i18n/translation_tables.h"

#include <QRegularExpression>
#include <QtTest>
#include <algorithm>
#include <string_view>

using vexo::i18n::LanguageEntry;
using vexo::i18n::TranslationTable;

namespace {

// A text that may deliberately stay as it is in English.
struct SameAsEnglish {
    std::string_view language; // "*": every language
    std::string_view key;
};

constexpr SameAsEnglish kSameAsEnglish[] = {
    // Language-neutral in every language: the button word "OK", the product
    // name "Xtream Codes", the acronym "PIN" and the bare "M3U URL" field label.
    { "*", "common.ok" },
    { "*", "pl.xtream" },
    { "*", "in.xtreamTitle" },
    { "*", "dev.pin" },
    { "*", "in.m3uUrl" },

    // German: "Playlist", "Code", "Cyan", "Name", "Version" and "Website" are
    // the German words.
    { "de", "nav.playlists" },
    { "de", "settings.playlists" },
    { "de", "add.playlistSection" },
    { "de", "dlg.code" },
    { "de", "sub.cyan" },
    { "de", "in.name" },
    { "de", "sub.version" },
    { "de", "splash.website" },
    { "de", "dev.siteLink" },

    // French: "Sports", "Playlist(s)", "Notifications", "Messages", "Code",
    // "Cyan" and "Version" are the French words.
    { "fr", "nav.sports" },
    { "fr", "sec.sports" },
    { "fr", "nav.playlists" },
    { "fr", "settings.playlists" },
    { "fr", "add.playlistSection" },
    { "fr", "pl.count" },
    { "fr", "topbar.notifications" },
    { "fr", "topbar.messages" },
    { "fr", "dlg.code" },
    { "fr", "sub.cyan" },
    { "fr", "sub.version" },

    // Spanish: "Series", "No" and "Error" are the Spanish words.
    { "es", "nav.series" },
    { "es", "sec.series" },
    { "es", "sub.syncNo" },
    { "es", "input.error" },

    // Italian: "Account", "Playlist", "Password", "No" and "Zoom" are the
    // Italian words.
    { "it", "topbar.account" },
    { "it", "settings.account" },
    { "it", "add.accountSection" },
    { "it", "add.playlistSection" },
    { "it", "in.password" },
    { "it", "sub.syncNo" },
    { "it", "player.picZoom110" },
    { "it", "player.picZoom125" },

    // Portuguese: "Zoom" is the Portuguese word.
    { "pt", "player.picZoom110" },
    { "pt", "player.picZoom125" },

    // Words these languages write as English does: Catalan "Categories", Galician
    // and Latin "Series", Latvian "Sports", Luxembourgish "All", the common loans
    // "Playlist", "Code", "Cyan", "Account", "Password" and "Dashboard" in Dutch,
    // Maltese, Romanian, Czech, Slovak, the Scandinavian languages and Filipino.
    { "ca", "common.categories" },
    { "gl", "nav.series" },
    { "la", "nav.series" },
    { "lb", "common.all" },
    { "lv", "nav.sports" },
    { "mt", "nav.playlists" },
    { "mt", "settings.playlists" },
    { "nl", "common.items" },
    { "nl", "nav.dashboard" },
    { "nl", "nav.series" },
    { "nl", "settings.account" },
    { "nl", "topbar.account" },
    { "tl", "nav.dashboard" },
    { "tl", "nav.live" },
    { "tl", "settings.account" },
    { "tl", "topbar.account" },
    { "ca", "hide.catCount" },
    { "cs", "add.playlistSection" },
    { "da", "sub.cyan" },
    { "gl", "sec.series" },
    { "la", "sec.series" },
    { "lb", "add.playlistSection" },
    { "lb", "dlg.code" },
    { "lb", "sub.cyan" },
    { "lv", "sec.sports" },
    { "mt", "add.playlistSection" },
    { "mt", "in.password" },
    { "nl", "add.accountSection" },
    { "nl", "dlg.code" },
    { "nl", "hide.catItems" },
    { "nl", "sec.series" },
    { "no", "sub.cyan" },
    { "ro", "add.playlistSection" },
    { "ro", "sub.cyan" },
    { "sk", "add.playlistSection" },
    { "sv", "sub.cyan" },
    { "tl", "add.accountSection" },
    { "tl", "add.playlistSection" },
    { "tl", "dlg.code" },
    { "tl", "in.password" },
    { "tl", "in.username" },
    { "tl", "sec.liveTv" },
    { "tl", "sub.cyan" },
};

QString str(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

bool listedAsSame(std::string_view language, std::string_view key)
{
    for (const auto& e : kSameAsEnglish) {
        if ((e.language == "*" || e.language == language) && e.key == key)
            return true;
    }
    return false;
}

// True when the text has no word to translate: once its "{name}" placeholders
// are taken out, no letter is left (figures, signs and punctuation only).
bool hasNoWords(const QString& text)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{[A-Za-z]+\\}"));
    QString rest = text;
    rest.remove(placeholder);
    return std::none_of(rest.cbegin(), rest.cend(), [](QChar c) { return c.isLetter(); });
}

const LanguageEntry* languageOf(const TranslationTable& table, std::string_view code)
{
    for (const auto& l : table.languages()) {
        if (l.code == code)
            return &l;
    }
    return nullptr;
}

} // namespace

class TranslationContentTest : public QObject {
    Q_OBJECT

private slots:
    // One row per table and language other than English: whatever languages
    // the tables hold are all checked.
    void noTextIsLeftInEnglish_data()
    {
        QTest::addColumn<int>("table");
        QTest::addColumn<QString>("language");
        const auto tables = vexo::i18n::allTables();
        for (int t = 0; t < int(tables.size()); ++t) {
            for (const auto& l : tables[t]->languages()) {
                if (l.code == "en")
                    continue;
                const QByteArray row = QByteArray(tables[t]->name.data(), qsizetype(tables[t]->name.size()))
                    + '/' + QByteArray(l.code.data(), qsizetype(l.code.size()));
                QTest::newRow(row.constData()) << t << str(l.code);
            }
        }
    }
    void noTextIsLeftInEnglish()
    {
        QFETCH(int, table);
        QFETCH(QString, language);
        const TranslationTable& t = *vexo::i18n::allTables()[table];
        const QByteArray code = language.toLatin1();
        const LanguageEntry* lang = languageOf(t, std::string_view(code.constData(), code.size()));
        QVERIFY(lang);

        QStringList untranslated;
        for (const auto& e : lang->entries()) {
            const std::string_view* english = t.text(u"en", str(e.key));
            if (!english || e.text != *english)
                continue;
            if (hasNoWords(str(e.text)) || listedAsSame(lang->code, e.key))
                continue;
            untranslated << QStringLiteral("{\"%1\", \"%2\"}  // %3").arg(language, str(e.key), str(e.text));
        }
        QVERIFY2(untranslated.isEmpty(),
            qPrintable(
                QStringLiteral("%1 of %2 still the English text:\n").arg(untranslated.size()).arg(language)
                + untranslated.join(u'\n')));
    }

    // A listed word that the language no longer spells like English is dropped
    // from the list, so that the list cannot hide a later untranslated text.
    void listedExceptionsAreStillNeeded()
    {
        QStringList stale;
        for (const auto& e : kSameAsEnglish) {
            if (e.language == "*")
                continue;
            bool stillSame = false;
            for (const auto* t : vexo::i18n::allTables()) {
                const LanguageEntry* lang = languageOf(*t, e.language);
                if (!lang)
                    continue;
                const std::string_view* text = t->text(str(e.language), str(e.key));
                const std::string_view* english = t->text(u"en", str(e.key));
                if (text && english && *text == *english)
                    stillSame = true;
            }
            if (!stillSame)
                stale << str(e.language) + u'/' + str(e.key);
        }
        QVERIFY2(
            stale.isEmpty(), qPrintable(QStringLiteral("no longer the English text: ") + stale.join(u' ')));
    }

    void languageNeutralTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("neutral");
        QTest::newRow("placeholders only") << "{c} • {n}" << true;
        QTest::newRow("figures and signs") << "{n}/{max} — 110%" << true;
        QTest::newRow("a word beside a placeholder") << "{n} items" << false;
    }
    void languageNeutralTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, neutral);
        QCOMPARE(hasNoWords(text), neutral);
    }
};

QTEST_APPLESS_MAIN(TranslationContentTest)
#include "tst_translation_content.moc"
