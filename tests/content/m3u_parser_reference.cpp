// The first form of the M3U parser (over UTF-16 text), kept as the
// reference the current parser must agree with on every input.
#include "m3u_parser_reference.h"

#include "catalogue/content/m3u_naming.h"

#include <QDateTime>

namespace vexo::m3u_reference {

namespace {

// The three kinds as shared strings: every item of a kind points at one.
const QString& kindLive()
{
    static const QString s = QStringLiteral("live");
    return s;
}
const QString& kindMovie()
{
    static const QString s = QStringLiteral("movie");
    return s;
}
const QString& kindSeries()
{
    static const QString s = QStringLiteral("series");
    return s;
}

inline bool isSpaceChar(char16_t c)
{
    if (c < 128)
        return c == u' ' || (c >= 9 && c <= 13);
    return QChar(c).isSpace();
}

inline QStringView trimView(QStringView s)
{
    qsizetype b = 0, e = s.size();
    const char16_t* d = s.utf16();
    while (b < e && isSpaceChar(d[b]))
        ++b;
    while (e > b && isSpaceChar(d[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

inline bool isKeyChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'
        || c == u'-';
}

inline char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

enum class WordKind { none, movie, series };

// Lower-case ASCII word at position i of d (length n), ignoring the case of
// ASCII letters only. For the ASCII words used here this is what "lower-case
// the text, then look for the word" gives, without making the copy.
inline bool wordAt(const char16_t* d, qsizetype n, qsizetype i, std::u16string_view w)
{
    if (i + qsizetype(w.size()) > n)
        return false;
    for (size_t k = 1; k < w.size(); ++k)
        if (asciiLower(d[i + qsizetype(k)]) != w[k])
            return false;
    return true;
}

// The film words ("movie", "movies", "film", "films", "cinema", "vod" and four
// Arabic words) and the series words ("series", "serie", "season", "seasons",
// "show", "shows" and three Arabic words), in one pass. A word that contains
// another word of its list ("movies", "seasons", ...) needs no test of its own.
WordKind wordKindOf(QStringView text)
{
    const char16_t* d = text.utf16();
    const qsizetype n = text.size();
    bool series = false;
    bool arabic = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = asciiLower(d[i]);
        switch (c) {
        case u'm':
            if (wordAt(d, n, i, u"movie"))
                return WordKind::movie;
            break;
        case u'f':
            if (wordAt(d, n, i, u"film"))
                return WordKind::movie;
            break;
        case u'c':
            if (wordAt(d, n, i, u"cinema"))
                return WordKind::movie;
            break;
        case u'v':
            if (wordAt(d, n, i, u"vod"))
                return WordKind::movie;
            break;
        case u's':
            if (!series
                && (wordAt(d, n, i, u"serie") || wordAt(d, n, i, u"season") || wordAt(d, n, i, u"show")))
                series = true;
            break;
        default:
            if (c >= 0x0600 && c <= 0x06FF)
                arabic = true;
            break;
        }
    }
    if (arabic) {
        static constexpr std::u16string_view kFilmArabic[] = { u"افلام", u"فيلم", u"أفلام", u"سينما" };
        for (auto w : kFilmArabic)
            if (text.contains(QStringView(w.data(), qsizetype(w.size()))))
                return WordKind::movie;
        if (!series && text.contains(QStringView(u"مسلسل")))
            series = true;
    }
    return series ? WordKind::series : WordKind::none;
}

// "/movie/", "/vod/", "/film/" (films) and "/series/", "/serie/", "/show/"
// (series) in the address; film paths win.
WordKind urlKindOf(QStringView url)
{
    const char16_t* d = url.utf16();
    const qsizetype n = url.size();
    bool series = false;
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (d[i] != u'/')
            continue;
        const qsizetype j = i + 1;
        switch (asciiLower(d[j])) {
        case u'm':
            if (wordAt(d, n, j, u"movie/"))
                return WordKind::movie;
            break;
        case u'v':
            if (wordAt(d, n, j, u"vod/"))
                return WordKind::movie;
            break;
        case u'f':
            if (wordAt(d, n, j, u"film/"))
                return WordKind::movie;
            break;
        case u's':
            if (!series
                && (wordAt(d, n, j, u"series/") || wordAt(d, n, j, u"serie/") || wordAt(d, n, j, u"show/")))
                series = true;
            break;
        default:
            break;
        }
    }
    return series ? WordKind::series : WordKind::none;
}

const QString& kindString(WordKind k)
{
    return k == WordKind::movie ? kindMovie() : k == WordKind::series ? kindSeries() : kindLive();
}

// What one #EXTINF: line says. Views into the parsed text.
struct ExtinfFields {
    std::optional<QStringView> tvgId, tvgLogo, logo, groupTitle;
    QStringView title; // empty when there is none ("Unknown")
};

// One pass over the line: the attributes as the pattern
// ([a-zA-Z0-9_-]+)="([^"]*)" finds them (leftmost, non-overlapping), and the
// first comma that lies outside the attribute values.
template <typename OnAttribute> qsizetype scanExtinf(QStringView line, OnAttribute&& onAttribute)
{
    const char16_t* d = line.utf16();
    const qsizetype n = line.size();
    qsizetype comma = -1;
    qsizetype p = 0;
    while (p < n) {
        if (!isKeyChar(d[p])) {
            if (d[p] == u',' && comma < 0)
                comma = p;
            ++p;
            continue;
        }
        const qsizetype keyStart = p;
        while (p < n && isKeyChar(d[p]))
            ++p;
        if (p + 1 < n && d[p] == u'=' && d[p + 1] == u'"') {
            const qsizetype valueStart = p + 2;
            qsizetype q = valueStart;
            while (q < n && d[q] != u'"')
                ++q;
            if (q >= n) {
                // No closing quote: no further attribute can match, but the
                // title comma may still follow.
                for (qsizetype r = p; r < n && comma < 0; ++r)
                    if (d[r] == u',')
                        comma = r;
                break;
            }
            onAttribute(line.sliced(keyStart, p - keyStart), line.sliced(valueStart, q - valueStart));
            p = q + 1;
        }
    }
    return comma;
}

ExtinfFields readExtinf(QStringView line)
{
    ExtinfFields f;
    const qsizetype comma = scanExtinf(line.sliced(8), [&](QStringView key, QStringView value) {
        switch (key.size()) {
        case 4:
            if (key == u"logo")
                f.logo = value;
            break;
        case 6:
            if (key == u"tvg-id")
                f.tvgId = value;
            break;
        case 8:
            if (key == u"tvg-logo")
                f.tvgLogo = value;
            break;
        case 11:
            if (key == u"group-title")
                f.groupTitle = value;
            break;
        default:
            break;
        }
    });
    if (comma >= 0)
        f.title = trimView(line.sliced(8 + comma + 1));
    return f;
}

// Facts about one group text, computed once per distinct group.
struct GroupFacts {
    QString group; // the raw group text (the items' categoryId)
    bool usable = false;
    QString category; // for a usable group
    WordKind words = WordKind::none;
};

void appendNumber(QString& s, qint64 v)
{
    char16_t buf[24];
    int len = 0;
    do {
        buf[len++] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v > 0);
    while (len > 0)
        s.append(QChar(buf[--len]));
}

bool sameText(const QString& a, const QString& b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

} // namespace

QHash<QString, QString> parseExtinfAttributes(QStringView line)
{
    QHash<QString, QString> out;
    scanExtinf(
        line, [&](QStringView key, QStringView value) { out.insert(key.toString(), value.toString()); });
    return out;
}

QString inferItemType(QStringView url, QStringView title, std::optional<QStringView> group)
{
    WordKind k = urlKindOf(url);
    if (k == WordKind::none && group)
        k = wordKindOf(*group);
    if (k == WordKind::none)
        k = wordKindOf(title);
    return kindString(k);
}

ItemVector regroupGenericCategories(ItemVector items)
{
    if (items.empty())
        return items;
    // Group index per item, groups in order of first appearance.
    std::vector<int> groupOf(items.size());
    std::vector<int> groupSize;
    std::vector<size_t> groupFirst;
    QHash<QString, int> index;
    const QString* lastCategory = nullptr;
    int lastGroup = -1;
    for (size_t i = 0; i < items.size(); ++i) {
        const QString& c = items[i].category;
        if (!lastCategory || !sameText(*lastCategory, c)) {
            auto it = index.constFind(c);
            if (it == index.constEnd()) {
                it = index.insert(c, int(groupSize.size()));
                groupSize.push_back(0);
                groupFirst.push_back(i);
            }
            lastGroup = it.value();
            lastCategory = &c;
        }
        groupOf[i] = lastGroup;
        ++groupSize[size_t(lastGroup)];
    }

    // Generic groups of two or more items get one name from all their items.
    std::vector<std::optional<QString>> rename(groupSize.size());
    for (size_t g = 0; g < groupSize.size(); ++g) {
        const ContentItem& first = items[groupFirst[g]];
        if (groupSize[g] < 2 || !m3u_naming::isUnusableGroup(QStringView(first.category)))
            continue;
        QStringList names;
        names.reserve(groupSize[g]);
        for (size_t i = groupFirst[g]; i < items.size(); ++i)
            if (groupOf[i] == int(g))
                names.append(items[i].name);
        rename[g] = m3u_naming::categoryOfGenericGroup(first.type, names);
    }

    // Already contiguous (the usual case): rename in place, move nothing.
    bool contiguous = true;
    for (size_t i = 1; i < items.size() && contiguous; ++i)
        contiguous = groupOf[i] >= groupOf[i - 1];
    if (contiguous) {
        for (size_t i = 0; i < items.size(); ++i)
            if (rename[size_t(groupOf[i])])
                items[i].category = *rename[size_t(groupOf[i])];
        return items;
    }

    std::vector<size_t> offset(groupSize.size());
    size_t at = 0;
    for (size_t g = 0; g < groupSize.size(); ++g) {
        offset[g] = at;
        at += size_t(groupSize[g]);
    }
    ItemVector out(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const int g = groupOf[i];
        ContentItem& dst = out[offset[size_t(g)]++];
        dst = std::move(items[i]);
        if (rename[size_t(g)])
            dst.category = *rename[size_t(g)];
    }
    return out;
}

ItemVector parseM3u(QStringView text, std::optional<qint64> nowMs)
{
    ItemVector items;
    // A rough guess of the entry count keeps reallocation off the hot path.
    items.reserve(size_t(text.size() / 160) + 16);

    QString nowText;
    appendNumber(nowText, nowMs ? *nowMs : QDateTime::currentMSecsSinceEpoch());
    static const QString kUnknown = QStringLiteral("Unknown");

    std::optional<QString> currentGroup;
    QHash<QString, GroupFacts> groups;
    const GroupFacts* lastFacts = nullptr;
    auto factsFor = [&](QStringView group) -> const GroupFacts& {
        if (lastFacts && lastFacts->group == group)
            return *lastFacts;
        const QString key = group.toString();
        auto it = groups.find(key);
        if (it == groups.end()) {
            GroupFacts f;
            f.group = key;
            f.usable = !m3u_naming::isUnusableGroup(group);
            if (f.usable)
                f.category = m3u_naming::categoryOfUsableGroup(group);
            f.words = wordKindOf(group);
            it = groups.insert(key, std::move(f));
        }
        lastFacts = &it.value();
        return *lastFacts;
    };

    bool pending = false;
    ExtinfFields entry;
    qsizetype entryLine = 0;

    qsizetype lineIndex = 0;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos <= n) {
        qsizetype end = text.indexOf(u'\n', pos);
        if (end < 0)
            end = n;
        const QStringView line = trimView(text.sliced(pos, end - pos));
        const qsizetype i = lineIndex++;
        pos = end + 1;
        if (line.isEmpty())
            continue;
        if (line[0] == u'#') {
            if (line.startsWith(u"#EXTINF:")) {
                entry = readExtinf(line);
                entryLine = i;
                pending = true;
            } else if (line.startsWith(u"#EXTGRP:")) {
                currentGroup = trimView(line.sliced(8)).toString();
            }
            continue;
        }
        if (!pending)
            continue;
        pending = false;

        // The address: the first line after #EXTINF: that is neither empty
        // nor a directive.
        std::optional<QStringView> group = entry.groupTitle;
        if (!group && currentGroup)
            group = QStringView(*currentGroup);
        const GroupFacts* facts = group ? &factsFor(*group) : nullptr;

        ContentItem item;
        item.name = entry.title.isEmpty() ? kUnknown : entry.title.toString();

        WordKind kind = urlKindOf(line);
        if (kind == WordKind::none && facts)
            kind = facts->words;
        if (kind == WordKind::none)
            kind = wordKindOf(entry.title);
        item.type = kindString(kind);

        if (facts && facts->usable) {
            item.category = facts->category;
            item.categoryId = facts->group;
        } else {
            item.category = m3u_naming::categoryOfUngroupedEntry(item.type, group, item.name);
        }

        const QStringView idHead = entry.tvgId ? *entry.tvgId : QStringView(nowText);
        item.id.reserve(idHead.size() + 12);
        item.id.append(idHead);
        item.id.append(u'_');
        appendNumber(item.id, entryLine);

        item.streamUrl = line.toString();
        if (entry.tvgLogo)
            item.logoUrl = entry.tvgLogo->toString();
        else if (entry.logo)
            item.logoUrl = entry.logo->toString();
        items.push_back(std::move(item));
    }
    return regroupGenericCategories(std::move(items));
}

} // namespace vexo::m3u_reference
