// The keyword table against real place names: the country names and the
// subdivision names (regions, provinces, cities) of every country from
// Debian's iso-codes package, in the languages the table is built from and in
// the country's own languages. A keyword of one country must not find a place
// of another, but for the few cases listed with their reasons. Skipped when
// iso-codes is not installed (scripts/install-deps installs it).
#include "catalogue/classify/country_detection.h"
#include "catalogue/classify/text_scan.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <QtTest>

using namespace vexo;

namespace {

QString isoCodesDir()
{
    const QByteArray env = qgetenv("VEXO_ISO_CODES_DIR");
    return env.isEmpty() ? u"/usr/share/iso-codes/json"_qs : QString::fromLocal8Bit(env);
}

QString localeDir()
{
    const QByteArray env = qgetenv("VEXO_LOCALE_DIR");
    return env.isEmpty() ? u"/usr/share/locale"_qs : QString::fromLocal8Bit(env);
}

// msgid -> msgstr of a GNU message catalogue (.mo), without the header.
QHash<QString, QString> readCatalogue(const QString& path)
{
    QHash<QString, QString> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QByteArray d = f.readAll();
    if (d.size() < 28)
        return out;
    const uchar* bytes = reinterpret_cast<const uchar*>(d.constData());
    auto u32 = [&](qsizetype at, bool bigEndian) -> quint32 {
        if (at < 0 || at + 4 > d.size())
            return 0;
        return bigEndian ? qFromBigEndian<quint32>(bytes + at) : qFromLittleEndian<quint32>(bytes + at);
    };
    const quint32 magic = u32(0, false);
    const bool swap = magic == 0xde120495u;
    if (!swap && magic != 0x950412deu)
        return out;
    const quint32 n = u32(8, swap), origs = u32(12, swap), trans = u32(16, swap);
    auto text = [&](quint32 table, quint32 i) -> QString {
        const quint32 len = u32(qsizetype(table) + 8 * qsizetype(i), swap);
        const quint32 off = u32(qsizetype(table) + 8 * qsizetype(i) + 4, swap);
        if (qsizetype(off) + qsizetype(len) > d.size())
            return QString();
        QByteArray s = d.mid(off, len);
        // Plural forms follow a NUL; only the first form is wanted.
        if (const qsizetype z = s.indexOf('\0'); z >= 0)
            s.truncate(z);
        return QString::fromUtf8(s);
    };
    for (quint32 i = 0; i < n; ++i) {
        const QString id = text(origs, i);
        if (id.isEmpty() || id.contains(QChar(4)))
            continue;
        const QString tr = text(trans, i);
        if (!tr.isEmpty())
            out.insert(id, tr);
    }
    return out;
}

QJsonArray readIsoList(const QString& file, const char* key)
{
    QFile f(isoCodesDir() + u'/' + file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object().value(QLatin1String(key)).toArray();
}

// Translations of one iso-codes domain, by language.
QList<std::pair<QString, QHash<QString, QString>>> catalogues(const QString& domain)
{
    QList<std::pair<QString, QHash<QString, QString>>> out;
    const QDir dir(localeDir());
    for (const QString& lang : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString p = dir.filePath(lang + u"/LC_MESSAGES/"_qs + domain + u".mo"_qs);
        if (QFile::exists(p))
            out.append({ lang, readCatalogue(p) });
    }
    return out;
}

// The table's code of an ISO 3166 alpha-2 code.
QString rowCodeOf(const QString& iso)
{
    static const QHash<QString, QString> kOther { { u"GB"_qs, u"UK"_qs }, { u"AR"_qs, u"AG"_qs },
        { u"LA"_qs, u"LAO"_qs }, { u"AG"_qs, u"ATG"_qs }, { u"FM"_qs, u"FSM"_qs }, { u"TV"_qs, u"TUV"_qs } };
    return kOther.value(iso, iso);
}

QSet<QString> codeSet(const char* codes)
{
    const QStringList l = QString::fromLatin1(codes).split(u' ', Qt::SkipEmptyParts);
    return QSet<QString>(l.begin(), l.end());
}

// The languages a country's names are checked in: those the table is built
// from, and the country's own languages as tools/countries/endonyms.tsv lists
// them. Names in other languages are not looked at.
bool checkedLanguage(const QString& owner, const QString& lang)
{
    static const QSet<QString> kTable
        = codeSet("fr es pt pt_BR it de tr nl pl sv da nb ru uk bg sr el he ar fa");
    static const QHash<QString, QSet<QString>> kOwn = [] {
        QHash<QString, QSet<QString>> h;
        QFile f(QStringLiteral(VEXO_SOURCE_DIR "/tools/countries/endonyms.tsv"));
        if (f.open(QIODevice::ReadOnly | QIODevice::Text))
            for (const QByteArray& line : f.readAll().split('\n')) {
                const QList<QByteArray> cols = line.trimmed().split('\t');
                if (cols.size() == 2 && !line.startsWith('#'))
                    for (const QByteArray& l : cols[1].split(','))
                        h[QString::fromLatin1(cols[0])].insert(QString::fromLatin1(l));
            }
        return h;
    }();
    return kTable.contains(lang) || kOwn.value(owner).contains(lang);
}

// The country a territory without a row of its own belongs to.
QString sovereignOf(const QString& code)
{
    static const QHash<QString, QString> kSovereign = [] {
        QHash<QString, QString> h;
        const char* const pairs[] = { "AW NL", "AI UK", "AX FI", "AS US", "TF FR", "BQ NL", "BL FR", "BM UK",
            "BV NO", "CC AU", "CK NZ", "CW NL", "CX AU", "KY UK", "EH MA", "FK UK", "GG UK", "GI UK", "GP FR",
            "GF FR", "GU US", "HM AU", "IM UK", "IO UK", "JE UK", "MO CN", "MF FR", "MP US", "MS UK", "MQ FR",
            "YT FR", "NC FR", "NF AU", "NU NZ", "PN UK", "PF FR", "RE FR", "GS UK", "SH UK", "SJ NO", "PM FR",
            "SX NL", "TC UK", "TK NZ", "UM US", "VG UK", "VI US", "WF FR",
            // rows of their own inside another country
            "PR US", "HK CN", "TW CN", "GL DK", "FO DK", "XK RS" };
        for (const char* p : pairs) {
            const QStringList t = QString::fromLatin1(p).split(u' ');
            h.insert(t[0], t[1]);
        }
        return h;
    }();
    return kSovereign.value(code, code);
}

// Members of the language and region groups: a group's keyword in the name
// of one of its members is no conflict.
const QHash<QString, QSet<QString>>& groupMembers()
{
    static const QHash<QString, QSet<QString>> g {
        { u"AR"_qs,
            codeSet("SY LB IQ EG JO KW AE LY SA QA BH OM YE SD PS TN DZ MA MR SO DJ KM IR AF PK KU EH") },
        { u"EN"_qs, codeSet("UK US IE AU NZ CA") },
        { u"LAT"_qs, codeSet("MX CU DO PR GT HN SV NI CR PA BR AG CL PE CO VE UY EC BO PY HT") },
        { u"EXYU"_qs, codeSet("RS ME BA HR SI MK XK") },
        { u"KU"_qs, codeSet("IQ TR IR SY") },
        { u"FL"_qs, codeSet("CU DO PR JM TT HT BB BS ATG DM GD KN LC VC BZ GY SR") },
        { u"AFR"_qs,
            codeSet(
                "SD SS LY EG TN DZ MA MR SO DJ KM ET ER NG NE ZA GH KE TZ UG ZW SN CI CM ML BF GN GW GQ SL "
                "LR GM TG BJ GA CD CG CF TD AO MZ ZM MW RW BI MG MU SC NA BW LS SZ CV ST") },
        { u"ASIA"_qs,
            codeSet(
                "SY LB IQ JO KW AE SA QA BH OM YE PS IL IN PK AF BD LK NP MV BT IR CN TW HK JP KR KP MN TH "
                "VN ID MY SG PH KH LAO MM BN TL KZ UZ TM TJ KG AZ AM GE TR CY RU") },
        { u"EU"_qs,
            codeSet(
                "DE FR UK IE NL BE LU CH LI AT ES PT IT MT GR CY AL XK MK RS ME BA HR SI SK SE NO DK FI IS "
                "EE LV LT PL CZ HU RO MD BG UA BY RU AD SM VA MC FO TR KZ AZ GE AM") },
    };
    return g;
}

// True when a keyword hit on a place of `owner` names the right country: the
// owner, the country of a territory, or a group the owner belongs to.
bool fits(const QString& found, const QString& owner)
{
    const QString country = sovereignOf(owner);
    if (found == owner || found == country || sovereignOf(found) == country)
        return true;
    const auto it = groupMembers().constFind(found);
    return it != groupMembers().constEnd() && it->contains(country);
}

struct Place {
    QString owner; // table code, or the ISO code of a territory without a row
    QString entry; // the iso-codes entry: alpha-2 code or subdivision code
    QString name;
    QString where; // entry, name field and language, for the messages
};

// Every distinct (owner, folded name) once.
QList<Place> placeNames()
{
    QList<Place> out;
    QSet<QString> seen;
    auto add = [&](const QString& owner, const QString& entry, QString name, const QString& where) {
        // Names the catalogue turns round for sorting ("Korea, Democratic
        // People's Republic of") are checked the way round a playlist writes
        // them.
        for (const QChar comma : { QChar(u','), QChar(u'\u060C') })
            if (const qsizetype at = name.indexOf(comma); at > 0)
                name = name.mid(at + 1).trimmed() + u' ' + name.left(at).trimmed();
        const QString key = owner + u'\t' + foldForMatching(name);
        if (name.isEmpty() || seen.contains(key))
            return;
        seen.insert(key);
        out.append({ owner, entry, name, where });
    };
    const auto c1 = catalogues(u"iso_3166-1"_qs);
    for (const QJsonValue& v : readIsoList(u"iso_3166-1.json"_qs, "3166-1")) {
        const QJsonObject e = v.toObject();
        const QString iso = e.value(u"alpha_2").toString();
        const QString owner = rowCodeOf(iso);
        for (const char* field : { "name", "common_name", "official_name" }) {
            const QString id = e.value(QLatin1String(field)).toString();
            if (id.isEmpty())
                continue;
            const QString where = iso + u' ' + QLatin1String(field);
            add(owner, iso, id, where);
            for (const auto& [lang, cat] : c1)
                if (checkedLanguage(owner, lang))
                    add(owner, iso, cat.value(id), where + u' ' + lang);
        }
    }
    const auto c2 = catalogues(u"iso_3166-2"_qs);
    for (const QJsonValue& v : readIsoList(u"iso_3166-2.json"_qs, "3166-2")) {
        const QJsonObject e = v.toObject();
        const QString code = e.value(u"code").toString();
        const QString owner = rowCodeOf(code.left(2));
        const QString id = e.value(u"name").toString();
        add(owner, code, id, code);
        for (const auto& [lang, cat] : c2)
            if (checkedLanguage(owner, lang))
                add(owner, code, cat.value(id), code + u' ' + lang);
    }
    return out;
}

// The keywords of a row that occur in a folded name, as the matcher sees them.
QStringList keywordsOf(const QString& code, const QString& folded)
{
    auto isWord = [](QChar c) { return isWordChar(c.unicode()); };
    QStringList out;
    for (const CountryRecord& r : countryTable()) {
        if (r.code != code)
            continue;
        for (const QString& k : r.stemKeywords)
            if (folded.contains(k))
                out << k;
        for (const QString& k : r.wordKeywords)
            for (qsizetype at = folded.indexOf(k); at >= 0; at = folded.indexOf(k, at + 1)) {
                const qsizetype end = at + k.size();
                if ((at == 0 || !isWord(folded[at - 1])) && (end == folded.size() || !isWord(folded[end]))) {
                    out << k;
                    break;
                }
            }
    }
    return out;
}

// Places a keyword of another country finds on purpose or for want of a better
// rule, by iso-codes entry and the code found. Each must still happen, so the
// list cannot go stale.
struct Accepted {
    const char* entry;
    const char* found;
    const char* why;
};
const Accepted kAccepted[] = {
    // Named after the country, or sharing its name.
    { "AZ-QAZ", "KZ", "Qazax district: Kazakh" },
    { "KZ-YUZ", "TR", "Turkistan region: türk" },
    { "AZ-QBA", "CU", "Quba: Kuba, קובה" },
    { "BA-SRP", "RS", "Republika Srpska: Serbian" },
    { "BB-07", "LC", "Saint Lucy: Света Луција" },
    { "BE-WLX", "LU", "Luxembourg province" },
    { "BG-18", "RU", "Ruse: Russe" },
    { "BS-SS", "SV", "San Salvador island" },
    { "CV-SS", "SV", "Sao Salvador do Mundo" },
    { "CD-EQ", "EC", "Équateur province" },
    { "SS-EC", "EC", "Équateur central" },
    { "SS-EE", "EC", "Équateur oriental" },
    { "SS-EW", "EC", "Équateur occidental" },
    { "CG", "CD", "Congo: the same name, the table reads it as the row before" },
    { "CG-14", "CD", "Plateaux (Congo)" },
    { "CN-NM", "MN", "Inner Mongolia" },
    { "DO-12", "RO", "La Romana" },
    { "EG-KN", "CN", "Qena: Kina" },
    { "ES-GR", "GD", "Granada: Grenada, Гренада" },
    { "NI-GR", "GD", "Granada: Grenada, Гренада" },
    { "VC-06", "GD", "Grenadines" },
    { "ET-SO", "SO", "Somali region" },
    { "GN-ML", "ML", "Mali prefecture" },
    { "GR-A", "MK", "Macedonia region" },
    { "GR-B", "MK", "Macedonia region" },
    { "GR-C", "MK", "Macedonia region" },
    { "IR-03", "AZ", "East Azerbaijan" },
    { "IR-04", "AZ", "West Azerbaijan" },
    { "MT-53", "LC", "Santa Luċija: Saint Lucia's" },
    { "NG-NI", "NE", "Niger state" },
    { "US-GA", "GE", "Georgia state" },
    { "US-NM", "MX", "New Mexico; the United States row's list is fixed" },
    { "US-DC", "CO", "District of Columbia: Колумбия" },
    { "AS", "WS", "American Samoa; the United States row's list is fixed" },
    { "US-AS", "WS", "American Samoa; the United States row's list is fixed" },
    { "VE-P", "PT", "Portuguesa state" },
    { "VN-20", "TH", "Thai Binh" },
    { "VN-69", "TH", "Thai Nguyen" },
    { "VU-PAM", "PA", "Penama: פנמה" },
    // The country's whole name, or its shortest form, inside the place's name,
    // in a script whose words the matcher has no boundaries for.
    { "AF-KAN", "CA", "קנדהאר: קנדה" },
    { "AF-PAR", "PE", "פרוואן: פרו" },
    { "FR-PAC", "PE", "פרובאנס: פרו" },
    { "MA-SEF", "PE", "צפרו: פרו" },
    { "IT-PG", "PE", "Перуджа, Περούτζια: Перу" },
    { "AL-11", "IR", "Тирана: Иран" },
    { "BT-21", "IR", "Циранг: Иран" },
    { "MG-D", "IR", "Антсиранана: Иран" },
    { "PH-BIL", "IR", "Билиран: Иран" },
    { "SI-090", "IR", "Піран: Іран" },
    { "SO-HI", "IR", "Хіран: Іран" },
    { "VE-M", "IR", "Миранда: Иран" },
    { "AM-SH", "IQ", "Ширак: Ирак" },
    { "IT-SR", "IQ", "Сиракуза: Ирак" },
    { "AZ-AGA", "FI", "Акстафинский: финский" },
    { "AZ-CUL", "FI", "Джульфинский: финский" },
    { "BR-SC", "QA", "Санта-Катарина: Катар" },
    { "CV-CA", "QA", "Санта-Катарина: Катар" },
    { "CV-CF", "QA", "Санта-Катарина: Катар" },
    { "BT-22", "GH", "Дагана: Гана" },
    { "IN-TG", "GH", "Телангана: Гана" },
    { "UZ-FA", "GH", "Фергана: Гана" },
    { "CC", "XK", "Кокосові: Косово" },
    { "GB-GWN", "GN", "Гвінет: Гвінея" },
    { "GN-D", "IN", "Киндија: Индија" },
    { "US-IN", "IN", "Индијана: Индија" },
    { "JP-47", "CN", "Окинава: Кина" },
    { "KE-44", "CN", "אואסין: סין" },
    { "US-WI", "CN", "ויסקונסין: סין" },
    { "KY", "YE", "کِیمن: یمن" },
    { "LV-056", "LB", "Ливанский край (Līvāni): Ливан" },
    { "RU-ALT", "TH", "Алтайский: тайский" },
    { "RU-MAG", "DK", "Магаданская: данска" },
    { "ST-05", "LY", "לובטה: לוב" },
    { "SZ-LU", "LY", "לובומבו: לוב" },
    { "WS-PA", "PW", "פלאולי: פלאו" },
    // Keywords of the rows whose lists are fixed.
    { "CL-TA", "AR", "Тарапака: арап" },
    { "ES-VI", "AR", "Araba (Álava): araba" },
    { "MD-BS", "AR", "Басарабеаска: араб" },
    { "NG-TA", "AR", "Тараба: араб" },
    { "PG-GPK", "AR", "Gulf province: gulf" },
    { "SS-WR", "AR", "Вараб: араб" },
    { "TH-19", "AR", "Сарабури: араб" },
    { "TR-78", "AR", "Карабюк: араб" },
    { "VE-G", "AR", "Карабобо: араб" },
    { "SC-16", "EN", "English River" },
    { "TM-B", "EXYU", "Balkan province" },
    { "BQ", "FL", "Caribe Neerlandés: caribe" },
    { "NI-AN", "FL", "Costa Caribe Norte: caribe" },
    { "NI-AS", "FL", "Costa Caribe Sur: caribe" },
    { "IT-LT", "LAT", "Latina province: latina" },
    { "AZ-KUR", "KU", "Курдемир: курд" },
    { "SR", "SY", "סורינאם, سورينام: סורי, سوري" },
    { "UY-SO", "SY", "סוריאנו: סורי" },
    // Names in Arabic script take only codes of the Arabic world.
    { "SS", "SD", "سودان جنوبی: South Sudan is none" },
    // Wrong translations in iso-codes.
    { "AF", "PK", "pt_BR official name of Afghanistan: Paquistão" },
    { "AG-10", "BB", "fr Barbuda: Barbade" },
    { "BH-13", "KW", "uk Capital governorate: Ель-Кувейт" },
    { "CM-NW", "BW", "it: (Botswana)" },
    { "RW-05", "BW", "it: (Botswana)" },
    { "SL-S", "BW", "it: (Botswana)" },
    { "ZA-NW", "BW", "it: (Botswana)" },
    { "ZM-07", "BW", "it: (Botswana)" },
    { "ER", "PS", "fa official name of Eritrea: فلسطین" },
    { "RU-KAM", "KE", "bg Kamchatka: Кения" },
    { "TG-P", "CD", "it Plateaux of Togo: (Congo)" },
};

} // namespace

class CountryPlacesTest : public QObject {
    Q_OBJECT
private slots:
    void noKeywordFindsAnotherCountrysPlace()
    {
        if (!QFile::exists(isoCodesDir() + u"/iso_3166-2.json"_qs))
            QSKIP("iso-codes not installed");
        QVERIFY(QFile::exists(QStringLiteral(VEXO_SOURCE_DIR "/tools/countries/endonyms.tsv")));
        const QList<Place> places = placeNames();
        QVERIFY(places.size() > 10000);
        QSet<const Accepted*> used;
        QStringList conflicts;
        for (const Place& p : places) {
            const QString folded = foldForMatching(p.name);
            const CountryCode found = keywordCountryMatch(folded, hasArabicScript(p.name));
            if (!found || fits(*found, p.owner))
                continue;
            const Accepted* ok = nullptr;
            for (const Accepted& a : kAccepted)
                if (p.entry == QLatin1String(a.entry) && *found == QLatin1String(a.found))
                    ok = &a;
            if (ok) {
                used.insert(ok);
                continue;
            }
            conflicts << p.where + u": "_qs + p.name + u" -> "_qs + *found + u" ("_qs
                    + keywordsOf(*found, folded).join(u", "_qs) + u')';
        }
        for (const Accepted& a : kAccepted)
            if (!used.contains(&a))
                conflicts << u"no longer found: "_qs + QLatin1String(a.entry) + u" -> "_qs
                        + QLatin1String(a.found);
        for (const QString& c : conflicts)
            qWarning().noquote() << c;
        QVERIFY2(conflicts.isEmpty(),
            qPrintable(QString::number(conflicts.size()) + u" conflicts, listed above"_qs));
    }
};

QTEST_GUILESS_MAIN(CountryPlacesTest)
#include "tst_country_places.moc"
