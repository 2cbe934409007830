/*
 * Backs the start page and the back key of the player it opens. The first shown() binds the root's
 * controller through the process-wide CatalogueLink, sends the stored load and asks for focus.
 * Published states then come back through refresh(), which replaces one snapshot and emits
 * changed(); the kind, status, counts and button flags are worked out from that snapshot when
 * read. setCatalogueLink() has to run before the first shown(), because the controller is bound
 * once. play() hands the opened page to PlayerBackKeys, which turns back keys into a queued
 * closePlayer().
 */
#include "core/shell/start_page_state.h"

#include "core/base/log.h"
#include "core/focus/focus_node.h"
#include "core/focus/keys.h"
#include "core/i18n/app_language.h"
#include "core/i18n/translations.h"
#include "core/shell/root_state.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>

namespace vexo {

namespace {

// Built on first use and shared by all StartPageState objects, so a link set before a page exists
// is found by it.
CatalogueLink& link()
{
    static CatalogueLink l;
    return l;
}

// A missing list counts as 0, and an item whose type matches none of the names asked for is in no
// count.
int countOfType(const ItemList& items, QStringView type)
{
    if (!items)
        return 0;
    int n = 0;
    for (const ContentItem& item : *items)
        n += item.type == type ? 1 : 0;
    return n;
}

QVariantMap countEntry(const QString& label, int count)
{
    return { { QStringLiteral("label"), label }, { QStringLiteral("count"), count } };
}

} // namespace

QString contentErrorText(const QString& message)
{
    if (!message.startsWith(QLatin1String("err.")))
        return message;
    // Only the first colon splits: "err.x:a:b" gives the key "err.x" and the code "a:b".
    const qsizetype colon = message.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return vexo::tr(message);
    return vexo::trArgs(
        QStringView(message).left(colon), { { QStringLiteral("code"), message.mid(colon + 1) } });
}

// ---- PlayerBackKeys ---------------------------------------------------------

PlayerBackKeys::PlayerBackKeys(QQuickItem* page)
    : QObject(page)
{
}

PlayerBackKeys* PlayerBackKeys::attach(QQuickItem* page)
{
    if (!page || !page->window())
        return nullptr;
    auto* keys = new PlayerBackKeys(page);
    // The page owns the filter, and Qt drops a destroyed filter object by itself, so no removal is
    // needed.
    page->window()->installEventFilter(keys);
    return keys;
}

bool PlayerBackKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (!isEscapeOrBackKey(*key))
        return QObject::eventFilter(watched, event);
    // The page is destroyed by the close, so it happens after this event.
    if (!m_closing) {
        // A held key can repeat before the queued close runs; the flag keeps that to one
        // closePlayer().
        m_closing = true;
        QMetaObject::invokeMethod(
            RootState::instance(), [] { RootState::instance()->closePlayer(); }, Qt::QueuedConnection);
    }
    // Later back keys are swallowed too, so they reach nothing else in the window while the close
    // waits.
    return true;
}

// ---- StartPageState ---------------------------------------------------------

StartPageState::StartPageState(QObject* parent)
    : QObject(parent)
    , m_playNode(new FocusNode(QStringLiteral("startPlay"), this))
    , m_languageNode(new FocusNode(QStringLiteral("startLanguage"), this))
    , m_retryNode(new FocusNode(QStringLiteral("startRetry"), this))
{
    // Texts follow the language in place.
    connect(AppLanguage::instance(), &AppLanguage::codeChanged, this, &StartPageState::changed);
}

StartPageState::~StartPageState() = default;

void StartPageState::setCatalogueLink(CatalogueLink l)
{
    link() = std::move(l);
}

QString StartPageState::title() const
{
    return RootState::instance()->title();
}

QString StartPageState::notice() const
{
    return QStringLiteral("The home screens are not built yet.");
}

