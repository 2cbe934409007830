/*
 * Keeps downloaded subtitle texts as .sub files in one folder and everything known about them in
 * the shared preferences: an index of entries, plus JSON maps for timing offsets, speeds, last
 * used choice, tried versions and sync requests. The pieces meet through one identity, made of
 * item key, language and a variant key hashed from the ref; it picks the index entry, the file
 * name and the timing keys. Public writers are coroutines that do a whole read, change and write
 * of a map inside enqueueWrite, while the const readers parse the preferences afresh on each call.
 * Saving writes the file before the index names it, and pruning rewrites the index before it
 * deletes files.
 */
#include "subtitles/subtitle_store.h"

#include "core/base/durable_file.h"
#include "core/base/log.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <algorithm>
#include <atomic>
#include <cmath>

namespace vexo::subs {

namespace {

const QString kTag = QStringLiteral("[SUBTITLES] ");
// Shared by the whole process rather than by one store, so a second store does not start another
// prune through pruneSubtitlesOnce.
std::atomic_bool g_pruneStarted { false };

// Gives a pointer into the given object, so that object must outlive the result and stay
// unmodified meanwhile. Null means the key is absent or the value is no object; a stored JSON null
// still gives a non-null pointer, which callers have to check by type.
const OrderedJson* member(const OrderedJson& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    if (it == object.end())
        return nullptr;
    return &*it;
}

// A missing key and a JSON null both give an empty string, so callers cannot tell them apart.
// Other values, numbers for instance, are turned into text rather than refused.
QString textOf(const OrderedJson& object, const char* key)
{
    const OrderedJson* v = member(object, key);
    return v && !v->is_null() ? jsonValueText(*v) : QString();
}

// A number's integer part.
std::optional<qint64> numberOf(const OrderedJson* v)
{
    if (!v || !v->is_number())
        return std::nullopt;
    return jsonInteger(*v);
}

// Works on single UTF-16 units and lets only ASCII letters and digits through. With the flag set,
// '-' and '_' also stay and each other unit becomes '_', so "s1:e2" gives "s1_e2" and a character
// outside the BMP gives two underscores. Without it, the other units are simply dropped.
QString cleaned(const QString& s, bool keepDashAndUnderscore)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        const char16_t u = c.unicode();
        const bool alnum = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
        if (alnum || (keepDashAndUnderscore && (u == '_' || u == '-')))
            out += c;
        else if (keepDashAndUnderscore)
            out += QLatin1Char('_');
    }
    return out;
}

std::optional<CachedSubtitle> decodeEntry(const QString& text)
{
    const std::optional<OrderedJson> json = parseJson(text);
    if (!json)
        return std::nullopt;
    return CachedSubtitle::fromJson(*json);
}

// The "file" of an index string that does not read, when it is a bare name:
// its file is kept by the prune.
QString fileOfUnreadable(const QString& text)
{
    const std::optional<OrderedJson> json = parseJson(text);
    if (!json || !json->is_object())
        return {};
    const OrderedJson* f = member(*json, "file");
    if (!f || !f->is_string())
        return {};
    const QString name = toQString(f->get<std::string>());
    return isBareFileName(name) ? name : QString();
}

// Saving and using both count as activity, so an entry saved long ago but used yesterday ranks by
// yesterday. The prune sorts and expires by this value.
qint64 newestOf(const CachedSubtitle& e)
{
    return std::max(e.ts, e.lastUsed);
}

} // namespace

// ---- CachedSubtitle -----------------------------------------------------------

OrderedJson CachedSubtitle::toJson() const
{
    OrderedJson j = OrderedJson::object();
    j["itemId"] = toStdString(itemId);
    j["lang"] = toStdString(lang);
    j["name"] = toStdString(name);
    j["provider"] = toStdString(provider);
    j["file"] = toStdString(file);
    j["ts"] = ts;
    j["release"] = toStdString(release);
    if (!ref.isEmpty())
        j["ref"] = toStdString(ref);
    if (n)
        j["n"] = *n;
    if (!variantKey.isEmpty())
        j["vk"] = toStdString(variantKey);
    if (film && !film->isEmpty()) {
        OrderedJson f = OrderedJson::object();
        for (const auto& [k, v] : *film)
            f[toStdString(k)] = toStdString(v);
        j["film"] = std::move(f);
    }
    if (lastUsed > 0)
        j["u"] = lastUsed;
    return j;
}

