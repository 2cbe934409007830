// Structure of the compiled translation tables: which languages each table
// holds, which keys each language has, and that every translation keeps the
// placeholders of its English text. The translated content is filled in the
// data files over time; these rules hold for every state of it.
#include "core/i18n/language_names.h"
#include "core/i18n/language_options.h"
#include "core/i18n/translation_tables.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using namespace vexo;
using vexo::i18n::TranslationTable;

namespace {

QString str(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QSet<QString> keysOf(const TranslationTable& table, QStringView code)
{
    QSet<QString> keys;
    if (const auto* lang = table.language(code)) {
        for (const auto& e : lang->entries())
            keys.insert(str(e.key));
    }
    return keys;
}

QStringList codesOf(const TranslationTable& table)
{
    QStringList codes;
    for (const auto& l : table.languages())
        codes << str(l.code);
    return codes;
}

QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// The names of the "{name}" placeholders of a text.
QSet<QString> placeholders(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("\\{([A-Za-z]+)\\}"));
    QSet<QString> found;
    for (auto it = re.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured(1));
    return found;
}

const TranslationTable* tableNamed(const QString& name)
{
    for (const auto* t : i18n::allTables()) {
        if (str(t->name) == name)
            return t;
    }
    return nullptr;
}

} // namespace

class TranslationTablesTest : public QObject {
    Q_OBJECT

private slots:
    void tablesHoldTheirLanguages_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("languages");
        QStringList options;
        for (const auto& o : languageOptions())
            options << o.code.toString();
        QTest::newRow("core") << "coreTranslations" << options;
        QTest::newRow("browse") << "browseTranslations" << options;
        QTest::newRow("feature") << "featureTranslations" << fullyTranslatedLanguages();
    }
    void tablesHoldTheirLanguages()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, languages);
        const TranslationTable* t = tableNamed(table);
        QVERIFY(t);
        QCOMPARE(sorted(codesOf(*t)), sorted(languages));
    }

    void everyLanguageHasTheKeysOfItsTable_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("englishKeys");
        // The key lists of the three tables, each with the keys later added
        // to its families ("pl.addPlaylist", "dev.tooManyTries", "err.tooLarge";
        // the account panel's "acct.inactive").
        QTest::newRow("core") << "coreTranslations" << 59;
        QTest::newRow("browse") << "browseTranslations" << 79;
        QTest::newRow("feature") << "featureTranslations" << 274;
    }
    void everyLanguageHasTheKeysOfItsTable()
    {
        QFETCH(QString, table);
        QFETCH(int, englishKeys);
        const TranslationTable* t = tableNamed(table);
        QVERIFY(t);
        const QSet<QString> english = keysOf(*t, u"en");
        QCOMPARE(english.size(), englishKeys);
        for (const auto& l : t->languages()) {
            const QString code = str(l.code);
            QSet<QString> expected = english;
            // Only English and Arabic carry the top bar's updating text.
            if (table == u"coreTranslations" && code != u"en" && code != u"ar")
                expected.remove(QStringLiteral("common.updating"));
            const QSet<QString> actual = keysOf(*t, code);
            QVERIFY2(actual == expected,
                qPrintable(QStringLiteral("%1/%2: missing %3, extra %4")
                               .arg(table, code, QStringList((expected - actual).values()).join(u' '),
                                   QStringList((actual - expected).values()).join(u' '))));
        }
    }

    void noKeyIsInTwoTables()
    {
        QHash<QString, QString> owner;
        for (const auto* t : i18n::allTables()) {
            for (const QString& key : keysOf(*t, u"en")) {
                QVERIFY2(!owner.contains(key),
                    qPrintable(key + QStringLiteral(" is in ") + owner.value(key) + QStringLiteral(" and ")
                        + str(t->name)));
                owner.insert(key, str(t->name));
            }
        }
        QCOMPARE(owner.size(), 59 + 79 + 274);
    }

    void translationsKeepTheEnglishPlaceholders()
    {
        for (const auto* t : i18n::allTables()) {
            const auto* en = t->language(u"en");
            QVERIFY(en);
            for (const auto& l : t->languages()) {
                for (const auto& e : l.entries()) {
                    const QString key = str(e.key);
                    const std::string_view* english = t->text(u"en", key);
                    QVERIFY2(english, qPrintable(key));
                    QVERIFY2(!e.text.empty(), qPrintable(str(l.code) + u'/' + key));
                    QVERIFY2(placeholders(str(e.text)) == placeholders(str(*english)),
                        qPrintable(str(l.code) + u'/' + key + QStringLiteral(": ") + str(e.text)));
                }
            }
        }
    }

    void keysHaveFamilyAndName()
    {
        static const QRegularExpression form(QStringLiteral("^[a-z][A-Za-z]*\\.[a-z][A-Za-z0-9]*$"));
        for (const auto* t : i18n::allTables()) {
            for (const QString& key : keysOf(*t, u"en"))
                QVERIFY2(form.match(key).hasMatch(), qPrintable(key));
        }
    }

    void tablesAreSortedForLookup()
    {
        for (const auto* t : i18n::allTables()) {
            const auto langs = t->languages();
            QVERIFY(std::is_sorted(
                langs.begin(), langs.end(), [](const auto& a, const auto& b) { return a.code < b.code; }));
            for (const auto& l : langs) {
                const auto entries = l.entries();
                QVERIFY(std::adjacent_find(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
                    return !(a.key < b.key);
                }) == entries.end());
            }
        }
    }
};

QTEST_APPLESS_MAIN(TranslationTablesTest)
#include "tst_translation_tables.moc"
