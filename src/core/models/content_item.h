#pragma once
// One channel, film, series or episode of the catalogue, and one category.
// Plain values; big lists are shared as ItemList (a shared pointer to an
// immutable vector) so that copies keep the list's identity.

#include <QList>
#include <QString>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexo {

using OrderedJson = nlohmann::ordered_json;
// Source data kept for later lookups; null means none. Shared and immutable,
// so copying an item never copies its extra data.
using ExtraData = std::shared_ptr<const OrderedJson>;

struct ContentItem {
    QString id;
    QString name;
    QString streamUrl;
    std::optional<QString> logoUrl;
    QString category;
    std::optional<QString> categoryId;
    QString type; // "live", "movie", "series" or "series_episode"
    ExtraData extraData;
};

struct ContentCategory {
    QString id;
    QString name;
    QString type;
};

using ItemVector = std::vector<ContentItem>;
using ItemList = std::shared_ptr<const ItemVector>;

// At least this many items: a shared list of them is freed in a worker.
inline constexpr size_t kReleaseInBackgroundItems = 16384;
// items as a shared list; a big one (kReleaseInBackgroundItems or more) is
// freed in a worker when its last holder lets it go (see
// background_release.h).
ItemList shareItems(ItemVector items);

// Items that follow one another in a shared list, which the run keeps
// alive: the items of one category are a run of their kind's list, not a
// copy of it.
class ItemRun {
public:
    ItemRun() = default;
    // The count items of list from first on (within the list).
    ItemRun(ItemList list, size_t first, size_t count)
        : m_list(std::move(list))
        , m_data(m_list->data() + first)
        , m_size(count)
    {
    }
    // The whole of a list of its own.
    ItemRun(ItemVector items)
        : ItemRun(shareItems(std::move(items)))
    {
    }
    ItemRun(std::initializer_list<ContentItem> items)
        : ItemRun(ItemVector(items))
    {
    }
    explicit ItemRun(ItemList list)
        : m_list(std::move(list))
        , m_data(m_list ? m_list->data() : nullptr)
        , m_size(m_list ? m_list->size() : 0)
    {
    }

    const ContentItem* begin() const { return m_data; }
    const ContentItem* end() const { return m_data + m_size; }
    const ContentItem* data() const { return m_data; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const ContentItem& operator[](size_t i) const { return m_data[i]; }
    const ContentItem& front() const { return m_data[0]; }
    // The run as a list of its own: the list itself where the run is all
    // of it, else a copy of the run.
    ItemList toList() const
    {
        if (m_list && m_size == m_list->size())
            return m_list;
        return shareItems(ItemVector(begin(), end()));
    }

private:
    ItemList m_list;
    const ContentItem* m_data = nullptr;
    size_t m_size = 0;
};

// ---- JSON form -------------------------------------------------------------
// Keys, in this order: "id", "name", "stream_url", "logo_url", "category",
// "category_id", "type", "extra_data"; none is written as null.
OrderedJson contentItemToJson(const ContentItem& item);
// The compact JSON text of contentItemToJson (the stored element form).
std::string contentItemJsonText(const ContentItem& item);
// Appends the same text as contentItemJsonText to out, written directly
// (no JSON tree in between): the form the channel cache writes in bulk.
void appendContentItemJson(std::string& out, const ContentItem& item);
// The same text for an item without extra data, written at o, which has
// room for contentItemJsonBound(item) bytes (more than the text takes);
// returns the end of the text.
char* writeContentItemJson(char* o, const ContentItem& item);
size_t contentItemJsonBound(const ContentItem& item);
QString contentItemJsonQString(const ContentItem& item);

// Reader with the fallbacks "url", "stream_icon", "cover", "category_name".
// None when the value is not an object or a present value has the wrong JSON
// type (ids may be any JSON value; they are converted to text). Never repairs.
std::optional<ContentItem> contentItemFromJson(const OrderedJson& m);
// Parses a JSON text first; none when it is not valid JSON.
std::optional<ContentItem> contentItemFromJsonText(const QString& text);

// ---- compacting copy -------------------------------------------------------
// Keeps only the extra keys that later lookups read. The panel credentials
// ("_server", "_username", "_password") are kept for items of type "series"
// only. None when nothing is kept; an empty or absent map comes back as it is.
ExtraData compactExtraData(const ExtraData& extra, const QString& itemName, const QString& itemType);
OrderedJson compactExtraDataJson(
    const OrderedJson& extra, const QString& itemName, const QString& itemType, bool* empty = nullptr);
// Whether the compacting copy reads the extra key at all (a name or a kept
// key). A reader that compacts what it builds can leave the others out.
bool compactExtraDataReads(std::string_view key);
// The same item with its extra data compacted and its repeated texts
// (category, category id, type) shared through the process-wide text table.
ContentItem compactCopy(ContentItem item);

// Process-wide table of shared texts: equal texts come back as one shared
// instance. Safe to call from any thread.
QString sharedText(const QString& text);
// Number of distinct texts the table holds (diagnostics and tests).
qsizetype sharedTextCount();

// ---- categories ------------------------------------------------------------
// One category per distinct category name, in order of first appearance;
// id = the first item's category id, else the name; type = that item's type.
std::vector<ContentCategory> categoriesOfItems(const ItemVector& items);
OrderedJson contentCategoryToJson(const ContentCategory& category);

} // namespace vexo