// Refuses the entry in three cases: the value is no object, "file" is not a bare name, or "ts" is
// present without being a number. Bad optional fields are ignored instead. A refusal does not lose
// the stored text, because writeCacheIndex carries unreadable texts along.
std::optional<CachedSubtitle> CachedSubtitle::fromJson(const OrderedJson& json)
{
    if (!json.is_object())
        return std::nullopt;
    CachedSubtitle c;
    c.itemId = textOf(json, "itemId");
    c.lang = textOf(json, "lang");
    c.name = textOf(json, "name");
    c.provider = textOf(json, "provider");
    c.file = textOf(json, "file");
    // The name is later joined to the subtitles folder for reading and deleting, so one that could
    // lead elsewhere makes the entry unreadable here.
    if (!isBareFileName(c.file))
        return std::nullopt;
    // A missing "ts" is accepted and leaves the default, but a "ts" of null or text rejects the
    // entry.
    if (const OrderedJson* ts = member(json, "ts")) {
        const std::optional<qint64> v = numberOf(ts);
        if (!v)
            return std::nullopt;
        c.ts = *v;
    }
    c.release = textOf(json, "release");
    c.ref = textOf(json, "ref");
    // Values below 1 count as no number, and larger ones are clamped to the int maximum before the
    // cast so that it cannot wrap.
    if (const std::optional<qint64> n = numberOf(member(json, "n")); n && *n >= 1)
        c.n = int(std::min<qint64>(*n, std::numeric_limits<int>::max()));
    // Entries stored without a "vk" get the key computed from their ref. With an empty ref as
    // well, the key stays empty, which is the form that saveSubtitle looks for when it replaces
    // older entries.
    const OrderedJson* vk = member(json, "vk");
    if (vk && vk->is_string() && !vk->get<std::string>().empty())
        c.variantKey = toQString(vk->get<std::string>());
    else
        c.variantKey = subtitleVariantKey(c.ref);
    if (const OrderedJson* film = member(json, "film"); film && film->is_object()) {
        QueryParams params;
        for (auto it = film->begin(); it != film->end(); ++it)
            params.append({ toQString(it.key()), jsonValueText(it.value()) });
        c.film = params;
    }
    if (const std::optional<qint64> u = numberOf(member(json, "u")); u && *u > 0)
        c.lastUsed = *u;
    return c;
}

// ---- keys ------------------------------------------------------------------------

QString subtitleVariantKey(const QString& ref)
{
    if (ref.isEmpty())
        return {};
    return QString::fromLatin1(
        QCryptographicHash::hash(ref.toUtf8(), QCryptographicHash::Sha256).toHex().left(12));
}

// Item "m7" with language "en" gives "m7|en", and with variant "0a1b2c3d4e5f" it gives
// "m7|en|0a1b2c3d4e5f". The short form is what moveLegacyTiming looks up as its source.
QString timingKey(const QString& itemKey, const QString& lang, const QString& variantKey)
{
    QString k = itemKey + QLatin1Char('|') + lang;
    if (!variantKey.isEmpty())
        k += QLatin1Char('|') + variantKey;
    return k;
}

// Item "m7:1:2", language "pt-BR" and variant "0a1b2c3d4e5f" give
// "m7_1_2__pt-BR__0a1b2c3d4e5f.sub"; without a variant the last part and its separator are left
// out. The prune recognises files by the ".sub" ending, so the two must change together.
QString subtitleFileName(const QString& itemKey, const QString& lang, const QString& variantKey)
{
    QString name = cleaned(itemKey, true) + QStringLiteral("__") + cleaned(lang, true);
    const QString vk = cleaned(variantKey, false);
    if (!vk.isEmpty())
        name += QStringLiteral("__") + vk;
    return name + QStringLiteral(".sub");
}

// Rejects path separators of both styles, a colon, NUL and ".." anywhere, so even "a..b.sub"
// fails. Joining an accepted name to a folder therefore cannot climb out of it.
bool isBareFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QLatin1Char(':')) && !name.contains(QLatin1String(".."))
        && !name.contains(QChar(0));
}

// ---- store -------------------------------------------------------------------------

SubtitleStore& SubtitleStore::instance()
{
    static SubtitleStore* store = new SubtitleStore();
    return *store;
}

