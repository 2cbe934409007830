#pragma once
// The single store of the application's settings and small lists, kept in a
// QSettings INI file in the application-support folder, plus the channel
// cache files beside it.
//
// Getters are synchronous; setters write through and wait for the file
// (QSettings::sync and its status), throwing StorageError when the write
// fails. Before init() every writer and the playlist and favourites getters
// throw StorageStateError ("StorageService not initialized. Call init()
// first."); the other getters answer their defaults.
//
// Use from the UI thread only; decodeChannelCacheFile may run anywhere.
#include "core/models/content_item.h"
#include "core/models/favorites.h"
#include "core/models/playlist_entry.h"
#include "core/models/xtream_account.h"
#include "core/storage/parental_pin.h"
#include "core/storage/storage_error.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSettings;

namespace vexo {

class SerialQueue;

// What a service instance uses; every field has a default for the app.
struct StorageOptions {
    // The INI file; empty: "preferences.ini" in the support folder.
    QString settingsPath;
    // The application-support folder; empty: QStandardPaths::AppDataLocation.
    QString supportDirectory;
    // Current local time; empty: QDateTime::currentDateTime.
    std::function<QDateTime()> clock;
    // PBKDF2 rounds for a newly stored parental code.
    int parentalPinIterations = kParentalPinIterations;
};

namespace prefs_key {
inline constexpr char kPlaylists[] = "playlists";
inline constexpr char kLanguage[] = "language";
inline constexpr char kRecentlyWatched[] = "recently_watched";
inline constexpr char kFavoriteItems[] = "favorite_items_v2";
inline constexpr char kFavoriteFolders[] = "favorite_folders_v2";
inline constexpr char kOldFavorites[] = "favorites";
// Elements of the old favourites list that could not be read, kept aside.
inline constexpr char kUnreadableOldFavorites[] = "favorites_unreadable";
inline constexpr char kOldChannelsAll[] = "channels_all";
inline constexpr char kChannelsPrefix[] = "channels_";
inline constexpr char kChannelsOwnerPrefix[] = "channels_owner_";
inline constexpr char kChannelsOwner[] = "channels_owner_all";
inline constexpr char kRefreshOnNextStart[] = "refresh_on_next_start";
inline constexpr char kXtreamAccount[] = "xtream_account";
inline constexpr char kHiddenCategoriesPrefix[] = "hidden_categories_";
inline constexpr char kProgressPrefix[] = "progress_";
inline constexpr char kSubtitleLift[] = "subtitle_lift";
inline constexpr char kSubtitleDarkBox[] = "subtitle_dark_box";
inline constexpr char kSubtitleColor[] = "subtitle_color";
inline constexpr char kSubtitleSize[] = "subtitle_size";
inline constexpr char kMotionEffects[] = "motion_effects";
inline constexpr char kParentalControl[] = "parental_control";
inline constexpr char kParentalPin[] = "parental_pin";
inline constexpr char kChangelogSeenVersion[] = "changelog_seen_version";
inline constexpr char kNoticeSeenVersion[] = "notice_seen_version";
inline constexpr char kDeviceId[] = "device_id";
inline constexpr char kDeviceKey[] = "device_key";
inline constexpr char kBackendUrl[] = "backend_url";
} // namespace prefs_key

class StorageService : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxRecentlyWatched = 20;
    static constexpr int kMaxWatchProgressEntries = 300;
    static constexpr int kSubtitleLiftMax = 10;
    static constexpr double kSubtitleSizeDefault = 36.0;
    static constexpr double kSubtitleSizeMin = 16.0;
    static constexpr double kSubtitleSizeMax = 60.0;
    static constexpr int kSubtitleColorMax = 5;

    // The application's instance, created on first use and kept for the run.
    static StorageService& instance();

    explicit StorageService(StorageOptions options = {}, QObject* parent = nullptr);
    ~StorageService() override;

    // ---- service -----------------------------------------------------------
    // Loads the preferences and, on the first successful call of a run, runs
    // the one-time steps: ensureDemoPlaylist, migrateFavorites, the old
    // channel-list migration, removal of "backend_url", and conversion of a
    // plain stored parental code into its hash. A failing step throws and
    // leaves the service uninitialised, so the next call repeats the steps.
    void init();
    bool isInitialized() const { return m_initialised; }
    // The process-wide preferences object (created on first use). The
    // subtitle store reads and writes its own keys through it.
    QSettings* sharedPreferences();
    // The application-support folder; throws StorageError "Unable to get
    // application support directory" when the platform has none.
    QString supportDirectory();
    QDateTime now() const;
    qint64 nowMs() const;

