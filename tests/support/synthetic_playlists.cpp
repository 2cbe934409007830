/*
 * Builds playlist texts in memory, three of a chosen size and one fixed. The panel text comes from
 * arithmetic on the entry's index alone. The two collection texts draw their parts from one Random
 * seeded per call, gather the entries in a list and pass it to inNameOrder(), which sorts them and
 * puts the header in front. Each draw moves the generator on, so adding, removing or reordering a
 * draw changes the entries that follow it, even with the same seed.
 */
#include "synthetic_playlists.h"

#include <QList>
#include <algorithm>
#include <cstdint>

namespace vexo::test {

QByteArray panelPlaylist(int n)
{
    static const char* const kCountries[] = { "FR", "UK", "DE", "AR", "ES", "IT", "TR", "US", "NL", "PT" };
    static const char* const kGenres[]
        = { "News", "Sports", "Kids", "Music", "Movies", "Documentary", "General", "Entertainment" };
    QByteArray out;
    // About 230 bytes an entry, only to save reallocations. The cast comes before the product so
    // that a large n is not multiplied as int on a 64-bit build.
    out.reserve(qsizetype(n) * 230 + 64);
    out += "#EXTM3U x-tvg-url=\"http://epg.example.com/guide.xml.gz\"\n";
    const int perGroup = 250;
    for (int i = 0; i < n; ++i) {
        // Blocks of 250 entries share a country and genre. The country changes with each block and
        // the genre after ten blocks: entry 2600 is in block 10, so it gets "FR" and "Sports". The
        // pairs start again after 80 blocks, at entry 20,000. The 10 and 8 below are the lengths
        // of the two lists and must change with them.
        const int g = i / perGroup;
        const char* cc = kCountries[g % 10];
        const char* genre = kGenres[(g / 10) % 8];
        // In each ten entries the last digits 0 to 6 are live, 7 and 8 films and 9 a series. The
        // kind shows in three places that have to agree: the group's prefix, the folder in the
        // address and the file extension. A block therefore holds up to three groups, such as "FR:
        // News", "FR: VOD News" and "FR: Series News".
        const bool movie = i % 10 >= 7 && i % 10 < 9;
        const bool series = i % 10 == 9;
        const QByteArray id = QByteArray::number(i);
        out += "#EXTINF:-1 tvg-id=\"";
        out += cc;
        out += ".ch" + id + "\" tvg-name=\"";
        out += cc;
        out += ": Channel " + id + " HD\" tvg-logo=\"http://logos.example.com/picons/" + id
            + ".png\" group-title=\"";
        out += cc;
        out += ": ";
        out += movie ? "VOD " : series ? "Series " : "";
        out += genre;
        out += "\",";
        out += cc;
        out += ": Channel " + id + " HD\n";
        out += "http://panel.example.com:8080/";
        out += movie ? "movie/" : series ? "series/" : "";
        out += "user123/pass456/" + id + (movie ? ".mkv\n" : series ? ".mp4\n" : ".ts\n");
    }
    return out;
}

namespace {

// A small fixed generator, so that a text is the same on every system.
struct Random {
    // Must not start at zero: the shifts and XORs below would then give zero for ever.
    uint32_t state;
    uint32_t next()
    {
        // A 32-bit xorshift step. From state 1 the first line gives 8193, the second leaves it
        // alone, and the third gives 270369. The unsigned type matters, as bits shifted out at the
        // top are simply dropped.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Gives 0 to n - 1, and n must be above zero. The remainder is taken unsigned, so that a draw
    // with its top bit set cannot give a negative index.
    int below(int n) { return int(next() % uint32_t(n)); }
    // The length comes from the array's type, so a list can grow without other changes. Repeating
    // an item in a list makes it more likely to be picked.
    template <typename T, size_t N> const T& pick(const T (&list)[N]) { return list[below(int(N))]; }
};

// Keeps code and language together, so that one pick gives an entry a matching country and
// language.
struct Country {
    const char* code;
    const char* language;
};

// One entry's lines and the name it is ordered by.
struct NamedEntry {
    // Compared byte by byte: capitals come before small letters, and names starting outside ASCII
    // come after both.
    QByteArray sortKey;
    QByteArray text;
};

// The entries after head, ordered by name as the big collections are (so
// their groups scatter); bytesPerEntry is the room reserved for each.
QByteArray inNameOrder(QList<NamedEntry> entries, const QByteArray& head, qsizetype bytesPerEntry)
{
    // Names can repeat, and a stable sort keeps such entries in the order they were made.
    std::stable_sort(entries.begin(), entries.end(),
        [](const NamedEntry& a, const NamedEntry& b) { return a.sortKey < b.sortKey; });
    QByteArray out = head;
    // An estimate only; longer entries make the array grow.
    out.reserve(head.size() + entries.size() * bytesPerEntry);
    for (const NamedEntry& e : entries)
        out += e.text;
    return out;
}

} // namespace

QByteArray attributeHeavyPlaylist(int n, unsigned seed)
{
    static const Country kCountries[] = { { "uk", "English" }, { "fr", "French" }, { "de", "German" },
        { "eg", "Arabic" }, { "sa", "Arabic" }, { "ru", "Russian" }, { "cn", "Chinese" }, { "tr", "Turkish" },
        { "es", "Spanish" }, { "br", "Portuguese" }, { "in", "Hindi" }, { "us", "English" } };
    static const char* const kStems[] = { "Alpha", "Nova", "Sky", "Star", "Prime", "City", "Channel",
        "Planet", "Radio Télé", "Canal Sur", "Россия", "Первый", "الجزيرة", "القاهرة", "CCTV", "中央电视台",
        "TRT", "Kanal", "Rede", "Doordarshan", "Música", "Ñandú" };
    static const char* const kSuffixes[] = { "", " HD", " (1080p)", " (720p) [Not 24/7]",
        " (576p) [Geo-blocked]", " Plus", " 2", " International" };
    static const char* const kGroups[] = { "News", "Entertainment", "Sports", "Kids", "Music", "Movies",
        "Series", "Documentary", "Religious", "General", "Undefined", "Culture;Education", "News;Business",
        "Cooking", "Auto", "Classic", "Comedy", "Legislative", "Lifestyle", "Outdoor", "Relax", "Science",
        "Shop", "Travel", "Weather", "أفلام", "مسلسلات", "Фильмы", "" };
    static const char* const kHosts[] = { "https://live.example-cdn.com/hls/",
        "http://stream.example.tv:8080/live/", "https://d1abcdefgh.cloudfront.example.net/out/v1/",
        "https://edge.example-media.org/live/smil:" };
    // The product wraps modulo 2^32, which spreads neighbouring seeds far apart. Seed 1 starts at
    // 2654448106.
    Random rnd { seed * 2654435761u + 12345u };
    QList<NamedEntry> entries;
    entries.reserve(n);
    for (int i = 0; i < n; ++i) {
        const Country& c = rnd.pick(kCountries);
        // The number starts again at 997, so names can occur more than once in a long list. The id
        // below uses the full index and stays unique.
        const QByteArray name
            = QByteArray(rnd.pick(kStems)) + ' ' + QByteArray::number(i % 997) + rnd.pick(kSuffixes);
        // The stem is picked afresh, so id and name usually differ. Blanks are taken out because
        // the id also becomes part of the address.
        const QByteArray id = QByteArray(rnd.pick(kStems)).replace(' ', "") + QByteArray::number(i) + '.'
            + c.code + (rnd.below(2) ? "@SD" : "@HD");
        const char* group = rnd.pick(kGroups);
        QByteArray e = "#EXTINF:-1";
        // One entry in ten goes without the attribute, though its address still contains the id.
        if (rnd.below(10) != 0)
            e += " tvg-id=\"" + id + '"';
        e += " tvg-name=\"" + name + '"';
        e += " tvg-country=\"" + QByteArray(c.code).toUpper() + (rnd.below(3) == 0 ? ";INT" : "") + '"';
        e += " tvg-language=\"" + QByteArray(c.language) + (rnd.below(4) == 0 ? ";English" : "") + '"';
        // Of eight values, 0 to 5 write tvg-logo, 6 writes the plain logo key instead, and 7
        // leaves the entry with no logo at all.
        const int logo = rnd.below(8);
        if (logo < 6)
            e += " tvg-logo=\"https://i.imgur.example.com/" + QByteArray::number(rnd.next(), 36) + ".png\"";
        else if (logo == 6)
            e += " logo=\"https://upload.example.org/wikipedia/commons/thumb/" + QByteArray::number(i)
                + "/Logo_of_" + id + ".svg/512px-Logo.svg.png\"";
        e += " tvg-url=\"https://iptv-epg.example.org/guides/" + QByteArray(c.code) + "/"
            + QByteArray::number(i % 50) + ".epg.xml\"";
        // Channel numbers run from 1 to 999 and start over: index 998 gives 999 and index 999
        // gives 1. The shift is between -2 and 2.
        if (rnd.below(3) == 0)
            e += " tvg-chno=\"" + QByteArray::number(i % 999 + 1) + "\" tvg-shift=\""
                + QByteArray::number(rnd.below(5) - 2) + '"';
        if (rnd.below(4) == 0)
            e += " catchup=\"append\" catchup-days=\"7\" catchup-source=\"?utc={utc}&lutc={lutc}\"";
        if (rnd.below(5) == 0)
            e += " user-agent=\"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36\"";
        // The second draw happens only for the empty group. About half of those entries then get
        // an empty group-title and the rest have no such attribute, so both forms occur.
        if (*group || rnd.below(2))
            e += " group-title=\"" + QByteArray(group) + '"';
        e += ',' + name + '\n';
        if (rnd.below(6) == 0)
            e += "#EXTVLCOPT:http-referrer=https://www.example-broadcaster.com/live\n";
        if (rnd.below(8) == 0)
            e += "#EXTVLCOPT:http-user-agent=Mozilla/5.0 (X11; Linux x86_64)\n";
        e += rnd.pick(kHosts);
        // One entry in twenty gets a film folder and one in twenty a series folder. These do not
        // depend on the group, so a "News" entry can have a film address.
        const int path = rnd.below(20);
        e += path == 0 ? "movie/" : path == 1 ? "series/" : "";
        e += id + "/index.m3u8";
        if (rnd.below(7) == 0)
            e += "?token=" + QByteArray::number(rnd.next(), 16);
        e += '\n';
        // Sorted by the shown name, not the id, so neighbours in the text come from distant
        // indexes.
        entries.push_back({ name, e });
    }
    return inNameOrder(
        std::move(entries), "#EXTM3U x-tvg-url=\"https://iptv-epg.example.org/guides/all.xml.gz\"\n", 420);
}

QByteArray collectionPlaylist(int n, unsigned seed)
{
    static const char* const kCodes[]
        = { "us", "uk", "fr", "de", "es", "it", "ru", "tr", "ae", "sa", "eg", "ma", "in", "br", "mx", "cn" };
    static const char* const kWords[] = { "Al", "TV", "Canal", "Rede", "Star", "Sky", "One", "Plus",
        "Channel", "Radio", "Info", "Sport", "Kino", "Music", "Nova", "Mega", "Россия", "Первый", "قناة",
        "الجزيرة", "中央", "电视", "Télé", "Música" };
    static const char* const kQualities[] = { " (1080p)", " (720p)", " (576p)", " (480p)", " (360p)", "" };
    static const char* const kNotes[] = { "", "", "", " [Not 24/7]", " [Geo-blocked]" };
    // Weighted as the collections' lists are: many "General" and
    // "Undefined" entries.
    static const char* const kGroups[] = { "General", "General", "General", "Undefined", "Undefined", "News",
        "News", "Entertainment", "Sports", "Music", "Kids", "Religious", "Movies", "Series", "Documentary",
        "Culture", "Lifestyle", "Business", "Education", "Animation", "Comedy", "Shop", "Weather",
        "News;General", "Culture;Education", "Legislative" };
    static const char* const kHosts[] = { "https://cdn.example-live.com/live/",
        "http://stream.example.net:8080/hls/", "https://d2abcdefgh.cloudfront.example.net/out/v1/" };
    Random rnd { seed * 2246822519u + 977u };
    QList<NamedEntry> entries;
    entries.reserve(n);
    for (int i = 0; i < n; ++i) {
        QByteArray name;
        QByteArray idName;
        // The draw is made once, at the start, and the loop runs down to zero inclusive, which
        // gives one to three words.
        for (int w = rnd.below(3); w >= 0; --w) {
            const QByteArray word = rnd.pick(kWords);
            name += (name.isEmpty() ? "" : " ") + word;
            // Only the first byte is tested, so a word in another script is left out of the id
            // while "Télé" goes in whole. "Sky Россия One" gives the id part "SkyOne". The words
            // must not be empty.
            if (static_cast<unsigned char>(word[0]) < 0x80)
                idName += word;
        }
        // Reached when no word starts with an ASCII letter; without it the id would be a bare
        // number and code.
        if (idName.isEmpty())
            idName = "Channel";
        const char* code = rnd.pick(kCodes);
        // Three of the five notes are empty, so about two titles in five carry one.
        const QByteArray title = name + rnd.pick(kQualities) + rnd.pick(kNotes);
        QByteArray e = "#EXTINF:-1 tvg-id=\"";
        // The quotes are written outside the condition, so one entry in seven has an empty tvg-id
        // rather than none. The logo below works the same way, empty for one in five.
        if (rnd.below(7) != 0)
            e += idName + QByteArray::number(i) + '.' + code + (rnd.below(3) ? "@SD" : "@HD");
        e += "\" tvg-logo=\"";
        if (rnd.below(5) != 0)
            e += "https://i.imgur.com/" + QByteArray::number(rnd.next(), 36) + ".png";
        e += "\" group-title=\"" + QByteArray(rnd.pick(kGroups)) + "\"," + title + '\n';
        // This draw and the next are independent, so an entry can have both directive lines, one
        // or neither.
        if (rnd.below(10) == 0)
            e += "#EXTVLCOPT:http-referrer=https://www.example-broadcaster.com/\n";
        if (rnd.below(12) == 0)
            e += "#EXTVLCOPT:http-user-agent=Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 "
                 "(KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36\n";
        // The index keeps addresses distinct when titles are equal, and it is there even if tvg-id
        // was left empty.
        e += rnd.pick(kHosts) + idName + QByteArray::number(i) + "/index.m3u8\n";
        entries.push_back({ title, e });
    }
    return inNameOrder(std::move(entries), "#EXTM3U\n", 180);
}

QByteArray awkwardPlaylist()
{
    // The numbers in the ids and addresses name the cases, which helps to trace a failing one;
    // case 7 has no address on purpose. Case 23 stands last because the text must end without a
    // newline, so new cases go before it. The first three lines end in CRLF and later ones in LF.
    // A \x escape takes in all hex digits after it, so where the next character is 0-9 or a-f in
    // either case, the literal has to be split there.
    return QByteArrayLiteral(
        "\xEF\xBB\xBF#EXTM3U url-tvg=\"http://epg/x.xml\"\r\n"
        "#EXTINF:-1 tvg-id=\"a1\" tvg-logo=\"http://l/a.png\" group-title=\"News\",  BBC One  \r\n"
        "http://host/live/1.ts\r\n"
        "#EXTINF:-1 tvg-ID=\"upper\" TVG-LOGO=\"x\" logo=\"http://l/b.png\" "
        "group-title=\"\xC2\xA0News\xC2\xA0\","
        "\xE3\x80\x80Wide space title\xE2\x80\xA8\n"
        "   http://host/live/2.ts   \n"
        "#EXTINF:-1 tvg-id=\"a3\" tvg-name=\"x, y\" group-title=\"Films, classic\",Title, with comma\n"
        "#EXTVLCOPT:http-referrer=http://ref/\n"
        "\n"
        "#KODIPROP:inputstream=adaptive\n"
        "http://host/path/3.mkv|User-Agent=VLC\n"
        "#EXTINF:-1 tvg-id=\"a4\" group-title=\"unclosed,title after\n"
        "http://host/live/4.ts\n"
        "#EXTINF:-1 tvg-id=\"a5\" group-title=\"A\" group-title=\"B\" tvg-id=\"a5b\",Duplicate keys\n"
        "http://host/live/5.ts\n"
        "#EXTGRP:  Sport channels  \n"
        "#EXTINF:-1 tvg-id=\"a6\",From EXTGRP\n"
        "http://host/live/6.ts\n"
        "#EXTINF:-1 tvg-id=\"a7\",No address\n"
        "#EXTINF:-1 tvg-id=\"a8\" group-title=\"123\",FR: Numeric group film\n"
        "http://host/live/8.ts\n"
        "#EXTINF:-1 tvg-id=\"a9\" group-title=\"123\",FR: Numeric group two\n"
        "http://host/live/9.ts\n"
        "#EXTINF:-1 group-title=\"\xD8\xA3\xD9\x81\xD9\x84\xD8\xA7\xD9\x85 "
        "\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9\","
        "\xD9\x81\xD9\x8A\xD9\x84\xD9\x85\n"
        "http://host/x/10\n"
        "#EXTINF:-1 "
        "group-title=\"\xD9\x85\xD8\xB3\xD9\x84\xD8\xB3\xD9\x84\xD8\xA7\xD8\xAA\","
        "\xD8\xAD\xD9\x84\xD9\x82\xD8\xA9\n"
        "http://host/x/11\n"
        "#EXTINF:-1 group-title=\"Undefined\",DE: Kanal Eins\n"
        "http://host/live/12.ts\n"
        "#EXTINF:-1 group-title=\"News\",Back to News Season 2 SHOW\n"
        "http://host/SERIES/13.mp4\n"
        "#EXTINF:-1,\n"
        "http://host/live/14.ts\n"
        "#EXTINF:-1\n"
        "http://host/live/15.ts\n"
        "#EXTINF:-1 tvg-id=\"\xF0\x9F\x93\xBA\" group-title=\"\xF0\x9F\x8E\xAC "
        "Cin\xC3\xA9ma\",\xF0\x9F\x93\xBA Emoji\n"
        "http://host/VOD/16\n"
        "#EXTINF:-1 tvg-id=a17 group-title=News,Unquoted\n"
        "http://host/live/17.ts\n"
        "#EXTINF:-1 tvg-id=\"a18\" group-title=\"News\",Lone CR\rtail\n"
        "http://host/live/18.ts\n"
        "#EXTINF:-1 tvg-id=\"a19\" group-title=\"\",Empty group\n"
        "http://host/live/19.ts\n"
        "#EXTINF:-1 tvg-id=\"a20\" group-title=\"   \",Blank group\n"
        "http://host/live/20.ts\n"
        "#EXTINF:-1 tvg-id=\"a21\" group-title=\"News\",\t\n"
        "http://host/live/21.ts\n"
        "#EXTINF:-1 tvg-id=\"a22\" group-title=\"uk\",Region code group\n"
        "http://host/live/22.ts\n"
        // Attribute scan edges: a key glued to other text, attributes
        // without a blank between them, a doubled or lone '=', a blank
        // before the quote, '=' and quotes in the title, a leading '-' in
        // a key, a value with '=' and '"=' in it, an empty value.
        "#EXTINF:-1 x.tvg-id=\"a24\" group-title=\"News\"tvg-logo=\"l24\",Glued = \"t\"\n"
        "http://host/live/24.ts\n"
        "#EXTINF:-1 tvg-id==\"a25\" =\"nokey\" group-title= \"Spaced\" -tvg-id=\"minus\",T25\n"
        "http://host/live/25.ts\n"
        "#EXTINF:-1 tvg-id=\"a26\" tvg-logo=\"http://l/p?a=b&c=\" group-title=\"\",a=\"b\",c\n"
        "http://host/live/26.ts\n"
        "#EXTINF:-1 ab=c=\"v\" tvg-id=\"a27\"group-title=\"Films\"=\"x\" , Spaced comma\n"
        "http://host/live/27.ts\n"
        // Keys longer than sixteen bytes and key runs glued to them, a
        // comma before the attributes, letters outside ASCII around keys,
        // a value of '=' and ',' only, a title that runs into an address
        // word.
        "#EXTINF:-1 a-really-long-attribute-name-x=\"v\" abcdefghijklmnopqrstuvwxyz0123tvg-id=\"a28\" "
        "group-title=\"News\",Long keys\n"
        "http://host/live/28.ts\n"
        "#EXTINF:-1,Comma first tvg-logo=\"http://l/c.png\" group-title=\"Films\"\n"
        "http://host/live/29.ts\n"
        "#EXTINF:-1 \xC3\xA9=\"x\" tvg-id\xC3\xA9=\"y\" \xC3\xA9tvg-id=\"a30\" "
        "group-title=\"=,=,\",\xC3\x9Cmlaut "
        "Sport\n"
        "http://host/live/30.ts\n"
        "#EXTINF:-1 tvg-id=\"a31\" group-title=\"Undefined\",UK: Movies and Cinema\n"
        "http://host/live/31.ts\n"
        "#EXTINF:-1 tvg-id=\"a23\" group-title=\"News\",Last without newline\n"
        "http://host/live/23.ts");
}

} // namespace vexo::test