SubtitleStore::SubtitleStore(SubtitleStoreOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
{
}

StorageService& SubtitleStore::storage() const
{
    return m_options.storage ? *m_options.storage : StorageService::instance();
}

QSettings* SubtitleStore::prefs() const
{
    return storage().sharedPreferences();
}

// Milliseconds, from the clock in the options when one is set. The tried and sync ledgers are
// stamped in seconds through nowUnixSeconds instead.
qint64 SubtitleStore::nowMs() const
{
    return m_options.clockMs ? m_options.clockMs() : QDateTime::currentMSecsSinceEpoch();
}

// An empty result means there is no usable folder. Only a success is remembered in m_directory, so
// after a failure the next call tries again.
QString SubtitleStore::subtitlesDir()
{
    if (m_directory)
        return *m_directory;
    QString dir = m_options.directory;
    if (dir.isEmpty()) {
        try {
            dir = storage().supportDirectory() + QStringLiteral("/subtitles");
        } catch (const std::exception& e) {
            debugLog(kTag + QStringLiteral("no subtitles folder: ") + QString::fromUtf8(e.what()));
            return {};
        }
    }
    if (!QDir().mkpath(dir)) {
        debugLog(kTag + QStringLiteral("the subtitles folder cannot be made"));
        return {};
    }
    m_directory = dir;
    return dir;
}

// Empty when the folder is unavailable or the name is not bare. Callers must check for that before
// they touch the disk.
QString SubtitleStore::filePath(const QString& name)
{
    const QString dir = subtitlesDir();
    if (dir.isEmpty() || !isBareFileName(name))
        return {};
    return dir + QLatin1Char('/') + name;
}

// As in the other methods here that return an optional string, a value is the error text and
// nullopt means success, so a true result in an if is the failure branch.
std::optional<QString> SubtitleStore::syncPrefs()
{
    QSettings* s = prefs();
    s->sync();
    if (s->status() == QSettings::NoError)
        return std::nullopt;
    // A QSettings object keeps its first error for good (a damaged line read
    // at the start, say). A fresh object over the same file (it shares the
    // pending changes) tells whether this write reached the file.
    QSettings probe(s->fileName(), s->format());
    probe.sync();
    if (probe.status() != QSettings::NoError)
        return QStringLiteral("The preferences could not be written.");
    return std::nullopt;
}

// Absent, unparsable and non-object texts all read as an empty object, so callers can look up and
// assign keys without checking the type first.
OrderedJson SubtitleStore::readJsonMap(const char* key) const
{
    const QString text = prefs()->value(QString::fromLatin1(key)).toString();
    if (text.isEmpty())
        return OrderedJson::object();
    std::optional<OrderedJson> json = parseJson(text);
    if (!json || !json->is_object())
        return OrderedJson::object();
    return std::move(*json);
}

std::optional<QString> SubtitleStore::writeJsonMap(const char* key, const OrderedJson& map)
{
    prefs()->setValue(QString::fromLatin1(key), dumpJsonText(map));
    return syncPrefs();
}

// Skips texts that do not decode. Code that writes the list back has to go through
// writeCacheIndex, which adds the skipped ones again.
QList<CachedSubtitle> SubtitleStore::readCacheIndex() const
{
    QList<CachedSubtitle> entries;
    for (const QString& text :
        prefs()->value(QString::fromLatin1(subtitle_key::kCacheIndex)).toStringList()) {
        if (std::optional<CachedSubtitle> e = decodeEntry(text))
            entries.append(std::move(*e));
    }
    return entries;
}

QStringList SubtitleStore::unreadableIndexTexts() const
{
    QStringList bad;
    for (const QString& text :
        prefs()->value(QString::fromLatin1(subtitle_key::kCacheIndex)).toStringList()) {
        if (!decodeEntry(text))
            bad << text;
    }
    return bad;
}

std::optional<QString> SubtitleStore::writeIndexTexts(const QStringList& texts)
{
    prefs()->setValue(QString::fromLatin1(subtitle_key::kCacheIndex), texts);
    return syncPrefs();
}

// Replaces the whole stored list, so entries must hold everything that is to survive, not just the
// changed ones. Texts that could not be decoded are read again from the preferences and put first;
// without that step any save would erase them.
std::optional<QString> SubtitleStore::writeCacheIndex(const QList<CachedSubtitle>& entries)
{
    QStringList texts = unreadableIndexTexts();
    for (const CachedSubtitle& e : entries)
        texts << dumpJsonText(e.toJson());
    return writeIndexTexts(texts);
}

QList<CachedSubtitle> SubtitleStore::cachedSubtitles(const QString& itemKey) const
{
    if (itemKey.isEmpty())
        return {};
    QList<CachedSubtitle> mine;
    for (const CachedSubtitle& e : readCacheIndex()) {
        if (e.itemId == itemKey)
            mine.append(e);
    }
    // Newest save first; the stable sort leaves entries with equal times in index order.
    std::stable_sort(mine.begin(), mine.end(), [](const auto& a, const auto& b) { return a.ts > b.ts; });
    return mine;
}

// Touches only the index. The file and the timing are left to the caller, so readSubtitleText can
// drop an entry while its timing stays.
std::optional<QString> SubtitleStore::removeVariant(
    const QString& itemId, const QString& lang, const QString& vk)
{
    QList<CachedSubtitle> entries = readCacheIndex();
    entries.removeIf([&](const CachedSubtitle& e) { return e.sameVariant(itemId, lang, vk); });
    return writeCacheIndex(entries);
}

// Moves offset and speed from the key without a variant to the one with it, so timing the user has
// set survives when saveSubtitle replaces an entry. Call it with a non-empty variant key,
// otherwise both keys are the same.
void SubtitleStore::moveLegacyTiming(const QString& itemKey, const QString& lang, const QString& variantKey)
{
    const std::string from = toStdString(timingKey(itemKey, lang));
    const std::string to = toStdString(timingKey(itemKey, lang, variantKey));
    for (const char* key : { subtitle_key::kOffsets, subtitle_key::kSpeeds }) {
        OrderedJson map = readJsonMap(key);
        const auto it = map.find(from);
        if (it == map.end())
            continue;
        // Copied before the erase, which invalidates the iterator.
        OrderedJson value = *it;
        map.erase(it);
        // A value already stored under the variant wins, and the older one is then discarded.
        if (!map.contains(to))
            map[to] = std::move(value);
        writeJsonMap(key, map);
    }
}

void SubtitleStore::clearTiming(const QString& itemId, const QString& lang, const QString& variantKey)
{
    if (itemId.isEmpty() || lang.isEmpty())
        return;
    const std::string k = toStdString(timingKey(itemId, lang, variantKey));
    for (const char* key : { subtitle_key::kOffsets, subtitle_key::kSpeeds }) {
        OrderedJson map = readJsonMap(key);
        // The map is written back only when something was erased, which spares a preferences sync
        // for subtitles without timing.
        if (map.erase(k) > 0)
            writeJsonMap(key, map);
    }
}

// Stores the text and its index entry, replacing any entry of the same variant, and returns the
// entry or nullopt on failure. Parameters are taken by value, so the coroutine frame owns them and
// the lambda can capture them by reference.
QCoro::Task<std::optional<CachedSubtitle>> SubtitleStore::saveSubtitle(QString text,
    std::optional<QueryParams> film, QString itemKey, QString lang, QString name, std::optional<int> n,
    QString provider, QString ref, QString release)
{
    if (itemKey.isEmpty() || text.isEmpty())
        co_return std::nullopt;
    co_return enqueueWrite([&]() -> std::optional<CachedSubtitle> {
        const QString vk = subtitleVariantKey(ref);
        const QString fileName = subtitleFileName(itemKey, lang, vk);
        const QString path = filePath(fileName);
        if (path.isEmpty()) {
            debugLog(kTag + QStringLiteral("save failed: no subtitles folder"));
            return std::nullopt;
        }
        // The file goes first: if this fails, the index is still unchanged and names no file that
        // was not written.
        if (const QString error = writeFileDurably(path, text.toUtf8()); !error.isEmpty()) {
            debugLog(kTag + QStringLiteral("save failed: ") + error);
            return std::nullopt;
        }
        QList<CachedSubtitle> entries = readCacheIndex();
        // An entry without a variant key that holds exactly this text is the same subtitle saved
        // without a ref. It is removed in favour of the keyed one, and its timing moves along.
        // Entries whose text differs or whose file cannot be read stay.
        if (!vk.isEmpty()) {
            for (qsizetype i = 0; i < entries.size();) {
                // A copy, because removeAt below shifts the list while the entry's file name is
                // still needed. The index i does not advance after a removal, since the next entry
                // has moved into its place.
                const CachedSubtitle old = entries[i];
                if (!old.sameVariant(itemKey, lang, QString())) {
                    ++i;
                    continue;
                }
                QFile f(filePath(old.file));
                if (!f.exists() || !f.open(QIODevice::ReadOnly)) {
                    ++i;
                    continue;
                }
                const QString oldText = QString::fromUtf8(f.readAll());
                f.close();
                if (oldText != text) {
                    ++i;
                    continue;
                }
                entries.removeAt(i);
                // The old entry may name the very file that was just written, which must not be
                // deleted.
                if (old.file != fileName)
                    QFile::remove(filePath(old.file));
                moveLegacyTiming(itemKey, lang, vk);
            }
        }
        // Saving the same variant again replaces its entry instead of adding a second one.
        entries.removeIf([&](const CachedSubtitle& e) { return e.sameVariant(itemKey, lang, vk); });
        CachedSubtitle entry;
        entry.itemId = itemKey;
        entry.lang = lang;
        entry.name = name;
        entry.provider = provider;
        entry.file = fileName;
        // Both times are set, so a new entry counts as just used when the prune ranks it.
        entry.ts = entry.lastUsed = nowMs();
        entry.release = release;
        entry.ref = ref;
        entry.n = n;
        entry.variantKey = vk;
        entry.film = film;
        entries.append(entry);
        if (const std::optional<QString> error = writeCacheIndex(entries)) {
            debugLog(kTag + QStringLiteral("save failed: ") + *error);
            return std::nullopt;
        }
        debugLog(kTag + QStringLiteral("saved ") + itemKey + QLatin1Char('/') + lang
            + (vk.isEmpty() ? QString() : QLatin1Char('/') + vk) + QStringLiteral(" (")
            + QString::number(text.size()) + QStringLiteral(" chars)"));
        return entry;
    });
}

// A file that exists but cannot be opened leaves the index alone, as the trouble may pass. Only a
// file that is gone costs the entry its place in the index.
QCoro::Task<std::optional<QString>> SubtitleStore::readSubtitleText(CachedSubtitle entry)
{
    const QString path = filePath(entry.file);
    if (path.isEmpty()) {
        debugLog(kTag + QStringLiteral("read failed: no readable file for ") + entry.itemId);
        co_return std::nullopt;
    }
    QFile f(path);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly)) {
            debugLog(
                kTag + QStringLiteral("read failed: ") + entry.file + QStringLiteral(" cannot be opened"));
            co_return std::nullopt;
        }
        co_return QString::fromUtf8(f.readAll());
    }
    enqueueWrite([&] {
        // Checked again inside the write step, because the file may have been saved anew since the
        // first check, and its entry must then stay.
        if (!QFile::exists(path))
            removeVariant(entry.itemId, entry.lang, entry.variantKey);
        return 0;
    });
    co_return std::nullopt;
}

