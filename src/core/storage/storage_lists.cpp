// Watch progress, recently watched, favourites, hidden categories and the
// small settings of StorageService.
#include "core/base/log.h"
#include "core/models/json_text.h"
#include "core/storage/demo_playlist.h"
#include "core/storage/storage_service.h"

#include <QSettings>
#include <algorithm>

namespace vexo {

namespace {

QString key(const char* k)
{
    return QString::fromLatin1(k);
}

const ContentItem* builtInDemoItem(const QString& id)
{
    for (const ContentItem& item : demoChannelItems()) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

// An entry without a readable time counts as 0, so saveWatchProgress ranks it among the oldest and
// drops it early.
qint64 progressTs(const OrderedJson& entry)
{
    if (!entry.is_object())
        return 0;
    const auto it = entry.find("ts");
    if (it == entry.end())
        return 0;
    return jsonInteger(*it).value_or(0);
}

} // namespace

// ---- watch progress -------------------------------------------------------------

QString StorageService::progressKey(const QString& kind)
{
    return QLatin1String(prefs_key::kProgressPrefix) + kind;
}

// Missing, empty or malformed text and JSON that is not an object all give an empty object, so
// callers can search or extend the result without checking it first.
OrderedJson StorageService::watchProgress(const QString& kind) const
{
    const auto text = readText(progressKey(kind));
    if (!text || text->isEmpty())
        return OrderedJson::object();
    auto parsed = parseJson(*text);
    if (!parsed || !parsed->is_object())
        return OrderedJson::object();
    return std::move(*parsed);
}

// Parses the whole map of the kind for one lookup and returns a copy, since the map ends with this
// call. An entry that is not an object counts as absent.
std::optional<OrderedJson> StorageService::watchProgressEntry(
    const QString& kind, const QString& itemKey) const
{
    const OrderedJson map = watchProgress(kind);
    const auto it = map.find(toStdString(itemKey));
    if (it == map.end() || !it->is_object())
        return std::nullopt;
    return *it;
}

void StorageService::saveWatchProgress(const QString& kind, const QString& itemKey, qint64 positionSeconds,
    qint64 durationSeconds, const QString& title, const std::optional<QString>& episodeId)
{
    if (itemKey.isEmpty())
        return;
    prefs();
    OrderedJson map = watchProgress(kind);
    OrderedJson entry = OrderedJson::object();
    entry["pos"] = positionSeconds;
    entry["dur"] = durationSeconds;
    entry["title"] = toStdString(title);
    // A missing episode is written as an explicit null, so each entry saved here has the same five
    // fields.
    entry["episodeId"] = episodeId ? OrderedJson(toStdString(*episodeId)) : OrderedJson(nullptr);
    entry["ts"] = nowMs();
    map[toStdString(itemKey)] = std::move(entry); // an existing key keeps its place

    // Trimming comes after the insert, so the new entry counts towards the limit. Replacing an
    // existing key does not grow the map, and a stored map that is already too large is cut down
    // to the limit in one go.
    if (map.size() > size_t(kMaxWatchProgressEntries)) {
        struct Ranked {
            std::string key;
            qint64 ts;
            size_t index;
        };
        std::vector<Ranked> ranked;
        size_t index = 0;
        for (auto it = map.begin(); it != map.end(); ++it)
            ranked.push_back(Ranked { it.key(), progressTs(it.value()), index++ });
        // Oldest first. Entries with equal times fall back to their place in the map, so of two
        // entries with time 0 the one further forward goes first.
        std::stable_sort(ranked.begin(), ranked.end(),
            [](const Ranked& a, const Ranked& b) { return a.ts != b.ts ? a.ts < b.ts : a.index < b.index; });
        // With a map three entries over the limit, drop is 3 and the first three ranked keys go.
        // The keys were copied into ranked, so erasing from the map does not disturb the list
        // being walked.
        const size_t drop = map.size() - size_t(kMaxWatchProgressEntries);
        for (size_t i = 0; i < drop; ++i)
            map.erase(ranked[i].key);
    }
    writeValue(progressKey(kind), dumpJsonText(map));
}

void StorageService::clearWatchProgressStore(const QString& kind)
{
    prefs();
    removeKey(progressKey(kind));
}

// ---- recently watched -------------------------------------------------------------

ItemVector StorageService::recentlyWatched() const
{
    ItemVector result;
    // Gives an empty list when there are no preferences yet, whereas the favourites readers call
    // prefs() first.
    if (!hasPrefs())
        return result;
    const QStringList stored = readStringList(key(prefs_key::kRecentlyWatched));
    for (int i = 0; i < stored.size(); ++i) {
        auto item = contentItemFromJsonText(stored[i]);
        if (!item) {
            noteUnreadable(prefs_key::kRecentlyWatched, i, stored[i], false);
            // One unreadable element does not hide the rest. addRecentlyWatched writes back what
            // this method returns, so an element skipped here is not carried into the next saved
            // list.
            continue;
        }
        // For the demo category only the stored id is used: the item itself comes from the
        // built-in list, so a demo host changed by a new build takes effect in old history as
        // well. A demo id that is no longer built in is left out.
        if (item->category == QLatin1String(kDemoCategory)) {
            const ContentItem* builtIn = builtInDemoItem(item->id);
            if (!builtIn)
                continue;
            result.push_back(*builtIn);
            continue;
        }
        result.push_back(std::move(*item));
    }
    return result;
}

void StorageService::addRecentlyWatched(const ContentItem& item)
{
    if (item.id.isEmpty())
        return;
    prefs();
    ItemVector list = recentlyWatched();
    // Taking out the old copy before inserting at the front moves an item that is watched again:
    // adding C to A, B, C gives C, A, B. Only the id is compared, not the type.
    list.erase(
        std::remove_if(list.begin(), list.end(), [&](const ContentItem& i) { return i.id == item.id; }),
        list.end());
    list.insert(list.begin(), item);
    // The newest item is at the front, so shortening the list drops those added longest ago.
    if (list.size() > size_t(kMaxRecentlyWatched))
        list.resize(size_t(kMaxRecentlyWatched));
    QStringList texts;
    for (const ContentItem& i : list)
        texts << contentItemJsonQString(i);
    writeValue(prefs_key::kRecentlyWatched, texts);
}

void StorageService::clearRecentlyWatchedStore()
{
    prefs();
    removeKey(key(prefs_key::kRecentlyWatched));
}

// ---- favourites ------------------------------------------------------------------

std::vector<FavoriteItem> StorageService::favoriteItems() const
{
    prefs();
    std::vector<FavoriteItem> result;
    const QStringList stored = readStringList(key(prefs_key::kFavoriteItems));
    const qint64 current = nowMs();
    for (int i = 0; i < stored.size(); ++i) {
        auto item = decodeFavoriteItem(stored[i], current);
        // Elements that fail to decode are reported and left out of the result, but stay in the
        // store; saveFavoriteItems carries them over by reading the stored texts itself.
        if (item)
            result.push_back(std::move(*item));
        else
            noteUnreadable(prefs_key::kFavoriteItems, i, stored[i]);
    }
    return result;
}

std::vector<FavoriteFolder> StorageService::favoriteFolders() const
{
    prefs();
    std::vector<FavoriteFolder> result;
    const QStringList stored = readStringList(key(prefs_key::kFavoriteFolders));
    const qint64 current = nowMs();
    for (int i = 0; i < stored.size(); ++i) {
        auto folder = decodeFavoriteFolder(stored[i], current);
        if (folder)
            result.push_back(std::move(*folder));
        else
            noteUnreadable(prefs_key::kFavoriteFolders, i, stored[i]);
    }
    return result;
}

// Replaces the whole readable list: a stored favourite that decodes but is not in items is gone
// afterwards, which is how the remove methods work. Callers therefore pass the full list from
// favoriteItems with their change applied, not just the changed elements.
void StorageService::saveFavoriteItems(const std::vector<FavoriteItem>& items)
{
    prefs();
    // Elements that do not read are kept, ahead of the others.
    QStringList texts;
    const qint64 current = nowMs();
    for (const QString& t : readStringList(key(prefs_key::kFavoriteItems))) {
        if (!decodeFavoriteItem(t, current))
            texts << t;
    }
    for (const FavoriteItem& item : items)
        texts << encodeFavoriteItem(item);
    writeValue(prefs_key::kFavoriteItems, texts);
}

// Follows the same rule as saveFavoriteItems: folders must be the complete readable list, and
// stored texts that do not decode are put in front of it.
void StorageService::saveFavoriteFolders(const std::vector<FavoriteFolder>& folders)
{
    prefs();
    QStringList texts;
    const qint64 current = nowMs();
    for (const QString& t : readStringList(key(prefs_key::kFavoriteFolders))) {
        if (!decodeFavoriteFolder(t, current))
            texts << t;
    }
    for (const FavoriteFolder& folder : folders)
        texts << encodeFavoriteFolder(folder);
    writeValue(prefs_key::kFavoriteFolders, texts);
}

// Adding a favourite that is already there replaces it and moves it to the end, so the new folder
// and title win and no second copy appears.
void StorageService::addFavoriteItem(const FavoriteItem& item)
{
    auto items = favoriteItems();
    std::erase_if(
        items, [&](const FavoriteItem& f) { return sameFavorite(f, item.itemId, item.sectionType); });
    items.push_back(item);
    saveFavoriteItems(items);
}

std::vector<FavoriteItem> StorageService::favoriteItemsOfSection(const QString& section) const
{
    std::vector<FavoriteItem> out;
    // The loop walks a temporary vector decoded for this call, so moving elements out of it
    // changes nothing in the store. The stored order is kept.
    for (FavoriteItem& f : favoriteItems()) {
        if (f.sectionType == section)
            out.push_back(std::move(f));
    }
    return out;
}

std::vector<FavoriteFolder> StorageService::foldersOfSection(const QString& section) const
{
    std::vector<FavoriteFolder> out;
    for (FavoriteFolder& f : favoriteFolders()) {
        if (f.sectionType == section)
            out.push_back(std::move(f));
    }
    return out;
}

std::vector<FavoriteItem> StorageService::itemsOfFolder(const QString& folderId) const
{
    std::vector<FavoriteItem> out;
    for (FavoriteItem& f : favoriteItems()) {
        if (f.folderId == folderId)
            out.push_back(std::move(f));
    }
    return out;
}

// Decodes the full favourites list at each call, so a caller testing many items does better to
// fetch favoriteItems once.
bool StorageService::isFavorite(const QString& itemId, const QString& section) const
{
    const auto items = favoriteItems();
    return std::any_of(
        items.begin(), items.end(), [&](const FavoriteItem& f) { return sameFavorite(f, itemId, section); });
}

// Appends without looking for an existing id, so the caller must supply a new one:
// renameFavoriteFolder changes only the first folder with an id, while deleteFavoriteFolder
// removes all of them.
void StorageService::addFavoriteFolder(const FavoriteFolder& folder)
{
    auto folders = favoriteFolders();
    folders.push_back(folder);
    saveFavoriteFolders(folders);
}

void StorageService::renameFavoriteFolder(const QString& folderId, const QString& newName)
{
    auto folders = favoriteFolders();
    const auto it = std::find_if(
        folders.begin(), folders.end(), [&](const FavoriteFolder& f) { return f.id == folderId; });
    // An unknown id leaves the store unwritten.
    if (it == folders.end())
        return;
    *it = it->copyWithName(newName);
    saveFavoriteFolders(folders);
}

// Deletes the folder together with the favourites inside it; they are not moved elsewhere. These
// are two separate saves, the folders first and then the items.
void StorageService::deleteFavoriteFolder(const QString& folderId)
{
    auto folders = favoriteFolders();
    std::erase_if(folders, [&](const FavoriteFolder& f) { return f.id == folderId; });
    saveFavoriteFolders(folders);
    auto items = favoriteItems();
    std::erase_if(items, [&](const FavoriteItem& f) { return f.folderId == folderId; });
    saveFavoriteItems(items);
}

void StorageService::removeFavorite(const QString& itemId, const QString& section)
{
    auto items = favoriteItems();
    std::erase_if(items, [&](const FavoriteItem& f) { return sameFavorite(f, itemId, section); });
    saveFavoriteItems(items);
}

// Moves the old flat list into the folder-based favourites. The new lists are written before the
// old key is removed, so a run that stops in between starts again from the full old list, and the
// checks for existing folders and items keep that second run from adding doubles.
void StorageService::migrateFavorites()
{
    const QString oldKey = key(prefs_key::kOldFavorites);
    const QStringList old = readStringList(oldKey);
    // An empty or missing old list is the sign that there is nothing left to migrate.
    if (old.isEmpty())
        return;
    debugLog(QStringLiteral("[FAV_MIGRATE] Found %1 old favorites. Migrating...").arg(old.size()));
    auto folders = favoriteFolders();
    auto items = favoriteItems();
    const qint64 ms = nowMs();
    const QString stamp = QString::number(ms);

    struct Section {
        const char* type;
        const char* name;
    };
    static const Section sections[] = {
        { "live", "My Live Channels" },
        { "movie", "My Movies" },
        { "series", "My Series" },
    };
    QHash<QString, QString> targetFolder;
    for (const Section& s : sections) {
        const QString type = QString::fromLatin1(s.type);
        // The first folder of a section receives its migrated items; a default one is made only
        // for a section that has none. With the time 1700000000000 the movie folder would get the
        // id "default_movie_1700000000000".
        const auto found = std::find_if(
            folders.begin(), folders.end(), [&](const FavoriteFolder& f) { return f.sectionType == type; });
        if (found != folders.end()) {
            targetFolder.insert(type, found->id);
            continue;
        }
        FavoriteFolder folder;
        folder.id = QStringLiteral("default_") + type + QLatin1Char('_') + stamp;
        folder.sectionType = type;
        folder.name = QString::fromLatin1(s.name);
        folder.createdAt = ms;
        folders.push_back(folder);
        targetFolder.insert(type, folder.id);
    }

    // Elements that do not decode are kept aside (nothing is lost), not
    // under the old key: the migration would run again at every start and
    // make the default folders again that the user deleted.
    QStringList unreadable;
    for (const QString& text : old) {
        const auto item = contentItemFromJsonText(text);
        if (!item) {
            unreadable << text;
            continue;
        }
        // Any type other than "movie" or "series" lands in the live section, so each item finds
        // one of the three target folders. The original type is still kept in itemType.
        const QString section = item->type == QLatin1String("movie") ? QStringLiteral("movie")
            : item->type == QLatin1String("series")                  ? QStringLiteral("series")
                                                                     : QStringLiteral("live");
        // The list searched here grows inside this loop, so repeats within the old list are caught
        // too: two old live entries with id "7" give one favourite. The same id in another section
        // is a separate favourite.
        const bool exists = std::any_of(items.begin(), items.end(),
            [&](const FavoriteItem& f) { return f.itemId == item->id && f.sectionType == section; });
        if (exists)
            continue;
        FavoriteItem fav;
        fav.id = QStringLiteral("migrated_") + item->id + QLatin1Char('_') + stamp;
        fav.itemId = item->id;
        fav.itemType = item->type;
        fav.title = item->name;
        // An empty address is not copied, which leaves the field as FavoriteItem initialises it.
        if (!item->streamUrl.isEmpty())
            fav.streamUrl = item->streamUrl;
        fav.logoUrl = item->logoUrl;
        fav.category = item->category;
        fav.folderId = targetFolder.value(section);
        fav.sectionType = section;
        fav.createdAt = ms;
        fav.extraData = item->extraData;
        items.push_back(std::move(fav));
    }
    saveFavoriteFolders(folders);
    saveFavoriteItems(items);
    if (!unreadable.isEmpty()) {
        debugLog(QStringLiteral("[FAV_MIGRATE] %1 old favorites cannot be read; they are kept aside under ")
                     .arg(unreadable.size())
            + QLatin1String(prefs_key::kUnreadableOldFavorites));
        const QString asideKey = key(prefs_key::kUnreadableOldFavorites);
        // Appends to the texts set aside before, so an earlier set is not overwritten.
        writeValue(asideKey, readStringList(asideKey) + unreadable);
    }
    // Has to stay after all the writes above: until this point the old key is the only complete
    // record of the old favourites.
    removeKey(oldKey);
    debugLog(QStringLiteral("[FAV_MIGRATE] Migration complete. %1 items migrated.").arg(items.size()));
}

// ---- hidden categories ----------------------------------------------------------------

QString StorageService::hiddenCategoriesKey(const QString& section)
{
    return QLatin1String(prefs_key::kHiddenCategoriesPrefix) + section;
}

// Repeated names are dropped and the first place is kept: A, B, A reads as A, B.
QStringList StorageService::hiddenCategories(const QString& section) const
{
    QStringList result;
    for (const QString& name : readStringList(hiddenCategoriesKey(section))) {
        if (!result.contains(name))
            result << name;
    }
    return result;
}

// Hiding a hidden name or showing a visible one leaves the set as it is, though the list is still
// written back.
void StorageService::setCategoryHidden(const QString& section, const QString& name, bool hidden)
{
    prefs();
    QStringList set = hiddenCategories(section);
    if (hidden) {
        if (!set.contains(name))
            set << name;
    } else {
        set.removeAll(name);
    }
    saveHiddenCategories(section, set);
}

// Replaces the section's list rather than adding to it, so names must hold every category that is
// to stay hidden.
void StorageService::saveHiddenCategories(const QString& section, const QStringList& names)
{
    QStringList unique;
    for (const QString& name : names) {
        if (!unique.contains(name))
            unique << name;
    }
    writeValue(hiddenCategoriesKey(section), unique);
}

// ---- subtitle style -----------------------------------------------------------------

int StorageService::clampSubtitleLift(int lift)
{
    return std::clamp(lift, 0, kSubtitleLiftMax);
}

int StorageService::subtitleLift() const
{
    // Clamped on reading as well as on writing, so a stored value outside the range cannot reach
    // the caller: -5 reads as 0.
    return clampSubtitleLift(readInt(key(prefs_key::kSubtitleLift), 0));
}

void StorageService::setSubtitleLift(int lift)
{
    writeValue(prefs_key::kSubtitleLift, clampSubtitleLift(lift));
}

bool StorageService::subtitleDarkBox() const
{
    return readBool(key(prefs_key::kSubtitleDarkBox), false);
}

void StorageService::setSubtitleDarkBox(bool on)
{
    writeValue(prefs_key::kSubtitleDarkBox, on);
}

// Returns the number as stored, without the clamping that subtitleLift does; a caller that needs a
// valid index applies clampSubtitleColorIndex.
int StorageService::subtitleColorIndex() const
{
    return readInt(key(prefs_key::kSubtitleColor), 0);
}

void StorageService::setSubtitleColorIndex(int index)
{
    writeValue(prefs_key::kSubtitleColor, index);
}

int StorageService::clampSubtitleColorIndex(int index)
{
    return std::clamp(index, 0, kSubtitleColorMax);
}

// The size is also passed through unclamped in both directions, with clampSubtitleSize left to the
// caller.
double StorageService::subtitleSize() const
{
    return readDouble(key(prefs_key::kSubtitleSize), kSubtitleSizeDefault);
}

void StorageService::setSubtitleSize(double size)
{
    writeValue(prefs_key::kSubtitleSize, size);
}

double StorageService::clampSubtitleSize(double size)
{
    return std::clamp(size, kSubtitleSizeMin, kSubtitleSizeMax);
}

// ---- parental control ------------------------------------------------------------------

bool StorageService::parentalControlEnabled() const
{
    return readBool(key(prefs_key::kParentalControl), false);
}

void StorageService::setParentalControl(bool enabled)
{
    writeValue(prefs_key::kParentalControl, enabled);
}

bool StorageService::hasParentalPin() const
{
    const auto stored = readText(key(prefs_key::kParentalPin));
    // An empty text counts as no code, which is what setParentalPin stores when it is given an
    // empty one.
    return stored && !stored->isEmpty();
}

bool StorageService::checkParentalPin(const QString& code) const
{
    const auto stored = readText(key(prefs_key::kParentalPin));
    if (!stored || stored->isEmpty())
        return false;
    if (!isParentalPinHash(*stored))
        return false; // a plain code is converted by init
    return verifyParentalPin(code, *stored);
}

void StorageService::setParentalPin(const QString& code)
{
    prefs();
    // Each call draws a new salt, so setting the same code twice stores two different texts;
    // compare codes through checkParentalPin only. The configured round count must not exceed the
    // limit in verifyParentalPin, or the stored code would never match.
    writeValue(prefs_key::kParentalPin,
        code.isEmpty() ? QString() : hashParentalPin(code, m_options.parentalPinIterations));
}

// ---- motion and seen versions ------------------------------------------------------------

QString StorageService::motionEffects() const
{
    // "auto" stands in only when nothing is stored; an empty stored text is returned as it is.
    return readText(key(prefs_key::kMotionEffects)).value_or(QStringLiteral("auto"));
}

void StorageService::setMotionEffects(const QString& name)
{
    writeValue(prefs_key::kMotionEffects, name);
}

// No value means that no version was ever saved, which a caller can tell apart from a saved empty
// text.
std::optional<QString> StorageService::changelogSeenVersion() const
{
    return readText(key(prefs_key::kChangelogSeenVersion));
}

void StorageService::setChangelogSeenVersion(const QString& version)
{
    writeValue(prefs_key::kChangelogSeenVersion, version);
}

std::optional<QString> StorageService::noticeSeenVersion() const
{
    return readText(key(prefs_key::kNoticeSeenVersion));
}

void StorageService::setNoticeSeenVersion(const QString& version)
{
    writeValue(prefs_key::kNoticeSeenVersion, version);
}

// ---- account ----------------------------------------------------------------------------

void StorageService::saveXtreamAccount(const XtreamAccountInfo& info)
{
    writeValue(prefs_key::kXtreamAccount, dumpJsonText(xtreamAccountToJson(info)));
}

void StorageService::clearXtreamAccount()
{
    prefs();
    removeKey(key(prefs_key::kXtreamAccount));
}

// Absent, empty and unparsable text all read as no account; parsed JSON is left to
// xtreamAccountFromStoredJson to judge.
std::optional<XtreamAccountInfo> StorageService::readStoredXtreamAccount() const
{
    const auto text = readText(key(prefs_key::kXtreamAccount));
    if (!text || text->isEmpty())
        return std::nullopt;
    const auto parsed = parseJson(*text);
    if (!parsed)
        return std::nullopt;
    return xtreamAccountFromStoredJson(*parsed);
}

// ---- language ----------------------------------------------------------------------------

std::optional<QString> StorageService::storedLanguage() const
{
    const auto text = readText(key(prefs_key::kLanguage));
    // Empty text counts as not chosen, so saving an empty code makes initialLanguage ask the
    // system again.
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

void StorageService::saveLanguage(const QString& code)
{
    writeValue(prefs_key::kLanguage, code);
}

// A stored choice wins, and systemLanguage is called only without one. Its answer is not saved
// here, so a changed system language is picked up at the next call. An empty function gives an
// empty string.
QString StorageService::initialLanguage(const std::function<QString()>& systemLanguage) const
{
    if (const auto stored = storedLanguage())
        return *stored;
    return systemLanguage ? systemLanguage() : QString();
}

} // namespace vexo