    // ---- playlists (the last entry is the active one) ------------------------
    // Stored order. An element that cannot be read is skipped (its text is
    // kept in the store and written back by every save, with a diagnostic).
    std::vector<PlaylistEntry> playlists() const;
    std::optional<PlaylistEntry> activePlaylist() const;
    void addPlaylist(const PlaylistEntry& entry);
    bool setActivePlaylist(const QString& id);
    void removePlaylist(const QString& id);
    void mergeRemotePlaylists(const std::vector<PlaylistEntry>& remote, const QStringList& keepKeys);
    // With both a demo and another entry: drops the demo. With neither: adds
    // the demo and caches its one channel, unless the cache files belong to
    // another stored playlist.
    void ensureDemoPlaylist();
    PlaylistEntry demoPlaylist() const;
    // The stored texts of "playlists" that do not read as entries.
    QStringList unreadablePlaylistTexts() const;

    // ---- channel cache files -------------------------------------------------
    // Queued behind every earlier save; completes when this write has ended
    // and fails with its error. The owner is "" while it runs and ownerKey
    // after it succeeded. Destroying the service drops the saves still
    // queued (their futures end cancelled) and waits for the file write
    // under way; that one's owner stays "".
    QFuture<void> saveChannelCache(ItemList items, const QString& ownerKey);
    QFuture<void> saveChannelCache(ItemVector items, const QString& ownerKey);
    // Completes when every save queued so far has ended; never fails.
    QFuture<void> writeTail() const;
    // part "live" or "rest".
    QString channelCacheFile(const QString& part);
    QString legacyChannelCacheFile();
    bool cacheOwnedBy(const QString& ownerKey) const;
    void clearChannelCacheOwner();
    bool refreshOnNextStart() const;
    void setRefreshOnNextStart(bool refresh);
    // Decodes a cache file (compacted items, file order); throws StorageError
    // when it does not decode. Pure; safe in a worker thread.
    static ItemVector decodeChannelCacheFile(const QString& path);
    // The same in a worker thread (QtConcurrent).
    static QFuture<ItemVector> decodeChannelCacheFileAsync(const QString& path);

    // ---- watch progress --------------------------------------------------------
    static QString progressKey(const QString& kind);
    // The stored map (an object; empty when missing, corrupt or before init).
    OrderedJson watchProgress(const QString& kind) const;
    std::optional<OrderedJson> watchProgressEntry(const QString& kind, const QString& itemKey) const;
    void saveWatchProgress(const QString& kind, const QString& itemKey, qint64 positionSeconds,
        qint64 durationSeconds, const QString& title, const std::optional<QString>& episodeId);
    void clearWatchProgressStore(const QString& kind);

    // ---- recently watched -----------------------------------------------------
    ItemVector recentlyWatched() const;
    void addRecentlyWatched(const ContentItem& item);
    void clearRecentlyWatchedStore();

    // ---- favourites -------------------------------------------------------------
    std::vector<FavoriteItem> favoriteItems() const;
    std::vector<FavoriteFolder> favoriteFolders() const;
    void saveFavoriteItems(const std::vector<FavoriteItem>& items);
    void saveFavoriteFolders(const std::vector<FavoriteFolder>& folders);
    void addFavoriteItem(const FavoriteItem& item);
    // Queries (stored order kept).
    std::vector<FavoriteItem> favoriteItemsOfSection(const QString& section) const;
    std::vector<FavoriteFolder> foldersOfSection(const QString& section) const;
    // Whatever their section.
    std::vector<FavoriteItem> itemsOfFolder(const QString& folderId) const;
    bool isFavorite(const QString& itemId, const QString& section) const;
    // Changes: read the whole list, change it, write it back (elements that
    // do not read stay as they are).
    void addFavoriteFolder(const FavoriteFolder& folder);
    // The first folder with the id gets the name, in place; no write when
    // none has it.
    void renameFavoriteFolder(const QString& folderId, const QString& newName);
    // The folders with the id, then every favourite filed in them (whatever
    // its section); both lists are written even when nothing matched.
    void deleteFavoriteFolder(const QString& folderId);
    // Every favourite of the item in the section, in any folder.
    void removeFavorite(const QString& itemId, const QString& section);
    // The old single list "favorites" into folders (a step of init).
    void migrateFavorites();

    // ---- hidden categories (an ordered set per section) ------------------------
    static QString hiddenCategoriesKey(const QString& section);
    QStringList hiddenCategories(const QString& section) const;
    void setCategoryHidden(const QString& section, const QString& name, bool hidden);
    void saveHiddenCategories(const QString& section, const QStringList& names);