// A file that is already gone is no error; the index entry is still removed. Timing is cleared
// only after the index has been written, so a failed write leaves the offset and speed of the
// still listed entry in place.
QCoro::Task<std::optional<QString>> SubtitleStore::deleteSubtitle(CachedSubtitle entry)
{
    co_return enqueueWrite([&]() -> std::optional<QString> {
        const QString path = filePath(entry.file);
        if (!path.isEmpty() && QFile::exists(path))
            QFile::remove(path);
        if (std::optional<QString> error = removeVariant(entry.itemId, entry.lang, entry.variantKey))
            return error;
        clearTiming(entry.itemId, entry.lang, entry.variantKey);
        return std::nullopt;
    });
}

// ---- last used -------------------------------------------------------------------

QCoro::Task<std::optional<QString>> SubtitleStore::setLastUsed(
    QString itemKey, QString lang, QString variantKey)
{
    if (itemKey.isEmpty())
        co_return std::nullopt;
    const qint64 at = nowMs();
    co_return enqueueWrite([&]() -> std::optional<QString> {
        OrderedJson map = readJsonMap(subtitle_key::kLastUsed);
        map[toStdString(itemKey)]
            = toStdString(variantKey.isEmpty() ? lang : lang + QLatin1Char('|') + variantKey);
        if (std::optional<QString> error = writeJsonMap(subtitle_key::kLastUsed, map))
            return error;
        QList<CachedSubtitle> entries = readCacheIndex();
        for (CachedSubtitle& e : entries) {
            if (e.sameVariant(itemKey, lang, variantKey)) {
                e.lastUsed = at;
                return writeCacheIndex(entries);
            }
        }
        return std::nullopt;
    });
}

