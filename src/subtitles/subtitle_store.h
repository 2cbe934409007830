#pragma once
// SubtitleStore: what the application remembers about subtitles between
// runs. Downloaded subtitle files live in "<support folder>/subtitles/", one
// UTF-8 ".sub" file each, written atomically; their index and the per-item
// records live under six preference keys that only this store touches:
//   "subtitle_cache_index_v1"  string list, one JSON object per CachedSubtitle
//   "subtitle_last_used_v1"    {itemKey: "lang" or "lang|vk"}
//   "subtitle_offsets_v1"      {timingKey: delay seconds}
//   "subtitle_speeds_v1"       {timingKey: speed factor}
//   "subtitle_tried_v1"        {itemKey: {vk: unix seconds}}
//   "subtitle_sync_asked_v1"   {ledgerKey: {"c": asks, "d": 0|1, "t": unix seconds}}
//
// Stored data is never lost to a bad neighbour: an index string that does
// not read (broken JSON, a wrong type, a "file" that is not a bare file name)
// is skipped by the readers and written back unchanged by every write, and
// its file is neither read nor deleted; a map value of the wrong type is left
// where it is. Only a whole key whose text is not a JSON object reads as
// empty and is replaced at the next write of that key.
//
// Writes run one after another in call order on the UI thread (each one
// reads its key afresh and writes it back whole before the next starts);
// reads are direct.
#include "core/models/json_text.h"
#include "core/storage/storage_service.h"
#include "subtitles/subtitle_types.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QSettings;

namespace vexo::subs {

namespace subtitle_key {
inline constexpr char kCacheIndex[] = "subtitle_cache_index_v1";
inline constexpr char kLastUsed[] = "subtitle_last_used_v1";
inline constexpr char kOffsets[] = "subtitle_offsets_v1";
inline constexpr char kSpeeds[] = "subtitle_speeds_v1";
inline constexpr char kTried[] = "subtitle_tried_v1";
inline constexpr char kSyncAsked[] = "subtitle_sync_asked_v1";
} // namespace subtitle_key

inline constexpr int kMaxIndexEntries = 200;
inline constexpr qint64 kKeepSeconds = 90LL * 24 * 3600; // 7,776,000
inline constexpr int kMaxTriedItems = 300;
inline constexpr int kMaxSyncLedgerKeys = 500;

// One entry of the subtitle index.
struct CachedSubtitle {
    QString itemId; // the item key
    QString lang;
    QString name; // language display name at download time
    QString provider;
    QString file; // bare file name inside the subtitles folder
    qint64 ts = 0; // created, ms since the Unix epoch
    qint64 lastUsed = 0; // ms; 0 = never recorded
    QString release;
    QString ref;
    std::optional<int> n;
    QString variantKey;
    std::optional<QueryParams> film;

    CachedSubtitle withLastUsed(qint64 ms) const
    {
        CachedSubtitle c = *this;
        c.lastUsed = ms;
        return c;
    }
    // Keys in this order: itemId, lang, name, provider, file, ts, release,
    // then ref, n, vk, film and u only when set.
    OrderedJson toJson() const;
    // None when the object does not read (see the header comment).
    static std::optional<CachedSubtitle> fromJson(const OrderedJson& json);
    bool sameVariant(const QString& item, const QString& language, const QString& vk) const
    {
        return itemId == item && lang == language && variantKey == vk;
    }
};

// "" for "", else the first 12 lower-case hex digits of SHA-256(ref).
QString subtitleVariantKey(const QString& ref);
// item|lang, then |vk when vk is non-empty.
QString timingKey(const QString& itemKey, const QString& lang, const QString& variantKey = {});
// <item>__<lang>[__<vk>].sub, item and lang with characters outside
// A-Z a-z 0-9 _ - made "_", the variant key with them removed.
QString subtitleFileName(const QString& itemKey, const QString& lang, const QString& variantKey);
// A name that stays inside its folder: non-empty, no "/", "\", ":" or "..".
bool isBareFileName(const QString& name);

struct LastUsed {
    QString lang;
    QString variantKey;
    bool operator==(const LastUsed&) const = default;
};

struct SyncLedgerEntry {
    bool answered = false;
    int asks = 0;
};

struct SubtitleStoreOptions {
    // The preferences and the support folder; null: StorageService::instance().
    StorageService* storage = nullptr;
    // The subtitles folder; empty: "subtitles" in the support folder.
    QString directory;
    // Now in ms since the Unix epoch; empty: the current time.
    std::function<qint64()> clockMs;
};

class SubtitleStore : public QObject {
    Q_OBJECT
public:
    // The application's instance, created on first use and kept for the run.
    static SubtitleStore& instance();