    // ---- subtitle style -----------------------------------------------------------
    int subtitleLift() const;
    void setSubtitleLift(int lift);
    static int clampSubtitleLift(int lift);
    bool subtitleDarkBox() const;
    void setSubtitleDarkBox(bool on);
    int subtitleColorIndex() const;
    void setSubtitleColorIndex(int index);
    static int clampSubtitleColorIndex(int index);
    double subtitleSize() const;
    void setSubtitleSize(double size);
    static double clampSubtitleSize(double size);

    // ---- parental control -------------------------------------------------------
    bool parentalControlEnabled() const;
    void setParentalControl(bool enabled);
    // A non-empty code is stored (as its hash).
    bool hasParentalPin() const;
    // Whether code is the stored code; false when none is stored.
    bool checkParentalPin(const QString& code) const;
    // Stores the hash of code; the empty code stores "" (no code).
    void setParentalPin(const QString& code);

    // ---- motion and seen versions ----------------------------------------------
    QString motionEffects() const;
    void setMotionEffects(const QString& name);
    std::optional<QString> changelogSeenVersion() const;
    void setChangelogSeenVersion(const QString& version);
    std::optional<QString> noticeSeenVersion() const;
    void setNoticeSeenVersion(const QString& version);

    // ---- provider account -------------------------------------------------------
    void saveXtreamAccount(const XtreamAccountInfo& info);
    void clearXtreamAccount();
    // None when missing, empty, not decodable, or before init.
    std::optional<XtreamAccountInfo> readStoredXtreamAccount() const;

    // ---- language ---------------------------------------------------------------
    std::optional<QString> storedLanguage() const;
    void saveLanguage(const QString& code);
    // storedLanguage, else systemLanguage().
    QString initialLanguage(const std::function<QString()>& systemLanguage) const;

    // ---- device identity ----------------------------------------------------------
    std::optional<QString> hardwareId() const { return m_hardwareId; }
    void setHardwareId(const std::optional<QString>& hardwareId);
    // Start-up: holds hardwareId (trimmed, lower-cased, none when shorter
    // than 8 characters or the placeholder id) and, when one is known and no
    // "device_id" is stored, runs storeDeviceIdentity.
    void initDeviceIdentity(const std::optional<QString>& hardwareId);
    // With a hardware id: stores the derived "device_id", then "device_key".
    void storeDeviceIdentity();
    // Stored, else derived from the hardware id, else generated; a new value
    // is stored. Throw StorageStateError before init (after computing).
    QString deviceId();
    QString deviceKey();

private:
    struct StoredRecords {
        QStringList good; // element texts that read
        QStringList unreadable; // element texts kept as they are
    };

    QSettings& prefs() const;
    bool hasPrefs() const { return m_prefs != nullptr; }
    void writeValue(const char* key, const QVariant& value);
    void writeValue(const QString& key, const QVariant& value);
    void removeKey(const QString& key);
    void syncOrThrow();
    QVariant readValue(const QString& key) const;
    QStringList readStringList(const QString& key) const;
    std::optional<QString> readText(const QString& key) const;
    bool readBool(const QString& key, bool fallback) const;
    int readInt(const QString& key, int fallback) const;
    double readDouble(const QString& key, double fallback) const;

    void savePlaylists(const std::vector<PlaylistEntry>& entries);
    // Always: the save takes the files. OnlyUnowned: it is skipped (and
    // succeeds) when, at its turn, the files belong to another playlist.
    enum class CacheClaim { Always, OnlyUnowned };
    QFuture<void> queueChannelCacheSave(ItemList items, const QString& ownerKey, CacheClaim claim);
    // The owner named in the store is not ownerKey and is a stored entry's
    // id, or some stored entry cannot be read (it may be the owner).
    bool cacheHeldByAnotherPlaylist(const QString& ownerKey) const;
    void noteUnreadable(const char* key, int index, const QString& text, bool kept = true) const;
    void migrateChannelLists();
    void convertPlainParentalPin();

    StorageOptions m_options;
    std::unique_ptr<QSettings> m_settings; // the process-wide object
    QSettings* m_prefs = nullptr; // set by init
    bool m_initialised = false;
    std::optional<QString> m_supportDirectory;
    SerialQueue* m_writeQueue = nullptr; // the channel-cache write queue (writeTail)
    QFuture<void> m_runningWrite; // the worker of the newest cache-file write
    std::optional<QString> m_hardwareId;
    mutable QSet<QString> m_reportedUnreadable;
};

} // namespace vexo