std::optional<LastUsed> SubtitleStore::lastUsedFor(const QString& itemKey) const
{
    if (itemKey.isEmpty())
        return std::nullopt;
    const OrderedJson map = readJsonMap(subtitle_key::kLastUsed);
    // The temporary key string lives until the end of this statement, which is enough because the
    // result points into map and not into the key. The map must stay a named local for the same
    // reason.
    const OrderedJson* v = member(map, toStdString(itemKey).c_str());
    if (!v || !v->is_string())
        return std::nullopt;
    const QString value = toQString(v->get<std::string>());
    // Splits at the first bar, so "en|0a1b2c3d4e5f" gives language "en" and that variant, while
    // plain "en" gives an empty variant. This relies on the language itself containing no bar.
    const qsizetype bar = value.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return LastUsed { value, QString() };
    return LastUsed { value.left(bar), value.mid(bar + 1) };
}

// Returns the values unsplit, still in the "lang|variant" form. One value that is not a string
// empties the whole result, whereas lastUsedFor looks only at its own key.
QHash<QString, QString> SubtitleStore::readLastUsed() const
{
    QHash<QString, QString> out;
    const OrderedJson map = readJsonMap(subtitle_key::kLastUsed);
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (!it->is_string())
            return {};
        out.insert(toQString(it.key()), toQString(it->get<std::string>()));
    }
    return out;
}