QString StartPageState::kind() const
{
    switch (m_snapshot.kind) {
    case CatalogueSnapshot::Kind::Initial:
        return QStringLiteral("initial");
    case CatalogueSnapshot::Kind::Loading:
        return QStringLiteral("loading");
    case CatalogueSnapshot::Kind::Loaded:
        return QStringLiteral("loaded");
    case CatalogueSnapshot::Kind::Error:
        return QStringLiteral("error");
    }
    return QStringLiteral("initial");
}

QString StartPageState::statusText() const
{
    switch (m_snapshot.kind) {
    case CatalogueSnapshot::Kind::Initial:
        return vexo::tr(u"hide.noContent");
    case CatalogueSnapshot::Kind::Loading:
        return vexo::tr(u"common.loading");
    case CatalogueSnapshot::Kind::Loaded:
        return m_snapshot.playlistName;
    case CatalogueSnapshot::Kind::Error:
        return contentErrorText(m_snapshot.errorMessage);
    }
    return {};
}

QVariantList StartPageState::counts() const
{
    if (m_snapshot.kind != CatalogueSnapshot::Kind::Loaded)
        return {};
    const ItemList& all = m_snapshot.allItems;
    return { countEntry(vexo::tr(u"sec.liveTv"), countOfType(all, u"live")),
        countEntry(vexo::tr(u"sec.movies"), countOfType(all, u"movie")),
        countEntry(vexo::tr(u"sec.series"), countOfType(all, u"series")),
        countEntry(vexo::tr(u"common.categories"), m_snapshot.categoryCount) };
}

// counts() reads allItems but this reads visibleItems, so a loaded playlist can show counts above
// 0 and still have nothing to play.
bool StartPageState::canPlay() const
{
    return m_snapshot.kind == CatalogueSnapshot::Kind::Loaded && m_snapshot.visibleItems
        && !m_snapshot.visibleItems->empty();
}

QString StartPageState::playLabel() const
{
    return vexo::tr(u"dash.watchNow");
}
QString StartPageState::languageLabel() const
{
    return vexo::tr(u"settings.language");
}
QString StartPageState::retryLabel() const
{
    return vexo::tr(u"common.retry");
}

void StartPageState::connectController()
{
    if (m_connected)
        return;
    // Set before the checks, so a first call that finds no controller is not tried again.
    m_connected = true;
    m_controller = RootState::instance()->contentController();
    if (!m_controller || !link().read) {
        debugLog(QStringLiteral("[START] no content controller to show"));
        return;
    }
    if (link().watch)
        link().watch(m_controller, this, [this] { refresh(); });
    // The watch reports states published from now on; this takes the one already there.
    refresh();
}

void StartPageState::refresh()
{
    if (!m_controller || !link().read)
        return;
    m_snapshot = link().read(m_controller);
    emit changed();
}

void StartPageState::sendLoad()
{
    if (!m_controller || !link().loadStored)
        return;
    debugLog(QStringLiteral("[START] load the stored playlist"));
    link().loadStored(m_controller);
}

void StartPageState::shown()
{
    if (m_started)
        return;
    m_started = true;
    // Connected before the load is sent, so the states that load causes reach refresh().
    connectController();
    sendLoad();
    m_playNode->requestFocus();
}

void StartPageState::retry()
{
    // Only Error passes, so a second press once the snapshot says Loading sends nothing.
    if (!canRetry())
        return;
    // The retry button goes while the load runs; focus stays on the page.
    if (m_retryNode->hasPrimaryFocus())
        m_playNode->requestFocus();
    sendLoad();
}

void StartPageState::play()
{
    if (!canPlay())
        return;
    QString error;
    QQuickItem* page = RootState::instance()->openPlayer(m_snapshot.visibleItems, 0, &error);
    if (!page) {
        debugLog(QStringLiteral("[START] the player did not open: ") + error);
        m_playerError = error;
        emit changed();
        return;
    }
    // An earlier failure's text goes on success; with none stored, changed() is spared.
    if (!m_playerError.isEmpty()) {
        m_playerError.clear();
        emit changed();
    }
    PlayerBackKeys::attach(page);
}

void StartPageState::openLanguage()
{
    emit languageScreenRequested();
}

} // namespace vexo
