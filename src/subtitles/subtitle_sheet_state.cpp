/*
 * Supplies the subtitle sheet's QML with values and carries out its choices, working between the
 * page (style, speed, delay, engine), the flow (external subtitle, saved entries, online search)
 * and the timing hooks. The getters work out their values at each read; only the stream's track
 * list is kept, captured at construction. The screen therefore follows only when changed is
 * emitted. Track and timing actions end in afterAction, which tells the page as well, while style
 * choices write the page's style and then storage. Keys reach the sheet's own rows first and the
 * base class after that.
 */
#include "subtitles/subtitle_sheet_state.h"

#include "core/focus/keys.h"
#include "core/focus/traversal_policy.h"
#include "core/i18n/translations.h"
#include "core/storage/subtitle_palette.h"
#include "subtitles/subtitle_flow.h"
#include "subtitles/subtitle_sync.h"

#include <QKeyEvent>
#include <QVariantMap>
#include <cmath>

namespace vexo::subs {

namespace {

// Seconds, indexed by chip number; the range check in delayStep has to match the length of this
// table.
constexpr double kDelaySteps[] = { -10, -1, -0.25, 0.25, 1, 10 };

} // namespace

// tools and flow are required, because the methods use them without a check. page and storage may
// be null: the getters then fall back to neutral values, and style choices are not stored. None of
// these objects is deleted here, so they must outlive the sheet.
SubtitleSheetState::SubtitleSheetState(
    PlayerScreenState* page, PlayerSubtitleHooks* tools, SubtitleSheetFlow* flow, StorageService* storage)
    : PlayerSheetState(page)
    , m_tools(tools)
    , m_flow(flow)
    , m_storage(storage)
{
    Q_ASSERT(tools && flow);
    if (page) {
        // Captured once, so the embedded rows keep their numbers while the sheet is open;
        // chooseTrack relies on that when it turns a row into an index.
        m_tracks = realTracks(page->engineTracks().subtitle);
        // A track or style change made outside the sheet arrives through the same signal, so the
        // QML reads its values again.
        if (PlayerEngine* engine = page->engine())
            connect(engine, &PlayerEngine::selectedTracksChanged, this, &SubtitleSheetState::changed);
        connect(page, &PlayerScreenState::subtitleStyleChanged, this, &SubtitleSheetState::changed);
    }
}

bool SubtitleSheetState::externalSubtitleShowing() const
{
    const PlayerEngine* engine = page() ? page()->engine() : nullptr;
    // The engine's track matters because the flow can still hold a text while subtitles are off;
    // nothing is showing then.
    return m_flow->externalSubtitleActive() && !m_flow->externalSubtitleText().isEmpty() && engine
        && engine->currentSubtitleTrackId() != QLatin1String("no");
}

QVariantList SubtitleSheetState::trackRows() const
{
    const PlayerEngine* engine = page() ? page()->engine() : nullptr;
    // Without an engine the id is empty, which matches neither "auto" nor "no", so neither of
    // those rows is selected.
    const QString current = engine ? engine->currentSubtitleTrackId() : QString();
    const bool external = externalSubtitleShowing();
    QVariantList out;
    // With the external subtitle showing, the engine's track is that one.
    out.append(QVariantMap { { "label", vexo::tr(u"sub.auto") },
        { "selected", !external && current == QLatin1String("auto") }, { "flag", QString() } });
    out.append(QVariantMap { { "label", vexo::tr(u"sub.off") },
        { "selected", current == QLatin1String("no") }, { "flag", QString() } });
    for (const CachedSubtitle& e : m_flow->savedSubtitles()) {
        const QString label
            = subtitleTrackTitle(e.name.isEmpty() ? e.lang.toUpper() : e.name, e.n, e.provider);
        // Language and variant key must both match, since several saved entries can share a
        // language.
        const bool selected
            = external && m_flow->loadedLang() == e.lang && m_flow->loadedVariantKey() == e.variantKey;
        out.append(QVariantMap {
            { "label", label }, { "selected", selected }, { "flag", languageFlagUrl(e.lang) } });
    }
    for (const EngineTrack& t : m_tracks) {
        out.append(QVariantMap { { "label", embeddedTrackTitle(t) },
            { "selected", !external && current == t.id }, { "flag", languageFlagUrl(t.language) } });
    }
    return out;
}

// Maps a row number back to its choice, so the order here must stay the same as in trackRows. The
// saved list is read again at the time of the choice, while the embedded tracks come from the
// captured list.
void SubtitleSheetState::chooseTrack(int row)
{
    PlayerEngine* engine = page() ? page()->engine() : nullptr;
    if (!engine)
        return;
    const QList<CachedSubtitle> saved = m_flow->savedSubtitles();
    if (row == 0) {
        m_flow->dropExternalSubtitle();
        engine->selectSubtitleTrack(QStringLiteral("auto"));
    } else if (row == 1) {
        // Off asks for "no" before it drops the external subtitle; the automatic and embedded rows
        // drop first and select afterwards, so that the drop does not follow their selection.
        engine->selectSubtitleTrack(QStringLiteral("no"));
        m_flow->dropExternalSubtitle();
    } else if (row - 2 < saved.size()) {
        // The false asks for no announcement; the same entry picked through pickSaved passes true.
        m_flow->pickSavedSubtitle(saved[row - 2], false);
    } else if (row - 2 - saved.size() < m_tracks.size()) {
        m_flow->dropExternalSubtitle();
        // With 2 saved entries, row 5 gives 5 - 2 - 2 = 1, the second embedded track.
        engine->selectSubtitleTrack(m_tracks[row - 2 - saved.size()].id);
    } else {
        return;
    }
    afterAction();
}

// Common end of the actions that change track or timing: the page is notified first, then the
// sheet's own properties are read again.
void SubtitleSheetState::afterAction()
{
    if (page())
        page()->notifySubtitleStateChanged();
    emit changed();
}

// ---- style ------------------------------------------------------------------------

double SubtitleSheetState::pageSize() const
{
    return page() ? page()->subtitleTextSize() : StorageService::kSubtitleSizeDefault;
}

int SubtitleSheetState::textSize() const
{
    // Rounded for display only. sizeDown and sizeUp step from the unrounded pageSize, so repeated
    // steps do not gather rounding errors.
    return int(std::lround(pageSize()));
}

int SubtitleSheetState::colourIndex() const
{
    // Held inside the palette, so a stored index beyond its end still names an existing colour.
    return page() ? std::clamp(page()->subtitleColourIndex(), 0, int(subtitlePalette.size()) - 1) : 0;
}

bool SubtitleSheetState::darkBox() const
{
    return page() && page()->subtitleDarkBox();
}

QVariantList SubtitleSheetState::palette() const
{
    QVariantList out;
    for (QRgb c : subtitlePalette)
        out.append(QColor::fromRgba(c));
    return out;
}

QColor SubtitleSheetState::textColour() const
{
    return QColor::fromRgba(subtitleColourAt(colourIndex()));
}

QColor SubtitleSheetState::boxColour() const
{
    return darkBox() ? QColor(Qt::black) : QColor(Qt::transparent);
}

void SubtitleSheetState::setSize(double size)
{
    if (!page())
        return;
    // The whole style is copied, one field is changed and the copy is set back, which leaves
    // colour and dark box as they were.
    PlayerSubtitleStyle style = page()->subtitleStyle();
    // Limited before use, so the page and storage receive the same size and a step past the limit
    // stays at the limit.
    style.size = StorageService::clampSubtitleSize(size);
    page()->setSubtitleStyle(style);
    // Storage may be missing or not yet initialized; the new size still applies to the page in
    // that case.
    if (m_storage && m_storage->isInitialized())
        m_storage->setSubtitleSize(style.size);
    emit changed();
}

void SubtitleSheetState::chooseColour(int index)
{
    if (!page())
        return;
    PlayerSubtitleStyle style = page()->subtitleStyle();
    style.colorIndex = std::clamp(index, 0, int(subtitlePalette.size()) - 1);
    page()->setSubtitleStyle(style);
    if (m_storage && m_storage->isInitialized())
        m_storage->setSubtitleColorIndex(style.colorIndex);
    emit changed();
}

void SubtitleSheetState::setDarkBox(bool on)
{
    if (!page())
        return;
    // True means the flow keeps this setting itself, so neither the page's style nor storage is
    // written here. The flow's default answer is false, which leads to the code below.
    if (m_flow->setDarkBox(on)) {
        afterAction();
        return;
    }
    PlayerSubtitleStyle style = page()->subtitleStyle();
    style.darkBox = on;
    page()->setSubtitleStyle(style);
    if (m_storage && m_storage->isInitialized())
        m_storage->setSubtitleDarkBox(on);
    emit changed();
}

void SubtitleSheetState::adjustPosition()
{
    // Taken before dismiss because the page is needed after the sheet has closed; the QPointer
    // becomes null if the page is destroyed meanwhile.
    QPointer<PlayerScreenState> p = page();
    dismiss();
    if (!p || !p->isShown())
        return;
    m_flow->startPositionAdjust();
    p->notifySubtitleStateChanged();
    // Focus waits for the next pass of the event loop, giving the adjust controls a chance to
    // appear first. The conditions are tested again because the page may have closed or left the
    // mode by then. With the page as context, the call is dropped if the page is destroyed.
    QTimer::singleShot(0, p, [p]() {
        if (!p || !p->isShown() || !p->positionAdjustMode())
            return;
        if (FocusNode* plus = p->subtitleFocusNode(QStringLiteral("sub-lift-plus")))
            plus->requestFocus();
    });
}

// ---- timing -----------------------------------------------------------------------

bool SubtitleSheetState::correctionApplied() const
{
    // Speed or delay alone is enough here, whereas speedChanged ignores the delay.
    return page() && (page()->subtitleSpeed() != 1.0 || page()->subtitleDelay() != 0.0);
}

bool SubtitleSheetState::speedChanged() const
{
    return page() && page()->subtitleSpeed() != 1.0;
}

QString SubtitleSheetState::delayText() const
{
    return formatSubtitleDelay(page() ? page()->subtitleDelay() : 0.0);
}

QString SubtitleSheetState::rateText() const
{
    return subtitleRateText(page() ? page()->subtitleSpeed() : 1.0);
}

QString SubtitleSheetState::suggestionText() const
{
    const std::optional<double> rate = m_flow->suggestedRate();
    return rate ? vexo::trArgs(u"sub.rateSuggest", { { "v", subtitleRateText(*rate) } }) : QString();
}

bool SubtitleSheetState::externalLoaded() const
{
    // Unlike externalSubtitleShowing, this does not ask the engine, so a loaded text still counts
    // while subtitles are off.
    return m_flow->externalSubtitleActive() && !m_flow->externalSubtitleText().isEmpty();
}

QString SubtitleSheetState::ratePointText() const
{
    const auto point = m_flow->firstRatePoint();
    return point ? vexo::trArgs(u"sub.ratePointAt", { { "t", formatClock(*point) } }) : QString();
}

QString SubtitleSheetState::videoFpsText() const
{
    const std::optional<double> fps = page() ? page()->videoFrameRate() : std::nullopt;
    return fps ? formatShortestDecimal(*fps) : QStringLiteral("\u2014");
}

QString SubtitleSheetState::subtitleFpsText() const
{
    return releaseRateText(m_flow->loadedReleaseName());
}

QString SubtitleSheetState::spanText() const
{
    // The result is empty in three further cases besides a missing page: no external text, no cue
    // found in it, or a video duration under one second.
    if (!externalLoaded() || !page())
        return {};
    const std::optional<Micros> last = lastCueTime(m_flow->externalSubtitleText());
    if (!last)
        return {};
    return subtitleSpanText(*last, Micros(page()->duration())).value_or(QString());
}

QString SubtitleSheetState::appliedText() const
{
    return page() ? appliedCorrectionText(page()->subtitleSpeed(), page()->subtitleDelay())
                  : vexo::tr(u"sub.diagNone");
}

void SubtitleSheetState::delayStep(int chip)
{
    if (chip < 0 || chip > 5)
        return;
    // Steps add to the present delay rather than replace it; chip 2, for example, passes -0.25.
    m_tools->adjustSubtitleDelay(kDelaySteps[chip]);
    afterAction();
}

void SubtitleSheetState::resetTiming()
{
    m_flow->resetSubtitleTiming();
    afterAction();
    // Scheduled after changed has gone out, so the sheet has been told of the reset before focus
    // moves to the sync button.
    scheduleFocusReveal(this, pageNode(QStringLiteral("sub-sync-now")));
}

void SubtitleSheetState::syncNow()
{
    m_tools->syncNow();
    afterAction();
}

void SubtitleSheetState::applySuggestedRate()
{
    // Copied before the speed is set, so the value stays valid even if the flow withdraws its
    // suggestion during the call.
    const std::optional<double> rate = m_flow->suggestedRate();
    if (!rate)
        return;
    m_flow->setSubtitleSpeed(*rate);
    afterAction();
    scheduleFocusReveal(this, pageNode(QStringLiteral("sub-rate-mark")));
}

void SubtitleSheetState::markRatePoint()
{
    m_tools->rateSyncPoint();
    afterAction();
}

// ---- online and saved -------------------------------------------------------------

QString SubtitleSheetState::queryText() const
{
    const std::optional<SubtitleQuery> q = m_flow->lastSubtitleQuery();
    if (!q)
        return {};
    QString text = q->title;
    if (q->year)
        text += QStringLiteral(" (") + QString::number(*q->year) + QLatin1Char(')');
    // Both numbers are needed; a season alone is left out. Season 1, episode 3 of a 2019 title
    // reads "Title (2019)  S1·E3", without leading zeros.
    if (q->season && q->episode)
        text += QStringLiteral("  S") + QString::number(*q->season) + QStringLiteral("\u00B7E")
            + QString::number(*q->episode);
    return text;
}

bool SubtitleSheetState::queryExact() const
{
    const std::optional<SubtitleQuery> q = m_flow->lastSubtitleQuery();
    // One id is enough, but an id that is present and empty does not count.
    return q && ((q->imdb && !q->imdb->isEmpty()) || (q->tmdb && !q->tmdb->isEmpty()));
}

QVariantList SubtitleSheetState::savedRows() const
{
    const bool external = externalSubtitleShowing();
    QVariantList out;
    for (const CachedSubtitle& e : m_flow->savedSubtitles()) {
        QString label = e.name.isEmpty() ? e.lang.toUpper() : e.name;
        if (e.n)
            label += QStringLiteral(" \u00B7 ")
                + vexo::trArgs(u"sub.version", { { "n", QString::number(*e.n) } });
        const bool loaded
            = external && m_flow->loadedLang() == e.lang && m_flow->loadedVariantKey() == e.variantKey;
        out.append(
            QVariantMap { { "label", label }, { "loaded", loaded }, { "flag", languageFlagUrl(e.lang) } });
    }
    return out;
}

// Keeps the flow's order and compares codes exactly, so a code in another case finds nothing.
QList<SubtitleOption> SubtitleSheetState::versionsOf(const QString& code) const
{
    QList<SubtitleOption> out;
    for (const SubtitleOption& o : m_flow->onlineOptions()) {
        if (o.lang == code)
            out.append(o);
    }
    return out;
}

bool SubtitleSheetState::onlineBusy() const
{
    // Covers work on any language, not just one: an auto pick or a single download.
    return !m_flow->autoPickLang().isEmpty() || !m_flow->downloadingRef().isEmpty();
}

bool SubtitleSheetState::languageBusy(const QString& code) const
{
    if (m_flow->autoPickLang() == code)
        return true;
    const QString ref = m_flow->downloadingRef();
    if (ref.isEmpty())
        return false;
    // A running download is known only by its ref, so its language is found by looking for that
    // ref among the language's versions.
    for (const SubtitleOption& o : versionsOf(code)) {
        if (o.ref == ref)
            return true;
    }
    return false;
}

QVariantList SubtitleSheetState::languageRows() const
{
    const std::optional<QList<OnlineLanguage>> langs = m_flow->onlineLanguages();
    QVariantList out;
    // A finished search without languages gives an empty list too; searchFinished tells the two
    // cases apart.
    if (!langs)
        return out;
    const bool external = externalSubtitleShowing();
    for (const OnlineLanguage& l : *langs) {
        const QList<SubtitleOption> versions = versionsOf(l.code);
        bool confirmed = false;
        // One confirmed version is enough to mark the whole language.
        for (const SubtitleOption& o : versions)
            confirmed = confirmed || o.confirmed;
        const bool busy = languageBusy(l.code);
        QString progress;
        // Progress such as "2/5" belongs to an auto pick whose tries have begun; a plain download
        // is busy with no progress text.
        if (busy && m_flow->autoPickLang() == l.code && m_flow->autoPickTry() > 0)
            progress = QString::number(m_flow->autoPickTry()) + QLatin1Char('/')
                + QString::number(m_flow->autoPickTotal());
        const bool several = versions.size() >= 2;
        // Three idle versions give a count of 3 and allow the long press. While another language
        // is busy the count stays but the long press is off; while this one is busy the count is
        // 0.
        out.append(QVariantMap { { "code", l.code }, { "name", l.name }, { "flag", languageFlagUrl(l.code) },
            { "loaded", external && m_flow->loadedLang() == l.code }, { "confirmed", confirmed },
            { "busy", busy }, { "progress", progress },
            { "versions", several && !busy ? int(versions.size()) : 0 },
            { "longPress", several && !onlineBusy() } });
    }
    return out;
}

bool SubtitleSheetState::autoHintShown() const
{
    const std::optional<QList<OnlineLanguage>> langs = m_flow->onlineLanguages();
    // Shown when there are more options than languages: 3 languages with 5 options show the hint,
    // 3 with 3 do not.
    return langs && !langs->isEmpty() && langs->size() < m_flow->onlineOptions().size();
}

QString SubtitleSheetState::noResultText() const
{
    const QString error = m_flow->onlineError();
    return error.isEmpty() ? vexo::tr(u"sub.noneFound") : error;
}

void SubtitleSheetState::search()
{
    m_flow->searchSubtitlesOnline();
    // Emitted at once so that the searching state is read again. The page is not notified, since
    // starting a search picks no track.
    emit changed();
}

void SubtitleSheetState::refreshSearch()
{
    m_flow->refreshOnlineSearch();
    emit changed();
    scheduleFocusReveal(this, pageNode(QStringLiteral("sub-online-search")));
}

void SubtitleSheetState::pickLanguage(const QString& code)
{
    m_flow->autoPickSubtitle(code);
    emit changed();
}

void SubtitleSheetState::openVersions(const QString& code)
{
    // The same conditions as longPress in languageRows, tested again because a pick or download
    // may have begun since the rows were read.
    if (onlineBusy() || versionsOf(code).size() < 2)
        return;
    m_flow->openReleasePicker(code);
}

void SubtitleSheetState::pickSaved(int index)
{
    // The index is checked against a fresh list, which may have become shorter since the rows were
    // read.
    const QList<CachedSubtitle> saved = m_flow->savedSubtitles();
    if (index < 0 || index >= saved.size())
        return;
    m_flow->pickSavedSubtitle(saved[index], true);
    afterAction();
}

void SubtitleSheetState::deleteSaved(int index)
{
    const QList<CachedSubtitle> saved = m_flow->savedSubtitles();
    if (index < 0 || index >= saved.size())
        return;
    // The entry belongs to the local list, so it stays valid while the flow removes it from its
    // own.
    m_flow->deleteSavedSubtitle(saved[index]);
    afterAction();
}

// ---- keys -------------------------------------------------------------------------

std::optional<SubSheetRow> SubtitleSheetState::focusedSheetRow() const
{
    if (!page())
        return std::nullopt;
    // The first focused label decides. One that belongs to no sheet row gives none, and the key
    // handler then leaves Up and Down alone.
    for (const QString& label : PlayerScreenState::subtitleFocusLabels()) {
        FocusNode* node = page()->subtitleFocusNode(label);
        if (node && node->hasFocus())
            return sheetRowOfLabel(label);
    }
    return std::nullopt;
}

FocusNode* SubtitleSheetState::sheetRowFocusNode(SubSheetRow row) const
{
    // The colour row resolves to the chip of the selected colour, so entering the row lands there
    // and not on the first chip.
    return pageNode(sheetRowFocusLabel(row, colourIndex()));
}

KeyResult SubtitleSheetState::handleSubtitleSheetKey(QKeyEvent& e)
{
    if (e.type() != QEvent::KeyPress)
        return KeyResult::Ignored;
    const int key = e.key();
    auto focused = [this](const QString& label) {
        FocusNode* n = pageNode(label);
        return n && n->hasFocus();
    };
    // Start and end of the size and colour rows, on screen (mirrored right to left).
    const bool rtl = sheetNode()->isRightToLeft();
    const int startKey = rtl ? Qt::Key_Right : Qt::Key_Left;
    const int endKey = rtl ? Qt::Key_Left : Qt::Key_Right;
    // Handled without moving anything: the key is used up, so focus stays at the row's start
    // instead of leaving it sideways.
    if (key == startKey
        && (focused(QStringLiteral("sub-size-minus")) || focused(QStringLiteral("sub-colour-0"))))
        return KeyResult::Handled;
    // The 5 has to remain the number of the last colour chip, matching the limit in
    // sheetRowFocusLabel.
    if (key == endKey
        && (focused(QStringLiteral("sub-size-plus")) || focused(QStringLiteral("sub-colour-5"))))
        return KeyResult::Handled;
    if (key != Qt::Key_Up && key != Qt::Key_Down)
        return KeyResult::Ignored;
    const std::optional<SubSheetRow> row = focusedSheetRow();
    if (!row)
        return KeyResult::Ignored;
    // The fixed stacks have no row for the suggestion, so while one is shown these two rows leave
    // Up and Down to the base class.
    if (suggestionShown() && (*row == SubSheetRow::syncNow || *row == SubSheetRow::rateMark))
        return KeyResult::Ignored;
    const std::optional<SubSheetRow> target = neighbourSheetRow(*row, key == Qt::Key_Down);
    if (!target)
        return KeyResult::Ignored;
    FocusNode* node = sheetRowFocusNode(*target);
    // A row's control may be absent at the moment; ignoring the key lets the base class deal with
    // it instead of focusing a detached node.
    if (!node || !node->isAttached())
        return KeyResult::Ignored;
    focusAndReveal(node);
    return KeyResult::Handled;
}

KeyResult SubtitleSheetState::handleSheetKey(QKeyEvent& e)
{
    // The sheet's own rows come first; the base class sees only the keys they ignored, so an end
    // stop cannot be undone there.
    const KeyResult r = handleSubtitleSheetKey(e);
    if (r != KeyResult::Ignored)
        return r;
    return PlayerSheetState::handleSheetKey(e);
}

} // namespace vexo::subs