// ---- timing ----------------------------------------------------------------------

double SubtitleStore::storedOffset(
    const QString& itemKey, const QString& lang, const QString& variantKey) const
{
    if (itemKey.isEmpty())
        return 0.0;
    const OrderedJson map = readJsonMap(subtitle_key::kOffsets);
    const OrderedJson* v = member(map, toStdString(timingKey(itemKey, lang, variantKey)).c_str());
    if (!v || !v->is_number())
        return 0.0;
    const double d = v->get<double>();
    return std::isfinite(d) ? d : 0.0;
}

QCoro::Task<std::optional<QString>> SubtitleStore::saveOffset(
    QString itemKey, QString lang, QString variantKey, double delay)
{
    if (itemKey.isEmpty())
        co_return std::nullopt;
    co_return enqueueWrite([&]() -> std::optional<QString> {
        OrderedJson map = readJsonMap(subtitle_key::kOffsets);
        const std::string k = toStdString(timingKey(itemKey, lang, variantKey));
        // Zero is what storedOffset returns for a missing key, so it is stored by erasing the key.
        // Values that are not finite have no JSON number form and are erased too.
        if (delay == 0.0 || !std::isfinite(delay))
            map.erase(k);
        else
            map[k] = delay;
        return writeJsonMap(subtitle_key::kOffsets, map);
    });
}

double SubtitleStore::storedSpeed(
    const QString& itemKey, const QString& lang, const QString& variantKey) const
{
    if (itemKey.isEmpty())
        return 1.0;
    const OrderedJson map = readJsonMap(subtitle_key::kSpeeds);
    const OrderedJson* v = member(map, toStdString(timingKey(itemKey, lang, variantKey)).c_str());
    if (!v || !v->is_number())
        return 1.0;
    const double s = v->get<double>();
    // Both bounds are exclusive: 1.25 is returned as it is, while 0.5 and 2.0 give normal speed. A
    // NaN fails both comparisons and gives 1.0 as well.
    return s > 0.5 && s < 2.0 ? s : 1.0;
}

QCoro::Task<std::optional<QString>> SubtitleStore::saveSpeed(
    QString itemKey, QString lang, QString variantKey, double speed)
{
    if (itemKey.isEmpty())
        co_return std::nullopt;
    co_return enqueueWrite([&]() -> std::optional<QString> {
        OrderedJson map = readJsonMap(subtitle_key::kSpeeds);
        const std::string k = toStdString(timingKey(itemKey, lang, variantKey));
        // Normal speed is stored as no key at all, matching the default of storedSpeed.
        if (speed == 1.0 || !std::isfinite(speed))
            map.erase(k);
        else
            map[k] = speed;
        return writeJsonMap(subtitle_key::kSpeeds, map);
    });
}

// ---- tried versions --------------------------------------------------------------

namespace {
// The largest numeric value of an item of the tried ledger (0 without one).
qint64 newestTry(const OrderedJson& item)
{
    qint64 newest = 0;
    if (!item.is_object())
        return 0;
    for (const OrderedJson& v : item) {
        if (const std::optional<qint64> t = numberOf(&v))
            newest = std::max(newest, *t);
    }
    return newest;
}

// Keeps the `keep` keys whose rank is highest, in their stored order.
void keepNewest(OrderedJson& map, int keep, const std::function<qint64(const OrderedJson&)>& rank)
{
    // Nothing is ranked or removed until the map exceeds the limit. With a limit of 2 and ranks
    // a=5, b=9, c=7, only a is erased, leaving b and c.
    if (int(map.size()) <= keep)
        return;
    std::vector<std::pair<qint64, std::string>> ranked;
    for (auto it = map.begin(); it != map.end(); ++it)
        ranked.emplace_back(rank(it.value()), it.key());
    // The sort works on copied keys, so the map keeps its own order. Among equal ranks the stable
    // sort favours the key stored earlier.
    std::stable_sort(
        ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = size_t(keep); i < ranked.size(); ++i)
        map.erase(ranked[i].second);
}
} // namespace