    explicit SubtitleStore(SubtitleStoreOptions options = {}, QObject* parent = nullptr);

    // Runs a write after every earlier one and answers its own result. The
    // store's writes are synchronous steps on the UI thread, so each runs
    // to its end inside the call, which keeps them in call order.
    template <typename F> auto enqueueWrite(F task) -> decltype(task()) { return task(); }

    // The folder, created on first use; empty when it cannot be made.
    QString subtitlesDir();
    qint64 nowMs() const;
    qint64 nowUnixSeconds() const { return nowMs() / 1000; }

    // ---- files and index -----------------------------------------------------
    QList<CachedSubtitle> readCacheIndex() const;
    // The index strings that do not read, in stored order.
    QStringList unreadableIndexTexts() const;
    // Writes entries (after the unreadable strings, which stay); the error
    // text on failure.
    std::optional<QString> writeCacheIndex(const QList<CachedSubtitle>& entries);
    // The item's entries, newest ts first.
    QList<CachedSubtitle> cachedSubtitles(const QString& itemKey) const;
    QCoro::Task<std::optional<CachedSubtitle>> saveSubtitle(QString text, std::optional<QueryParams> film,
        QString itemKey, QString lang, QString name, std::optional<int> n, QString provider, QString ref,
        QString release);
    QCoro::Task<std::optional<QString>> readSubtitleText(CachedSubtitle entry);
    // Removes the entry, its file and its timing; the error text on failure.
    QCoro::Task<std::optional<QString>> deleteSubtitle(CachedSubtitle entry);

    // ---- last used -----------------------------------------------------------------
    QCoro::Task<std::optional<QString>> setLastUsed(QString itemKey, QString lang, QString variantKey);
    std::optional<LastUsed> lastUsedFor(const QString& itemKey) const;
    // Empty when any value is not a string.
    QHash<QString, QString> readLastUsed() const;

    // ---- timing ---------------------------------------------------------------------
    double storedOffset(const QString& itemKey, const QString& lang, const QString& variantKey = {}) const;
    QCoro::Task<std::optional<QString>> saveOffset(
        QString itemKey, QString lang, QString variantKey, double delay);
    // A stored value strictly inside (0.5, 2.0); 1.0 otherwise.
    double storedSpeed(const QString& itemKey, const QString& lang, const QString& variantKey = {}) const;
    QCoro::Task<std::optional<QString>> saveSpeed(
        QString itemKey, QString lang, QString variantKey, double speed);

    // ---- tried versions ---------------------------------------------------------------
    QCoro::Task<> markTried(QString itemKey, QString ref);
    QSet<QString> triedVariantKeysFor(const QString& itemKey) const;
    QHash<QString, QHash<QString, qint64>> readTriedLedger() const;

    // ---- sync ledger --------------------------------------------------------------------
    SyncLedgerEntry syncLedgerEntry(const QString& ledgerKey) const;
    QCoro::Task<> recordSyncAsked(QString ledgerKey, bool answered);
    QCoro::Task<> markSyncAnswered(QString ledgerKey) { return recordSyncAsked(std::move(ledgerKey), true); }

    // ---- prune ----------------------------------------------------------------------------
    QCoro::Task<> pruneSubtitles();
    // The prune, at the first call of the run only (a process-wide flag set
    // before the prune starts).
    QCoro::Task<> pruneSubtitlesOnce();
    // Tests: the next pruneSubtitlesOnce prunes again.
    static void resetPruneOnceFlag();

    // The map stored under key; empty when absent or not a JSON object.
    OrderedJson readJsonMap(const char* key) const;

private:
    QSettings* prefs() const;
    StorageService& storage() const;
    std::optional<QString> writeJsonMap(const char* key, const OrderedJson& map);
    std::optional<QString> syncPrefs();
    std::optional<QString> writeIndexTexts(const QStringList& texts);
    // Removes the entries of one variant and writes the index.
    std::optional<QString> removeVariant(const QString& itemId, const QString& lang, const QString& vk);
    void moveLegacyTiming(const QString& itemKey, const QString& lang, const QString& variantKey);
    void clearTiming(const QString& itemId, const QString& lang, const QString& variantKey);
    QString filePath(const QString& name);

    SubtitleStoreOptions m_options;
    std::optional<QString> m_directory;
};

} // namespace vexo::subs
