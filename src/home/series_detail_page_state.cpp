/*
 * Drives one series page from loading its episodes to playing one. The constructor starts
 * loadEpisodes, which either makes one season from the siblings or waits for the panel's answer;
 * finishLoad then picks the first season or sets the no-episodes error, while a timeout sets its
 * own. The QML reads getters computed from m_seasons, m_selectedSeason, m_error and m_loading, so
 * changed() must follow a change to these. A generation number, the closed flag and the cancel
 * token keep a late answer from touching a page that has moved on.
 */
#include "home/series_detail_page_state.h"

#include "catalogue/xtream/step_limit.h"
#include "catalogue/xtream/xtream_client.h"
#include "core/base/log.h"
#include "core/base/redact.h"
#include "core/i18n/app_language.h"
#include "core/i18n/error_text.h"
#include "core/i18n/translations.h"
#include "core/models/json_text.h"
#include "core/net/cancel_token.h"
#include "core/shell/root_state.h"
#include "core/storage/storage_service.h"
#include "home/player_opener.h"

#include <QVariantMap>

namespace vexo {

namespace {

// None when the extras are missing or no object, or when series_id is absent or null; loadEpisodes
// then asks no panel.
std::optional<QString> seriesIdOf(const ContentItem& item)
{
    if (!item.extraData || !item.extraData->is_object())
        return std::nullopt;
    const auto it = item.extraData->find("series_id");
    if (it == item.extraData->end() || it->is_null())
        return std::nullopt;
    return jsonValueText(*it);
}

const ItemVector& noItems()
{
    // A static list gives the conditional in loadEpisodes something to refer to when there are no
    // siblings, so neither branch copies a list.
    static const ItemVector empty;
    return empty;
}

} // namespace

SeriesDetailPageState::SeriesDetailPageState(
    ContentItem item, ItemList siblings, SeriesDetailDeps deps, QObject* parent)
    : QObject(parent)
    , m_item(std::move(item))
    , m_siblings(std::move(siblings))
    , m_deps(std::move(deps))
    , m_episodeNode(new FocusNode(QStringLiteral("episodeGrid"), this))
    , m_retryNode(new FocusNode(QStringLiteral("seriesRetry"), this))
    , m_contentNode(new FocusNode(QStringLiteral("seriesContent"), this))
    , m_messageNode(new FocusNode(QStringLiteral("seriesMessageOk"), this))
{
    if (!m_deps.player)
        m_deps.player = &PlayerOpener::instance();
    if (!m_deps.root)
        m_deps.root = RootState::instance();
    // Texts follow the language in place.
    connect(AppLanguage::instance(), &AppLanguage::codeChanged, this, &SeriesDetailPageState::changed);
    // Last, because the coroutine runs at once up to its first wait, and without a series id it
    // finishes inside this call: the focus nodes and the language connection must exist by then.
    loadEpisodes();
}

SeriesDetailPageState::~SeriesDetailPageState()
{
    // A state deleted without pageClosed(), as after a refused push, may still have a request
    // running; after pageClosed() the token is gone and this does nothing.
    cancelRequest(QStringLiteral("closed"));
}

void SeriesDetailPageState::cancelRequest(const QString& reason)
{
    // The member is emptied before cancel() runs, so code woken by the cancellation already sees
    // no running request.
    if (std::shared_ptr<net::CancelToken> token = std::exchange(m_token, nullptr))
        token->cancel(reason);
}

std::optional<PlaylistEntry> SeriesDetailPageState::activePlaylist() const
{
    if (m_deps.activePlaylist)
        return m_deps.activePlaylist();
    StorageService& store = StorageService::instance();
    return store.isInitialized() ? store.activePlaylist() : std::nullopt;
}

QCoro::Task<> SeriesDetailPageState::loadEpisodes()
{
    debugLog(QStringLiteral("[SERIES_DETAIL] Loading episodes for: ") + m_item.name);
    debugLog(QStringLiteral("[SERIES_DETAIL] Type: ") + m_item.type);
    debugLog(QStringLiteral("[SERIES_DETAIL] Has extraData: ")
        + (m_item.extraData ? QStringLiteral("true") : QStringLiteral("false")));
    // The copy is compared with the member after the wait. Had another load started meanwhile, the
    // two would differ (1 against 2) and the older answer would be dropped.
    const quint64 generation = ++m_generation;
    cancelRequest(QStringLiteral("reload"));
    m_loading = true;
    m_error = Error::none;
    emit changed();

    const std::optional<QString> seriesId = seriesIdOf(m_item);
    if (!seriesId) {
        m_seasons = singleSeasonFallback(m_item, m_siblings);
        finishLoad();
        co_return;
    }
    debugLog(QStringLiteral("[SERIES_DETAIL] Xtream series_id: ") + *seriesId);
    QString diagnostic;
    const std::optional<FoundCredentials> found
        = seriesCredentials(m_item, m_siblings ? *m_siblings : noItems(), activePlaylist(), &diagnostic);
    if (!diagnostic.isEmpty())
        debugLog(diagnostic);
    // Without a complete server, username and password no request can be made, so the siblings
    // stand in as one season instead of an error.
    if (!found) {
        m_seasons = singleSeasonFallback(m_item, m_siblings);
        finishLoad();
        co_return;
    }

    const SeriesCredentials credentials = found->credentials;
    auto token = std::make_shared<net::CancelToken>();
    m_token = token;
    // The state can be destroyed during the wait, so what is needed afterwards lives in the
    // coroutine's own frame. The local token also keeps the pointer given to StepLimit valid after
    // m_token is cleared.
    QPointer<SeriesDetailPageState> self(this);
    const ContentItem series = m_item;
    XtreamClient client(
        credentials.server, credentials.username, credentials.password, token, m_deps.xtreamTimings);
    // The page's own limit on the whole request; when it runs out the
    // request is ended, not left running for the client's receive limit.
    StepLimit limit(token.get(), m_deps.timings.loadLimit);
    const OrderedJson answer = co_await client.getSeriesInfo(*seriesId);
    limit.stop();
    // self must be tested first: the other two tests read members.
    if (!self || self->m_closed || self->m_generation != generation) {
        debugLog(QStringLiteral("[SERIES_DETAIL] Answer dropped: the page is gone"));
        co_return;
    }
    if (m_token == token)
        m_token.reset();
    // Tested before the answer is parsed, so that running out of time shows as a timeout and not
    // as a series without episodes.
    if (limit.fired()) {
        debugLog(QStringLiteral("[SERIES_DETAIL] Error: no answer within the time limit"));
        m_error = Error::timedOut;
        m_loading = false;
        emit changed();
        m_retryNode->requestFocus();
        co_return;
    }
    // An answer without an episodes object leaves m_seasons as it was. That is empty here, since a
    // reload happens only from an error and both errors leave no seasons, so finishLoad reports no
    // episodes.
    if (std::optional<SeasonList> parsed = parseEpisodes(answer, credentials, series))
        m_seasons = std::move(*parsed);
    finishLoad();
}

// Selection, error and loading flag are set before changed(), so the QML reads one consistent
// state; focus is requested afterwards, once the view that holds the control has been announced.
void SeriesDetailPageState::finishLoad()
{
    if (m_seasons.empty()) {
        m_error = Error::noEpisodes;
        m_loading = false;
        emit changed();
        m_retryNode->requestFocus();
        return;
    }
    m_selectedSeason = m_seasons.front().label;
    m_loading = false;
    emit changed();
    debugLog(QStringLiteral("[SERIES_DETAIL] Loaded %1 seasons, %2 episodes")
                 .arg(m_seasons.size())
                 .arg(episodeCountOf(m_seasons)));
    m_episodeNode->requestFocus();
}

// Callers dereference the result untested. It is not null, because parseEpisodes and
// singleSeasonFallback give each season a list and an empty one stands in when nothing is
// selected.
ItemList SeriesDetailPageState::selectedEpisodes() const
{
    if (m_selectedSeason) {
        if (const Season* season = findSeason(m_seasons, *m_selectedSeason))
            return season->episodes;
    }
    return std::make_shared<const ItemVector>();
}

QString SeriesDetailPageState::posterUrl() const
{
    // Other schemes, such as a file link, count as no poster; the scheme's letter case does not
    // matter.
    const QString url = m_item.logoUrl.value_or(QString()).trimmed();
    if (url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return url;
    return QString();
}

QString SeriesDetailPageState::errorText() const
{
    switch (m_error) {
    case Error::none:
        break;
    case Error::noEpisodes:
        return vexo::tr(u"series.noEpisodes");
    case Error::timedOut:
        return vexo::trArgs(u"series.errorLoading", { { QStringLiteral("e"), vexo::tr(u"err.timeout") } });
    }
    return QString();
}

QString SeriesDetailPageState::summaryText() const
{
    if (m_loading || m_seasons.empty())
        return QString();
    return vexo::trArgs(u"series.seasonsEpisodes",
        { { QStringLiteral("s"), QString::number(m_seasons.size()) },
            { QStringLiteral("e"), QString::number(episodeCountOf(m_seasons)) } });
}

QVariantList SeriesDetailPageState::seasonRows() const
{
    QVariantList rows;
    if (m_loading)
        return rows;
    for (const Season& season : m_seasons) {
        rows.append(QVariantMap {
            { QStringLiteral("label"), season.label },
            { QStringLiteral("count"), season.episodes ? int(season.episodes->size()) : 0 },
            { QStringLiteral("selected"), m_selectedSeason == season.label },
        });
    }
    return rows;
}

QString SeriesDetailPageState::headerText() const
{
    return m_selectedSeason ? *m_selectedSeason : QStringLiteral("Episodes");
}

QVariantList SeriesDetailPageState::episodeRows() const
{
    QVariantList rows;
    const ItemList episodes = selectedEpisodes();
    int position = 0;
    for (const ContentItem& episode : *episodes) {
        // The badge counts tiles, not the panel's episode numbers: a season that starts at episode
        // 3 still shows EP 1 first.
        ++position;
        rows.append(QVariantMap {
            { QStringLiteral("name"), episode.name },
            { QStringLiteral("category"), episode.category },
            { QStringLiteral("badge"), QStringLiteral("EP ") + QString::number(position) },
            { QStringLiteral("hasLink"), !episode.streamUrl.isEmpty() },
        });
    }
    return rows;
}

int SeriesDetailPageState::episodeCount() const
{
    return int(selectedEpisodes()->size());
}

int SeriesDetailPageState::focusIndex() const
{
    // Also 0 when nothing matches or the season is empty, so the index alone does not prove that a
    // tile exists.
    return currentEpisodeIndex(*selectedEpisodes(), m_item);
}

QString SeriesDetailPageState::loadingText() const
{
    return vexo::tr(u"series.loadingEpisodes");
}

QString SeriesDetailPageState::retryLabel() const
{
    return vexo::tr(u"common.retry");
}

QString SeriesDetailPageState::okLabel() const
{
    return vexo::tr(u"common.ok");
}

void SeriesDetailPageState::retry()
{
    // The loading test keeps a second press from starting another request beside the running one.
    if (m_loading || m_error == Error::none)
        return;
    loadEpisodes();
}

void SeriesDetailPageState::selectSeason(int index)
{
    if (index < 0 || index >= int(m_seasons.size()))
        return;
    const QString& label = m_seasons[size_t(index)].label;
    if (m_selectedSeason == label)
        return;
    m_selectedSeason = label;
    emit changed();
}

void SeriesDetailPageState::playEpisode(int index)
{
    // Holding the list here keeps the episode reference valid even if opening the player leads to
    // a change of the seasons.
    const ItemList episodes = selectedEpisodes();
    if (index < 0 || index >= int(episodes->size()))
        return;
    const ContentItem& episode = (*episodes)[size_t(index)];
    debugLog(QStringLiteral("[SERIES_DETAIL] Episode title: ") + episode.name);
    debugLog(QStringLiteral("[SERIES_DETAIL] Episode ID: ") + episode.id);
    debugLog(QStringLiteral("[SERIES_DETAIL] Content type: ") + episode.type);
    debugLog(QStringLiteral("[SERIES_DETAIL] Season index: %1 / %2").arg(index).arg(episodes->size()));
    // makeEpisode leaves the link empty when it refuses the container extension; the tile stays
    // listed, and choosing it names the episode in a message.
    if (episode.streamUrl.isEmpty()) {
        showSeriesMessage(vexo::tr(u"series.episodeUrlMissing") + QLatin1Char('\n') + episode.name);
        return;
    }
    QString error;
    if (!m_deps.player || !m_deps.player->open(episodes, index, &error)) {
        // The text is still empty when there is no player or open() gave no reason, so a general
        // key fills the message.
        if (error.isEmpty())
            error = QStringLiteral("player.failed");
        debugLog(QStringLiteral("[SERIES_DETAIL] Could not push the player: ") + redactStreamUrl(error));
        showSeriesMessage(
            vexo::trArgs(u"series.openPlayerFailed", { { QStringLiteral("e"), translateErrorText(error) } }));
    }
}

double SeriesDetailPageState::placeGrid(double gridWidth)
{
    // The first call settles the value even if the width is still 0 or no season has loaded, both
    // of which give 0. The grid must therefore have its real width and episodes by then.
    if (!m_gridOffset) {
        m_gridOffset = episodeGridOffset(focusIndex(), gridWidth);
        emit gridPlacedChanged();
    }
    return *m_gridOffset;
}

void SeriesDetailPageState::showSeriesMessage(const QString& text)
{
    m_message = text;
    emit changed();
    m_messageNode->requestFocus();
}

void SeriesDetailPageState::dismissMessage()
{
    // Without this, a stray call would pull focus to the content although no message was open.
    if (m_message.isEmpty())
        return;
    m_message.clear();
    emit changed();
    // The page's scope gives focus back to the control that had it.
    m_contentNode->requestFocus();
}

void SeriesDetailPageState::back()
{
    // Only a request: m_closed stays unset until the page really goes and pageClosed() runs.
    if (m_deps.root)
        m_deps.root->requestPop(this);
}

void SeriesDetailPageState::pageClosed()
{
    if (m_closed)
        return;
    // Set before the cancellation, so a load that resumes inside cancel() drops its answer.
    // pageGone comes last because the opener ties the state's deletion to it.
    m_closed = true;
    cancelRequest(QStringLiteral("closed"));
    emit pageGone();
}

} // namespace vexo