QCoro::Task<> SubtitleStore::markTried(QString itemKey, QString ref)
{
    if (itemKey.isEmpty() || ref.isEmpty())
        co_return;
    const QString vk = subtitleVariantKey(ref);
    const qint64 at = nowUnixSeconds();
    enqueueWrite([&] {
        OrderedJson ledger = readJsonMap(subtitle_key::kTried);
        // A reference into the ledger, created as null when the item is new and then made an
        // object. It must not be used after keepNewest, which can erase and move elements.
        OrderedJson& item = ledger[toStdString(itemKey)];
        if (!item.is_object())
            item = OrderedJson::object();
        item[toStdString(vk)] = at;
        keepNewest(ledger, kMaxTriedItems, newestTry);
        if (const std::optional<QString> error = writeJsonMap(subtitle_key::kTried, ledger))
            debugLog(kTag + QStringLiteral("markTried failed: ") + *error);
        return 0;
    });
}

// Leaves out non-numeric times and items left with no version, so an item found in the result has
// at least one tried version.
QHash<QString, QHash<QString, qint64>> SubtitleStore::readTriedLedger() const
{
    QHash<QString, QHash<QString, qint64>> out;
    const OrderedJson ledger = readJsonMap(subtitle_key::kTried);
    for (auto it = ledger.begin(); it != ledger.end(); ++it) {
        if (!it->is_object())
            continue;
        QHash<QString, qint64> versions;
        for (auto v = it->begin(); v != it->end(); ++v) {
            if (const std::optional<qint64> t = numberOf(&v.value()))
                versions.insert(toQString(v.key()), *t);
        }
        if (!versions.isEmpty())
            out.insert(toQString(it.key()), versions);
    }
    return out;
}

QSet<QString> SubtitleStore::triedVariantKeysFor(const QString& itemKey) const
{
    QSet<QString> keys;
    if (itemKey.isEmpty())
        return keys;
    const QHash<QString, qint64> versions = readTriedLedger().value(itemKey);
    for (auto it = versions.begin(); it != versions.end(); ++it)
        keys.insert(it.key());
    return keys;
}

// ---- sync ledger ---------------------------------------------------------------------

namespace {
// A missing, non-numeric or non-positive count reads as 0, and a huge one is clamped so that the
// narrowing to int cannot wrap.
int asksOf(const OrderedJson& entry)
{
    const std::optional<qint64> c = numberOf(member(entry, "c"));
    return c && *c > 0 ? int(std::min<qint64>(*c, std::numeric_limits<int>::max())) : 0;
}
bool answeredOf(const OrderedJson& entry)
{
    const OrderedJson* d = member(entry, "d");
    return d && d->is_number() && d->get<double>() == 1.0;
}
} // namespace

SyncLedgerEntry SubtitleStore::syncLedgerEntry(const QString& ledgerKey) const
{
    const OrderedJson ledger = readJsonMap(subtitle_key::kSyncAsked);
    const OrderedJson* entry = member(ledger, toStdString(ledgerKey).c_str());
    if (!entry || !entry->is_object())
        return {};
    return { answeredOf(*entry), asksOf(*entry) };
}

// Field "c" counts the requests recorded as unanswered, and "d" becomes 1 with the first answer
// and stays so. Recording false, false, true, false gives c = 1, 2, 2, 3 and d = 0, 0, 1, 1.
QCoro::Task<> SubtitleStore::recordSyncAsked(QString ledgerKey, bool answered)
{
    if (ledgerKey.isEmpty())
        co_return;
    const qint64 at = nowUnixSeconds();
    enqueueWrite([&] {
        OrderedJson ledger = readJsonMap(subtitle_key::kSyncAsked);
        const std::string k = toStdString(ledgerKey);
        // A damaged entry counts as an empty one and starts again from zero. The entry is rebuilt
        // from its three fields, so anything else stored in it is dropped.
        OrderedJson old = ledger.contains(k) && ledger[k].is_object() ? ledger[k] : OrderedJson::object();
        OrderedJson entry = OrderedJson::object();
        entry["c"] = asksOf(old) + (answered ? 0 : 1);
        entry["d"] = answered || answeredOf(old) ? 1 : 0;
        entry["t"] = at;
        ledger[k] = std::move(entry);
        // Ranked by time of the latest request; entries without a numeric "t" rank 0 and leave
        // first when the ledger is over its limit.
        keepNewest(ledger, kMaxSyncLedgerKeys,
            [](const OrderedJson& e) { return numberOf(member(e, "t")).value_or(0); });
        if (const std::optional<QString> error = writeJsonMap(subtitle_key::kSyncAsked, ledger))
            debugLog(kTag + QStringLiteral("sync ledger failed: ") + *error);
        return 0;
    });
}

// ---- prune ---------------------------------------------------------------------------

