/*
 * Builds the settings tiles and runs the action behind each one. QML draws entryList() and hands
 * back an index, which activate() looks up in a freshly built entries() list. Actions either emit
 * a signal for the home screen or start a coroutine that shows a dialog or page, waits for it and
 * then writes to the store. Since this state may be deleted during such a wait, coroutines that
 * use it afterwards check a QPointer first. Store access goes through storeReady(), and storage
 * errors it or the writes throw end as a notice.
 */
#include "library/settings_page_state.h"

#include "core/base/log.h"
#include "core/i18n/translations.h"
#include "core/shell/motion_state.h"
#include "core/shell/parental_gate.h"
#include "core/shell/root_state.h"
#include "core/storage/storage_service.h"
#include "library/hide_categories_page_state.h"
#include "library/parental_dialogs.h"
#include "library/settings_dialogs.h"
#include "library/settings_motion.h"
#include "library/subtitle_style_dialog.h"

#include <QCoreApplication>
#include <QVariantMap>

#ifndef VEXO_WEB_DOMAIN
// A build may define its own domain. It must have no trailing slash, as aboutText() appends a path
// that starts with one.
#define VEXO_WEB_DOMAIN "https://vexo.tv"
#endif

namespace vexo {

namespace {
constexpr QRgb kCyan = 0xFF00D4FF;
constexpr QRgb kViolet = 0xFF8B5CF6;
constexpr QRgb kGreen = 0xFF10B981;
constexpr QRgb kAmber = 0xFFF59E0B;
constexpr QRgb kRed = 0xFFEF4444;
constexpr QRgb kBlue = 0xFF3B82F6;
constexpr QRgb kOrange = 0xFFF97316;
constexpr QRgb kPink = 0xFFEC4899;
constexpr QRgb kGrey = 0xFF9CA3AF;
constexpr int kPlaylistsSection = 7;
} // namespace

SettingsPageState::SettingsPageState(QObject* parent)
    : SettingsPageState(Services {}, parent)
{
}

SettingsPageState::SettingsPageState(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_appVersion(QCoreApplication::applicationVersion())
{
    // The parental tile's icon and accent depend on the gate, so a change there must make QML read
    // the entries again.
    connect(&gate(), &ParentalGate::parentalEnabledChanged, this, &SettingsPageState::entriesChanged);
}

SettingsPageState::~SettingsPageState() = default;

int SettingsPageState::columnsFor(double width)
{
    // The limits themselves belong to the smaller count: a width of 1100 gives 3 columns and 760
    // gives 2.
    if (width > 1100)
        return 4;
    if (width > 760)
        return 3;
    return 2;
}

StorageService& SettingsPageState::storage() const
{
    return m_services.storage ? *m_services.storage : StorageService::instance();
}

ParentalGate& SettingsPageState::gate() const
{
    return m_services.gate ? *m_services.gate : *ParentalGate::instance();
}

MotionState& SettingsPageState::motion() const
{
    return m_services.motion ? *m_services.motion : *MotionState::instance();
}

RootState* SettingsPageState::root() const
{
    return m_services.root ? m_services.root : RootState::instance();
}

ParentalDialogs& SettingsPageState::parental()
{
    // A supplied object is used as it is and stays the caller's. Otherwise one is made on first
    // use and kept for later calls; as a child of this state it is deleted with it.
    if (m_services.parental)
        return *m_services.parental;
    if (!m_ownParental)
        m_ownParental = new ParentalDialogs(&storage(), &gate(), root(), this);
    return *m_ownParental;
}

bool SettingsPageState::storeReady()
{
    // Initialises the store on demand. On failure the user has already been told when this returns
    // false, so callers just stop without a notice of their own.
    try {
        if (!storage().isInitialized())
            storage().init();
        return true;
    } catch (const StorageError& e) {
        showNotice(title(), e.message(), root());
        return false;
    }
}

QString SettingsPageState::title() const
{
    return vexo::tr(u"settings.title");
}

void SettingsPageState::setUpdateAvailable(bool available)
{
    // An unchanged value sends no signal, which spares QML from rebuilding all the tiles.
    if (available == m_updateAvailable)
        return;
    m_updateAvailable = available;
    emit entriesChanged();
}

void SettingsPageState::setAppVersion(const QString& version)
{
    if (version == m_appVersion)
        return;
    m_appVersion = version;
    emit entriesChanged();
}

void SettingsPageState::setFirstNode(FocusNode* node)
{
    if (node == m_firstNode)
        return;
    m_firstNode = node;
    emit firstNodeChanged();
}

// Built anew on each call, so titles, icons and accents follow the current language, gate and
// update state. The number and order of the tiles do not depend on that state, which keeps an
// index from QML valid between calls.
std::vector<SettingsEntry> SettingsPageState::entries() const
{
    // The actions run on this state; a tap after it has gone does nothing.
    QPointer<SettingsPageState> self = const_cast<SettingsPageState*>(this);
    // Wraps an action so that it holds a guarded pointer instead of a bare this: the returned
    // entries are copies and can outlive the state.
    const auto run = [self](auto fn) {
        return [self, fn] {
            if (self)
                fn(*self);
        };
    };
    const bool parentalOn = gate().parentalEnabled();
    std::vector<SettingsEntry> list;
    list.push_back({ vexo::tr(u"settings.playlists"), QStringLiteral("playlists"), kViolet,
        run([](SettingsPageState& s) { emit s.sectionRequested(kPlaylistsSection); }) });
    list.push_back({ vexo::tr(u"settings.parental"),
        parentalOn ? QStringLiteral("lockClosed") : QStringLiteral("lockOpen"), parentalOn ? kGreen : kRed,
        run([](SettingsPageState& s) { s.openParentalControlDialog(); }) });
    list.push_back(
        { vexo::tr(u"settings.hideLive"), QStringLiteral("hide"), kOrange, run([](SettingsPageState& s) {
             s.openHideCategoriesPage(QStringLiteral("live"), vexo::tr(u"nav.live"));
         }) });
    list.push_back(
        { vexo::tr(u"settings.hideVod"), QStringLiteral("hide"), kOrange, run([](SettingsPageState& s) {
             s.openHideCategoriesPage(QStringLiteral("movie"), vexo::tr(u"nav.movies"));
         }) });
    list.push_back(
        { vexo::tr(u"settings.hideSeries"), QStringLiteral("hide"), kOrange, run([](SettingsPageState& s) {
             s.openHideCategoriesPage(QStringLiteral("series"), vexo::tr(u"nav.series"));
         }) });
    list.push_back({ vexo::tr(u"settings.account"), QStringLiteral("account"), kBlue,
        run([](SettingsPageState& s) { emit s.accountPanelRequested(); }) });
    list.push_back(
        { vexo::tr(u"settings.theme"), QStringLiteral("theme"), kPink, run([](SettingsPageState& s) {
             showNotice(vexo::tr(u"settings.theme"), vexo::tr(u"theme.comingSoon"), s.root());
         }) });
    list.push_back({ vexo::tr(u"settings.motion"), QStringLiteral("motion"), kCyan,
        run([](SettingsPageState& s) { s.chooseMotionSetting(); }) });
    list.push_back({ vexo::tr(u"settings.language"), QStringLiteral("language"), kAmber,
        run([](SettingsPageState& s) { s.openLanguageScreen(); }) });
    list.push_back({ vexo::tr(u"settings.clearMovieProgress"), QStringLiteral("clearProgress"), kRed,
        run([](SettingsPageState& s) { s.clearWatchProgress(QStringLiteral("movie")); }) });
    list.push_back({ vexo::tr(u"settings.clearSeriesProgress"), QStringLiteral("clearProgress"), kRed,
        run([](SettingsPageState& s) { s.clearWatchProgress(QStringLiteral("series")); }) });
    list.push_back({ vexo::tr(u"settings.clearRecent"), QStringLiteral("clearRecent"), kRed,
        run([](SettingsPageState& s) { s.clearRecentlyWatched(); }) });
    list.push_back({ vexo::tr(u"settings.subtitles"), QStringLiteral("subtitles"), kViolet,
        run([](SettingsPageState& s) { s.openSubtitleStyleDialog(); }) });
    // An available update changes both the accent, from cyan to green, and the badge, which is the
    // last field of the entry.
    list.push_back({ vexo::tr(u"upd.title"), QStringLiteral("update"), m_updateAvailable ? kGreen : kCyan,
        run([](SettingsPageState& s) { emit s.updateDialogRequested(); }), m_updateAvailable });
    list.push_back(
        { vexo::tr(u"settings.about"), QStringLiteral("about"), kGrey, run([](SettingsPageState& s) {
             showNotice(vexo::tr(u"settings.about"), s.aboutText(), s.root());
         }) });
    return list;
}

// The QML side of entries(): the same tiles in the same order, without onTap, which a QVariantMap
// for QML cannot usefully carry. A tap comes back through activate().
QVariantList SettingsPageState::entryList() const
{
    QVariantList out;
    for (const SettingsEntry& e : entries()) {
        out << QVariantMap { { QStringLiteral("title"), e.title }, { QStringLiteral("icon"), e.icon },
            { QStringLiteral("accent"), QColor::fromRgba(e.accent) },
            { QStringLiteral("showBadge"), e.showBadge } };
    }
    return out;
}

void SettingsPageState::activate(int index)
{
    // The local list keeps the running onTap alive even if the action causes the tiles to be
    // rebuilt. An index outside the list is ignored.
    const std::vector<SettingsEntry> list = entries();
    if (index < 0 || index >= int(list.size()))
        return;
    list[std::size_t(index)].onTap();
}

QString SettingsPageState::aboutText() const
{
    QString text = QStringLiteral("VEXO Player Pro\nA world of entertainment in your hands\n\n");
    // The version paragraph is left out as a whole when there is no version, so no lone "v"
    // appears.
    if (!m_appVersion.isEmpty())
        text += QStringLiteral("v") + m_appVersion + QStringLiteral("\n\n");
    text += QStringLiteral(
                "This app uses FFmpeg, licensed under the GNU LGPL version 2.1 or later. Source code, "
                "build scripts and licence text of the FFmpeg audio decoder in the Android app: ")
        + QStringLiteral(VEXO_WEB_DOMAIN) + QStringLiteral("/dl/ffmpeg-audio-lgpl-source.tar");
    return text;
}

QCoro::Task<void> SettingsPageState::clearWatchProgress(QString kind)
{
    // Taken before the first co_await, while this is certainly valid; after it, members are
    // reached only through self.
    QPointer<SettingsPageState> self = this;
    // Worked out up front for the texts of the heading and the final notice. Any kind other than
    // "movie" gets the series texts, while the store receives kind unchanged.
    const bool movie = kind == QLatin1String("movie");
    const QString heading
        = vexo::tr(movie ? u"settings.clearMovieProgress" : u"settings.clearSeriesProgress");
    const bool yes = co_await confirmAction(heading, root());
    // The order matters: self must be checked before storeReady() is called on it. The store is
    // opened only after a yes, so a cancelled question touches nothing.
    if (!yes || !self || !self->storeReady())
        co_return;
    try {
        self->storage().clearWatchProgressStore(kind);
    } catch (const StorageError& e) {
        showNotice(heading, e.message(), self->root());
        co_return;
    }
    showNotice(heading, vexo::tr(movie ? u"progress.movieCleared" : u"progress.seriesCleared"), self->root());
}

QCoro::Task<void> SettingsPageState::clearRecentlyWatched()
{
    QPointer<SettingsPageState> self = this;
    const QString heading = vexo::tr(u"settings.clearRecent");
    const bool yes = co_await confirmAction(heading, root());
    if (!yes || !self || !self->storeReady())
        co_return;
    try {
        self->storage().clearRecentlyWatchedStore();
    } catch (const StorageError& e) {
        showNotice(heading, e.message(), self->root());
        co_return;
    }
    // Reached only when the store was cleared; the home then rebuilds without the old entries.
    emit self->homeRebuildRequested();
    showNotice(heading, vexo::tr(u"recent.cleared"), self->root());
}

QCoro::Task<void> SettingsPageState::openHideCategoriesPage(QString section, QString sectionTitle)
{
    QPointer<SettingsPageState> self = this;
    if (!storeReady())
        co_return;
    // Stays empty when the home screen supplied no callback, which the page receives as "no
    // guesses".
    std::optional<InferredCountryCodes> inferred;
    if (m_services.inferredCountries)
        inferred = m_services.inferredCountries(section);
    // The coroutine frame owns the page until it closes. DialogDeleter uses deleteLater(), so the
    // object is not destroyed while its view is still being taken down.
    auto page = std::unique_ptr<HideCategoriesPageState, DialogDeleter>(new HideCategoriesPageState(
        section, sectionTitle, std::move(inferred), m_services.content, &storage(), root()));
    // If the push is refused, closed() is never awaited; returning releases the page and no
    // rebuild is requested.
    if (!root()->requestPush(HideCategoriesPageState::pageUrl(), page.get()))
        co_return;
    co_await page->closed();
    // Browsing applies the hidden set again, changed or not.
    if (self)
        emit self->homeRebuildRequested();
}

QCoro::Task<void> SettingsPageState::chooseMotionSetting()
{
    QPointer<SettingsPageState> self = this;
    MotionState& state = motion();
    const MotionSetting before = state.setting();
    auto dialog = makeDialog<MotionChoiceDialogState>(before, state.autoMotionStill(), root());
    const bool chosen = co_await dialog->exec();
    // Compared with the setting as it is now, not with the one from before the dialog, since it
    // may have changed during the wait. Choosing the row that is already in force writes nothing.
    if (!chosen || !self || !dialog->choice() || *dialog->choice() == state.setting())
        co_return;
    const MotionSetting value = *dialog->choice();
    // Must be read before apply(), which replaces the setting; the restart notice below needs the
    // state on both sides of the change.
    const bool wasStill = motionIsStill(state.setting(), state.autoMotionStill());
    if (!self->storeReady())
        co_return;
    try {
        state.apply(value, self->storage());
    } catch (const StorageError& e) {
        showNotice(vexo::tr(u"settings.motion"), e.message(), self->root());
        co_return;
    }
    // Stopped animations start again only in a new run.
    if (wasStill && !motionIsStill(value, state.autoMotionStill()))
        showNotice(vexo::tr(u"settings.motion"), vexo::tr(u"motion.restart"), self->root());
}

QCoro::Task<void> SettingsPageState::openSubtitleStyleDialog()
{
    // Needed before the dialog is made, not just before saving: its constructor already reads the
    // stored subtitle values.
    if (!storeReady())
        co_return;
    auto dialog = makeDialog<SubtitleStyleDialogState>(storage(), root());
    co_await dialog->exec();
}

QCoro::Task<void> SettingsPageState::openParentalControlDialog()
{
    // Resolved through parental(), so the same helper object serves each opening of the dialog.
    co_await parental().openParentalControlDialog();
}

void SettingsPageState::openLanguageScreen()
{
    // This state itself is handed over as the page's object, so no separate one has to be made or
    // freed. closeLanguageScreen() names the same object to take the page away.
    root()->requestPush(QUrl(QStringLiteral("qrc:/qt/qml/Vexo/Library/qml/SettingsLanguagePage.qml")), this);
}

void SettingsPageState::closeLanguageScreen()
{
    root()->requestPop(this);
}

} // namespace vexo
