/*
 * Builds a predictable catalogue out of corpus files and made-up entries, then turns it into the
 * maps that QML reads. Live channels come first, from the M3U playlists and then the Xtream
 * answers, followed by films and series. The Xtream channels, films and series all go through
 * makeItem, while M3U entries keep what the parser gave them apart from their type. tileItems
 * converts a finished list through tileItem, one map per item in the same order.
 */
#include "sample_items.h"

#include "catalogue/content/m3u_parser.h"
#include "support/corpus.h"

#include <nlohmann/json.hpp>

namespace vexo::test {

// The id is type and name joined, such as "movie:Film 4", so two items with the same type and name
// share an id. An empty logo leaves `logoUrl` unset instead of holding an empty string.
ContentItem makeItem(const QString& name, const QString& category, const QString& type, const QString& logo)
{
    ContentItem item;
    item.id = type + QLatin1Char(':') + name;
    item.name = name;
    item.streamUrl = QStringLiteral("http://127.0.0.1:9/") + type;
    if (!logo.isEmpty())
        item.logoUrl = logo;
    item.category = category;
    item.type = type;
    return item;
}

ItemVector sampleCatalogue(int films, int series, const QString& logoBase, int logoCount)
{
    ItemVector live;
    for (const char* file : { "m3u/iptv-playlist-parser_base.m3u", "m3u/iptv-playlist-parser_kodi.m3u",
             "m3u/iptv-playlist-parser_pipe.m3u", "m3u/iptv-playlist-parser_vlcopt.m3u" }) {
        const QByteArray text = readCorpus(QString::fromLatin1(file));
        for (ContentItem& item : parseM3u(QString::fromUtf8(text))) {
            item.type = QStringLiteral("live");
            live.push_back(item);
        }
    }
    QHash<std::string, QString> categories;
    const QByteArray cats = readCorpus(QStringLiteral("xtream/xtream-api_raw_categories.json"));
    // With exceptions off, text that is not JSON yields a discarded value; is_array() is then
    // false and the loop is skipped.
    const auto catJson = nlohmann::json::parse(cats.toStdString(), nullptr, false);
    if (catJson.is_array()) {
        // The empty default covers a missing key only. A field of another type, such as a number,
        // would throw, so ids must be strings in both files.
        for (const auto& c : catJson)
            categories.insert(c.value("category_id", std::string()),
                QString::fromStdString(c.value("category_name", std::string())));
    }
    const QByteArray channels = readCorpus(QStringLiteral("xtream/xtream-api_raw_channels.json"));
    const auto chJson = nlohmann::json::parse(channels.toStdString(), nullptr, false);
    if (chJson.is_array()) {
        for (const auto& c : chJson) {
            // A category id not in the map gives an empty name, leaving just the suffix.
            live.push_back(makeItem(QString::fromStdString(c.value("name", std::string())),
                categories.value(c.value("category_id", std::string())) + QStringLiteral(" HD Premium Extra"),
                QStringLiteral("live"), QString::fromStdString(c.value("stream_icon", std::string()))));
        }
    }
    ItemVector out;
    int n = 0;
    // `n` runs over M3U and Xtream channels together. With logoCount 4 the first four get logo0,
    // logo1, logo2 and logo0.
    for (ContentItem& item : live) {
        if (!logoBase.isEmpty() && n < logoCount)
            item.logoUrl = logoBase + QStringLiteral("/logo%1.png").arg(n % 3);
        ++n;
        out.push_back(item);
    }
    const QStringList filmNames = { QStringLiteral("The Good, the Bad and the Ugly"),
        QStringLiteral("Movie Title"), QStringLiteral("Original Movie Title") };
    // Five films give the three fixed titles, then "Film 4" and "Film 5".
    for (int i = 0; i < films; ++i) {
        const QString name = i < filmNames.size() ? filmNames[i] : QStringLiteral("Film %1").arg(i + 1);
        out.push_back(makeItem(name, QStringLiteral("Cinema"), QStringLiteral("movie"),
            !logoBase.isEmpty() && i < logoCount ? logoBase + QStringLiteral("/poster%1.png").arg(i % 2)
                                                 : QString()));
    }
    for (int i = 0; i < series; ++i)
        out.push_back(makeItem(i == 0 ? QStringLiteral("Small Town") : QStringLiteral("Series %1").arg(i + 1),
            QStringLiteral("Drama"), QStringLiteral("series")));
    return out;
}

QVariantMap tileItem(const ContentItem& item)
{
    // Unset optionals become empty strings, so QML finds a string under each key.
    return {
        { QStringLiteral("itemId"), item.id },
        { QStringLiteral("name"), item.name },
        { QStringLiteral("streamUrl"), item.streamUrl },
        { QStringLiteral("logoUrl"), item.logoUrl.value_or(QString()) },
        { QStringLiteral("category"), item.category },
        { QStringLiteral("categoryId"), item.categoryId.value_or(QString()) },
        { QStringLiteral("type"), item.type },
    };
}

QVariantList tileItems(const ItemVector& items)
{
    QVariantList out;
    for (const ContentItem& item : items)
        out.append(tileItem(item));
    return out;
}

} // namespace vexo::test