QCoro::Task<> SubtitleStore::pruneSubtitles()
{
    enqueueWrite([&] {
        const qint64 now = nowMs();
        const qint64 cutoffMs = now - kKeepSeconds * 1000;
        QList<CachedSubtitle> entries = readCacheIndex();
        const qsizetype total = entries.size();
        bool changed = false;
        for (CachedSubtitle& e : entries) {
            // An entry with no recorded use gets the current time, so it is not dropped for age in
            // this run and has a full keeping period ahead. The changed flag makes sure this is
            // stored even when nothing is dropped.
            if (e.lastUsed == 0) {
                e.lastUsed = now;
                changed = true;
            }
        }
        std::stable_sort(
            entries.begin(), entries.end(), [](const CachedSubtitle& a, const CachedSubtitle& b) {
                if (newestOf(a) != newestOf(b))
                    return newestOf(a) > newestOf(b);
                return a.ts > b.ts;
            });
        QList<CachedSubtitle> kept;
        QList<CachedSubtitle> dropped;
        for (const CachedSubtitle& e : entries) {
            // The list is sorted by latest activity, so once the limit is reached the remaining
            // entries are the least recently active ones.
            if (newestOf(e) < cutoffMs || kept.size() >= kMaxIndexEntries)
                dropped.append(e);
            else
                kept.append(e);
        }
        if (!dropped.isEmpty() || changed) {
            if (const std::optional<QString> error = writeCacheIndex(kept)) {
                debugLog(kTag + QStringLiteral("prune failed: ") + *error);
                // Stops before any timing or file is removed, since the stored index may still
                // list the dropped entries.
                return 0;
            }
        }
        for (const CachedSubtitle& e : dropped)
            clearTiming(e.itemId, e.lang, e.variantKey);

        // Files are judged by name against the kept entries, so leftovers that no index entry
        // mentions are removed too.
        QSet<QString> keepFiles;
        for (const CachedSubtitle& e : kept)
            keepFiles.insert(e.file);
        // Entries that could not be decoded stay in the index, so the files they name have to stay
        // as well.
        for (const QString& text : unreadableIndexTexts()) {
            if (const QString f = fileOfUnreadable(text); !f.isEmpty())
                keepFiles.insert(f);
        }
        const QString dir = subtitlesDir();
        if (!dir.isEmpty()) {
            for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
                // Only the part after the last slash or backslash is compared, so a file literally
                // called "x\a.sub" is matched as "a.sub". The removal below uses the full name
                // from the listing.
                const QString last = QString(name)
                                         .replace(QLatin1Char('\\'), QLatin1Char('/'))
                                         .section(QLatin1Char('/'), -1);
                if (last.endsWith(QLatin1String(".sub")) && !keepFiles.contains(last))
                    QFile::remove(dir + QLatin1Char('/') + name);
            }
        }

        OrderedJson ledger = readJsonMap(subtitle_key::kTried);
        bool ledgerChanged = false;
        // The tried ledger holds seconds, so the millisecond clock is divided by 1000 here, while
        // the index cutoff above multiplies the period instead.
        const qint64 cutoffSeconds = now / 1000 - kKeepSeconds;
        for (auto it = ledger.begin(); it != ledger.end();) {
            if (!it->is_object()) {
                ++it;
                continue;
            }
            // Keys are collected first and erased afterwards, because erasing during the inner
            // loop would invalidate its iterator.
            std::vector<std::string> old;
            for (auto v = it->begin(); v != it->end(); ++v) {
                const std::optional<qint64> t = numberOf(&v.value());
                if (t && *t < cutoffSeconds)
                    old.push_back(v.key());
            }
            for (const std::string& k : old)
                it->erase(k);
            ledgerChanged = ledgerChanged || !old.empty();
            // An item goes only when this pass removed its last version. The erase returns the
            // next position, so the loop must not advance again.
            if (!old.empty() && it->empty())
                it = ledger.erase(it);
            else
                ++it;
        }
        if (ledgerChanged) {
            if (const std::optional<QString> error = writeJsonMap(subtitle_key::kTried, ledger))
                debugLog(kTag + QStringLiteral("prune failed: ") + *error);
        }
        if (!dropped.isEmpty()) {
            debugLog(kTag + QStringLiteral("pruned ") + QString::number(dropped.size())
                + QStringLiteral(" of ") + QString::number(total));
        }
        return 0;
    });
    co_return;
}

// The flag is set before the prune runs, and a failed prune does not clear it. The atomic exchange
// lets just one of several simultaneous callers through, and later calls return at once until
// resetPruneOnceFlag.
QCoro::Task<> SubtitleStore::pruneSubtitlesOnce()
{
    if (g_pruneStarted.exchange(true))
        co_return;
    co_await pruneSubtitles();
}

void SubtitleStore::resetPruneOnceFlag()
{
    g_pruneStarted = false;
}

} // namespace vexo::subs
