/*
 * Opens the settings file, gives typed reads and checked writes over it, runs the one-time
 * start-up steps and supplies the device id and key. init has to come first: it puts the QSettings
 * object from sharedPreferences into m_prefs, and only then do reads see stored values and writes
 * stop throwing. Writes made with writeValue end in syncOrThrow, while the typed getters turn the
 * INI text from readValue back into lists, numbers or flags. The channel-list migration shares
 * m_writeQueue and m_runningWrite with the channel cache saves, and the destructor ends the queue
 * before it waits for the worker.
 */
#include "core/storage/storage_service.h"

#include "core/base/log.h"
#include "core/base/serial_queue.h"
#include "core/models/json_text.h"
#include "core/storage/channel_cache.h"
#include "core/storage/device_identity.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QtConcurrent>

namespace vexo {

namespace {

constexpr char kSettingsFileName[] = "preferences.ini";
constexpr char kPlaceholderHardwareId[] = "9774d56d682e549c";
constexpr int kMinHardwareIdLength = 8;

std::optional<QString> usableHardwareId(const std::optional<QString>& raw)
{
    if (!raw)
        return std::nullopt;
    // Trimmed and lower-cased before the tests, so blanks do not count towards the length and case
    // does not matter. Example: " ABCDEF12 " gives "abcdef12", exactly 8 characters; "abc1234" has
    // 7 and gives none.
    const QString id = raw->trimmed().toLower();
    if (id.size() < kMinHardwareIdLength || id == QLatin1String(kPlaceholderHardwareId))
        return std::nullopt;
    return id;
}

} // namespace

StorageService& StorageService::instance()
{
    // Kept for the whole run; never destroyed (every write is already synced).
    static StorageService* service = new StorageService();
    return *service;
}

StorageService::StorageService(StorageOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_writeQueue(new SerialQueue(this))
{
}

StorageService::~StorageService()
{
    // Saves still queued are dropped (their futures end cancelled) while the
    // service is whole; a file write under way in a worker ends first, so no
    // thread writes into the folder once its owner is gone.
    delete m_writeQueue;
    m_writeQueue = nullptr;
    m_runningWrite.waitForFinished();
}

QDateTime StorageService::now() const
{
    return m_options.clock ? m_options.clock() : QDateTime::currentDateTime();
}

qint64 StorageService::nowMs() const
{
    return now().toMSecsSinceEpoch();
}

QString StorageService::supportDirectory()
{
    // Remembered only after success, so a failed attempt is repeated by the next call.
    if (m_supportDirectory)
        return *m_supportDirectory;
    QString dir = m_options.supportDirectory;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty() || !QDir().mkpath(dir))
        throw StorageError(QStringLiteral("Unable to get application support directory"));
    m_supportDirectory = QDir::cleanPath(dir);
    return *m_supportDirectory;
}

QSettings* StorageService::sharedPreferences()
{
    if (!m_settings) {
        QString path = m_options.settingsPath;
        if (path.isEmpty())
            path = supportDirectory() + QLatin1Char('/') + QLatin1String(kSettingsFileName);
        m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    }
    return m_settings.get();
}

void StorageService::init()
{
    // Set before the steps, which read and write through it. It stays set if a step throws,
    // although isInitialized still answers false.
    if (!m_prefs)
        m_prefs = sharedPreferences();
    if (m_initialised)
        return;
    // Must precede migrateChannelLists: a successful demo cache save deletes the old-format file,
    // so it has to be queued before the write that creates that file.
    ensureDemoPlaylist();
    migrateFavorites();
    migrateChannelLists();
    removeKey(QString::fromLatin1(prefs_key::kBackendUrl));
    convertPlainParentalPin();
    m_initialised = true;
}

// ---- typed access -------------------------------------------------------------

QSettings& StorageService::prefs() const
{
    if (!m_prefs)
        throw StorageStateError();
    return *m_prefs;
}

void StorageService::syncOrThrow()
{
    QSettings& p = prefs();
    p.sync();
    if (p.status() == QSettings::NoError)
        return;
    // A QSettings object keeps its first error for good. A fresh object over
    // the same file (it shares the pending changes) tells whether this write
    // reached the file.
    QSettings probe(p.fileName(), p.format());
    probe.sync();
    if (probe.status() != QSettings::NoError)
        throw StorageError(QStringLiteral("Unable to write the preferences"));
}

// The value is already in the QSettings object when the sync fails, so after an exception later
// reads in this run still see it.
void StorageService::writeValue(const QString& key, const QVariant& value)
{
    prefs().setValue(key, value);
    syncOrThrow();
}

void StorageService::writeValue(const char* key, const QVariant& value)
{
    writeValue(QString::fromLatin1(key), value);
}

void StorageService::removeKey(const QString& key)
{
    QSettings& p = prefs();
    if (!p.contains(key))
        return;
    p.remove(key);
    syncOrThrow();
}

QVariant StorageService::readValue(const QString& key) const
{
    // An invalid value makes the typed getters answer their fallbacks, so these reads do not throw
    // before init.
    if (!m_prefs)
        return {};
    return m_prefs->value(key);
}

// INI keeps no types: a list of one element reads back as a text, an empty
// list as an invalid value.
QStringList StorageService::readStringList(const QString& key) const
{
    // Example: the list ["a"] comes back as the text "a", and the last line makes it ["a"] again.
    const QVariant v = readValue(key);
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    if (v.typeId() == QMetaType::QVariantList)
        return v.toStringList();
    return QStringList { v.toString() };
}

std::optional<QString> StorageService::readText(const QString& key) const
{
    const QVariant v = readValue(key);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    // An unquoted comma in the INI file splits a text into a list; joining restores it, so a
    // hand-written a,b reads as "a,b".
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

bool StorageService::readBool(const QString& key, bool fallback) const
{
    const auto text = readText(key);
    if (!text)
        return fallback;
    // Only these four spellings count, in upper or lower case; another text such as "yes" gives
    // the fallback.
    const QString t = text->trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("1"))
        return true;
    if (t == QLatin1String("false") || t == QLatin1String("0"))
        return false;
    return fallback;
}

int StorageService::readInt(const QString& key, int fallback) const
{
    const auto text = readText(key);
    if (!text)
        return fallback;
    bool ok = false;
    const int v = text->trimmed().toInt(&ok);
    if (ok)
        return v;
    // Accepts a number stored with a fraction: "12.9" fails toInt, reads as 12.9 and is cut to 12.
    const double d = text->trimmed().toDouble(&ok);
    return ok ? int(d) : fallback;
}

double StorageService::readDouble(const QString& key, double fallback) const
{
    const auto text = readText(key);
    if (!text)
        return fallback;
    bool ok = false;
    const double v = text->trimmed().toDouble(&ok);
    return ok ? v : fallback;
}

void StorageService::noteUnreadable(const char* key, int index, const QString& text, bool kept) const
{
    // The element's text is never logged: it may hold a password.
    const QString tag = QString::fromLatin1(key) + QLatin1Char('\n') + text;
    if (m_reportedUnreadable.contains(tag))
        return;
    m_reportedUnreadable.insert(tag);
    debugLog(QStringLiteral("[STORAGE] Element %1 of \"%2\" cannot be read; it is skipped%3")
                 .arg(index)
                 .arg(QString::fromLatin1(key), kept ? QStringLiteral(" and kept as stored") : QString()));
}

// ---- one-time steps ----------------------------------------------------------

void StorageService::migrateChannelLists()
{
    QSettings& p = prefs();
    QStringList keys;
    for (const QString& key : p.childKeys()) {
        // The owner keys share the "channels_" prefix, and without the second test the removal
        // below would erase the cache owner. Example: "channels_all" is collected,
        // "channels_owner_all" is not.
        if (key.startsWith(QLatin1String(prefs_key::kChannelsPrefix))
            && !key.startsWith(QLatin1String(prefs_key::kChannelsOwnerPrefix)))
            keys << key;
    }
    if (keys.isEmpty())
        return;
    // Only this list is carried over; the other collected keys are just removed.
    const QString allKey = QString::fromLatin1(prefs_key::kOldChannelsAll);
    if (keys.contains(allKey)) {
        const QStringList elements = readStringList(allKey);
        if (!elements.isEmpty()) {
            // Elements that do not read as items are left out: one of them
            // would make the whole file unreadable.
            QList<QByteArray> texts;
            for (const QString& e : elements) {
                if (contentItemFromJsonText(e))
                    texts << e.toUtf8();
            }
            if (texts.size() != elements.size())
                debugLog(
                    QStringLiteral("[STORAGE] %1 old channel entries cannot be read and are not migrated")
                        .arg(elements.size() - texts.size()));
            // Queued behind any cache save that init has started, so that
            // save cannot delete the file afterwards. A failure is ignored.
            try {
                // Worked out here, so the worker has its own copies and does not call the service.
                // supportDirectory may throw, which the catch below turns into a log line.
                const QString path = legacyChannelCacheFile();
                const qint64 ts = nowMs();
                m_writeQueue->enqueue([this, path, texts, ts]() {
                    m_runningWrite = QtConcurrent::run([path, texts, ts]() {
                        const QString error = writeChannelCacheFileFromTexts(path, texts, ts);
                        if (!error.isEmpty())
                            debugLog(QStringLiteral("[STORAGE] Old channel list not migrated: ") + error);
                    });
                    return m_runningWrite;
                });
            } catch (const StorageError& e) {
                debugLog(QStringLiteral("[STORAGE] Old channel list not migrated: ") + e.message());
            }
        }
    }
    // The queued write has its own copy in texts, so the keys can go at once. On later starts the
    // early return above then ends this step.
    for (const QString& key : keys)
        removeKey(key);
}

void StorageService::convertPlainParentalPin()
{
    const auto stored = readText(QString::fromLatin1(prefs_key::kParentalPin));
    // A value that is already a hash is left alone: hashing it again would give one that the
    // user's code no longer matches.
    if (!stored || stored->isEmpty() || isParentalPinHash(*stored))
        return;
    writeValue(prefs_key::kParentalPin, hashParentalPin(*stored, m_options.parentalPinIterations));
}

// ---- device identity -----------------------------------------------------------

void StorageService::setHardwareId(const std::optional<QString>& hardwareId)
{
    m_hardwareId = usableHardwareId(hardwareId);
}

void StorageService::initDeviceIdentity(const std::optional<QString>& hardwareId)
{
    setHardwareId(hardwareId);
    if (!m_hardwareId)
        return;
    // A stored id wins, even over a different hardware id, so the device keeps its identity
    // between starts.
    const auto stored = readText(QString::fromLatin1(prefs_key::kDeviceId));
    if (!stored || stored->isEmpty())
        storeDeviceIdentity();
}

void StorageService::storeDeviceIdentity()
{
    if (!m_hardwareId)
        return;
    writeValue(prefs_key::kDeviceId, deriveDeviceId(*m_hardwareId));
    // If this second write fails, the id is already stored; deviceKey derives the key on demand
    // while the hardware id is held.
    writeValue(prefs_key::kDeviceKey, deriveDeviceKey(*m_hardwareId));
}

QString StorageService::deviceId()
{
    const auto stored = readText(QString::fromLatin1(prefs_key::kDeviceId));
    if (stored && !stored->isEmpty())
        return *stored;
    // A generated id has to be stored, or the next call could return another one.
    const QString id = m_hardwareId ? deriveDeviceId(*m_hardwareId) : generateDeviceId();
    // Written without waiting for the file; the in-memory copy has it at once.
    prefs().setValue(QString::fromLatin1(prefs_key::kDeviceId), id);
    prefs().sync();
    return id;
}

// Looked up apart from the id, so a missing key is filled in without changing a stored id.
QString StorageService::deviceKey()
{
    const auto stored = readText(QString::fromLatin1(prefs_key::kDeviceKey));
    if (stored && !stored->isEmpty())
        return *stored;
    const QString key = m_hardwareId ? deriveDeviceKey(*m_hardwareId) : generateDeviceKey();
    prefs().setValue(QString::fromLatin1(prefs_key::kDeviceKey), key);
    prefs().sync();
    return key;
}

} // namespace vexo
