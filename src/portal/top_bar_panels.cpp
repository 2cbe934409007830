/*
 * Builds the data behind the top bar's dialogs and handles their arrow keys. Free functions turn a
 * playlist, an account or a changelog into ready, translated values, and the panel classes take
 * those values at construction and hand them to their QML views. The shared frame answers up and
 * down by moving focus between marked controls first, and scrolls the body when no control lies
 * that way. Texts set at construction stay in the language of that moment, so a panel is made anew
 * for each opening.
 */
#include "portal/top_bar_panels.h"

#include "core/i18n/translations.h"
#include "core/models/playlist_identity.h"
#include "portal/update_counts.h"

#include <QClipboard>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QLocale>
#include <QPropertyAnimation>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>

namespace vexo {

// An invalid date gives an empty string, and an empty language code falls back to English month
// names.
QString panelDateText(const QDate& date, const QString& languageCode)
{
    if (!date.isValid())
        return QString();
    const QLocale locale(languageCode.isEmpty() ? QStringLiteral("en") : languageCode);
    return locale.toString(date, QStringLiteral("MMM d, yyyy"));
}

std::optional<double> panelScrollTarget(
    double offset, double minOffset, double maxOffset, bool down, double step)
{
    // When the content is shorter than the view, maxOffset lies below minOffset, and std::clamp is
    // undefined for such a range. With min 0 and max -120 the limit becomes 0, so the target stays
    // 0 and no scroll is asked for.
    const double limit = std::max(minOffset, maxOffset);
    // Near an end the step is cut short: offset 250, step 80 and limit 300 give 300, not 330.
    const double target = std::clamp(offset + (down ? step : -step), minOffset, limit);
    if (std::abs(target - offset) < 0.5)
        return std::nullopt;
    return target;
}

// ---- frame ----------------------------------------------------------------------

TopBarPanelState::TopBarPanelState(
    QString title, QString icon, QRgb accent, bool contentTakesFocus, PanelTimings timings, RootState* root)
    : DialogState(root)
    , m_title(std::move(title))
    , m_icon(std::move(icon))
    , m_accent(accent)
    , m_contentTakesFocus(contentTakesFocus)
    , m_timings(timings)
{
}

// The animation is a child object, deleted later by the QObject base. Stopping it here ends its
// writes to the body before this part of the state is gone.
TopBarPanelState::~TopBarPanelState()
{
    if (m_scroll)
        m_scroll->stop();
}

namespace {

// Walks the item tree depth first, parents before their children; handlePanelKey relies on that
// order. An invisible item hides its whole subtree, while a disabled control is left out but its
// children are still searched.
void collectControls(QQuickItem* item, QList<QQuickItem*>& out)
{
    for (QQuickItem* child : item->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->property("panelControl").toBool() && child->isEnabled())
            out.append(child);
        collectControls(child, out);
    }
}

// Scene coordinates let controls with different parents, inside and outside the scrolled body, be
// compared by position.
QRectF sceneRect(QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

void focusControl(QQuickItem* control)
{
    // A focus tile takes the focus through its node (that is what shows its
    // glow); any other control directly.
    if (auto* node = control->property("node").value<QObject*>()) {
        // invokeMethod returns false when the node has no such method; the control then takes the
        // focus itself.
        if (QMetaObject::invokeMethod(node, "requestFocus"))
            return;
    }
    control->forceActiveFocus(Qt::TabFocusReason);
}

// A control inside the scrolled body that the focus moved to is scrolled
// into view.
void revealInBody(QQuickItem* body, QQuickItem* control)
{
    if (!body || !body->isAncestorOf(control))
        return;
    // The rectangle is relative to the visible top of the body, so a negative top means hidden
    // above and a bottom past the height means hidden below. With height 300, contentY 100 and a
    // bottom at 340, contentY becomes 140.
    const QRectF r = control->mapRectToItem(body, QRectF(0, 0, control->width(), control->height()));
    const double contentY = body->property("contentY").toDouble();
    if (r.top() < 0)
        body->setProperty("contentY", contentY + r.top());
    else if (r.bottom() > body->height())
        body->setProperty("contentY", contentY + r.bottom() - body->height());
}

} // namespace

// Returns false for other keys, and when there is neither a control to go to nor room to scroll,
// which leaves the key to the caller.
bool TopBarPanelState::handlePanelKey(QQuickItem* panel, QQuickItem* body, int key)
{
    if (key != Qt::Key_Down && key != Qt::Key_Up)
        return false;
    const bool down = key == Qt::Key_Down;
    if (panel && panel->window()) {
        QQuickItem* focused = panel->window()->activeFocusItem();
        QList<QQuickItem*> controls;
        collectControls(panel, controls);
        QQuickItem* current = nullptr;
        for (QQuickItem* c : controls) {
            // The focus may sit on an item inside a control, so ancestors match too. The last
            // match wins, and as parents are listed first, that is the innermost control.
            if (c == focused || (focused && c->isAncestorOf(focused)))
                current = c;
        }
        if (current) {
            const QRectF from = sceneRect(current);
            QQuickItem* best = nullptr;
            double bestDy = 0, bestDx = 0;
            for (QQuickItem* c : controls) {
                if (c == current)
                    continue;
                const QRectF r = sceneRect(c);
                // Distance between centres along the key's direction, positive when the candidate
                // lies that way.
                const double dy
                    = down ? r.center().y() - from.center().y() : from.center().y() - r.center().y();
                // Drops candidates behind the current control or level with it; a neighbour in the
                // same row is not reached by up or down.
                if (dy < 1.0)
                    continue;
                const double dx = std::abs(r.center().x() - from.center().x());
                // The smaller vertical distance wins. Distances within half a pixel count as one
                // row, where the smaller sideways distance decides: 40 down and 60 across loses to
                // 40.3 down and 10 across.
                if (!best || dy < bestDy - 0.5 || (std::abs(dy - bestDy) <= 0.5 && dx < bestDx)) {
                    best = c;
                    bestDy = dy;
                    bestDx = dx;
                }
            }
            if (best) {
                focusControl(best);
                revealInBody(body, best);
                return true;
            }
        }
    }
    if (!body)
        return false;
    const double height = body->height();
    const double contentHeight = body->property("contentHeight").toDouble();
    // A Flickable's content need not begin at 0, so both ends of the scroll range are counted from
    // originY.
    const double originY = body->property("originY").toDouble();
    // A running scroll counts from where it goes, so each key moves one step.
    const bool running = m_scroll && m_scroll->state() == QAbstractAnimation::Running;
    const double offset = running ? m_scroll->endValue().toDouble() : body->property("contentY").toDouble();
    const std::optional<double> target
        = panelScrollTarget(offset, originY, originY + contentHeight - height, down, m_timings.scrollStep);
    // Checked before the stop below, so a key pressed while a scroll already heads for the end
    // lets that scroll finish.
    if (!target)
        return false;
    // One animation object is reused, so two scrolls never compete for contentY.
    if (m_scroll)
        m_scroll->stop();
    else
        m_scroll = new QPropertyAnimation(this);
    m_scroll->setTargetObject(body);
    m_scroll->setPropertyName("contentY");
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    m_scroll->setEasingCurve(curve);
    m_scroll->setDuration(int(m_timings.scrollDuration.count()));
    // Starts from where the body is now, to avoid a jump. With a step of 80, a second key at
    // contentY 30 on the way to 80 runs on from 30 to 160.
    m_scroll->setStartValue(body->property("contentY"));
    m_scroll->setEndValue(*target);
    m_scroll->start();
    return true;
}

// ---- copyable value -------------------------------------------------------------

CopyableValueState::CopyableValueState(
    QString label, QString value, bool autofocus, PanelTimings timings, Clipboard clipboard, QObject* parent)
    : QObject(parent)
    , m_label(std::move(label))
    , m_value(std::move(value))
    , m_autofocus(autofocus)
    , m_clipboard(std::move(clipboard))
{
    m_confirmation.setSingleShot(true);
    m_confirmation.setInterval(timings.copyConfirmation);
    // The timer goes with the row: nothing fires after it is gone.
    connect(&m_confirmation, &QTimer::timeout, this, [this] {
        m_copied = false;
        emit copiedChanged();
    });
}

// The dash is for display; value() and copying keep the real, empty value.
QString CopyableValueState::shownValue() const
{
    return m_value.isEmpty() ? QStringLiteral("\u2014") : m_value;
}

QString CopyableValueState::copiedText() const
{
    return m_copied ? vexo::trArgs(u"dev.copied", { { QStringLiteral("label"), m_label } }) : QString();
}

void CopyableValueState::copyValue()
{
    // An empty value leaves the clipboard as it was and shows no confirmation.
    if (m_value.isEmpty())
        return;
    if (m_clipboard)
        m_clipboard(m_value);
    else if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_value);
    // Starting a running timer restarts it, so a repeated copy prolongs the confirmation. The
    // signal is sent just when the flag flips, not for each copy.
    m_confirmation.start();
    if (!m_copied) {
        m_copied = true;
        emit copiedChanged();
    }
}

// ---- account --------------------------------------------------------------------

SubscriptionSummary subscriptionSummary(const std::optional<PlaylistEntry>& playlist,
    const std::optional<XtreamAccountInfo>& account, const QDateTime& now, const QString& languageCode)
{
    SubscriptionSummary s;
    // Set before the early return, so the grey summary still names the playlist.
    if (playlist)
        s.playlistName = playlist->name.trimmed();
    if (!playlist || !hasXtreamCredentials(*playlist) || !account) {
        s.color = panel_colors::kGrey;
        s.icon = QStringLiteral("info");
        s.text = trIn(languageCode, u"acct.noPlaylistInfo");
        return s;
    }
    const bool isUsable = usable(*account, now);
    const bool expired = isAccountExpired(*account, now);
    // Unusable is tested first, so red takes precedence over the amber of an account that expires
    // soon.
    if (!isUsable) {
        s.color = panel_colors::kRed;
        s.icon = QStringLiteral("error");
    } else if (isExpiringSoon(*account, now)) {
        s.color = panel_colors::kAmber;
        s.icon = QStringLiteral("hourglass");
    } else {
        s.color = panel_colors::kGreen;
        s.icon = QStringLiteral("verified");
    }
    QStringList parts;
    // An account the panel reports as not active whose expiry lies ahead is
    // inactive, not expired.
    parts << trIn(languageCode, isUsable ? u"acct.active" : (expired ? u"acct.expired" : u"acct.inactive"));
    if (!account->expiresAt) {
        parts << trIn(languageCode, u"acct.unlimited");
    } else {
        const QString date = panelDateText(account->expiresAt->date(), languageCode);
        // The wording follows the expiry, not the usability: an inactive account with its expiry
        // ahead reads acct.inactive, then acct.expiresOn.
        parts << trArgsIn(languageCode, expired ? u"acct.expiredOn" : u"acct.expiresOn",
            { { QStringLiteral("date"), date } });
    }
    // Zero days left is still shown; a negative count is dropped. A usable account with 5 days
    // left gets three parts: acct.active, acct.expiresOn and acct.daysLeft with n = 5.
    if (const std::optional<int> days = daysLeft(*account, now); days && *days >= 0)
        parts << trArgsIn(
            languageCode, u"acct.daysLeft", { { QStringLiteral("n"), QString::number(*days) } });
    s.text = parts.join(QStringLiteral("  \u00B7  "));
    return s;
}

// At most one row asks for the focus: the key's, or the id's when the key is empty. With both
// empty the content takes none. The rows are children of the panel and are deleted with it.
AccountPanelState::AccountPanelState(const QString& deviceKey, const QString& deviceId,
    SubscriptionSummary summary, PanelTimings timings, CopyableValueState::Clipboard clipboard,
    RootState* root)
    : TopBarPanelState(vexo::tr(u"topbar.account"), QStringLiteral("person"), panel_colors::kViolet,
        !deviceKey.isEmpty() || !deviceId.isEmpty(), timings, root)
    , m_keyRow(new CopyableValueState(
          vexo::tr(u"portal.deviceKey"), deviceKey, !deviceKey.isEmpty(), timings, clipboard, this))
    , m_idRow(new CopyableValueState(vexo::tr(u"portal.deviceId"), deviceId,
          deviceKey.isEmpty() && !deviceId.isEmpty(), timings, clipboard, this))
    , m_summary(std::move(summary))
{
}

QUrl AccountPanelState::view() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Vexo/Portal/qml/AccountPanel.qml"));
}

// ---- notifications --------------------------------------------------------------

NotificationsPanelState::NotificationsPanelState(
    const std::optional<UpdateInfo>& updateInfo, PanelTimings timings, RootState* root)
    : TopBarPanelState(vexo::tr(u"topbar.notifications"), QStringLiteral("bell"), panel_colors::kAccent,
        updateInfo && updateInfo->isUpdateAvailable(), timings, root)
    , m_updateOffered(updateInfo && updateInfo->isUpdateAvailable())
{
    // The flag implies that updateInfo holds a value, which the dereference needs. Without an
    // offer the body stays empty.
    if (m_updateOffered)
        m_updateBody
            = vexo::trArgs(u"notif.updateBody", { { QStringLiteral("v"), updateInfo->latestVersion } });
}

QUrl NotificationsPanelState::view() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Vexo/Portal/qml/NotificationsPanel.qml"));
}

void NotificationsPanelState::updateNow()
{
    if (!m_updateOffered || !isOpen())
        return;
    // Set before finish, so the choice can be read by whatever the closing sets off. ok() also
    // finishes with true, so this flag is what tells the two apart.
    m_updateChosen = true;
    finish(true);
}

// ---- messages -------------------------------------------------------------------

QString releaseDateText(const QString& date, const QString& languageCode)
{
    const QString text = date.trimmed();
    if (text.isEmpty())
        return QString();
    // Text that does not parse, such as "soon" or a date with month 13, is returned trimmed.
    const QDate parsed = QDate::fromString(text, Qt::ISODate);
    return parsed.isValid() ? panelDateText(parsed, languageCode) : text;
}

// Matching is exact, so "New" or an unknown kind becomes "changed", the one case that uses accent.
// The text is left empty for the caller to fill.
MessageChange changeKindBadge(const QString& kind, const QString& languageCode, QRgb accent)
{
    if (kind == QLatin1String("new"))
        return { kind, trIn(languageCode, u"msg.typeNew"), panel_colors::kGreen, QString() };
    if (kind == QLatin1String("fixed"))
        return { kind, trIn(languageCode, u"msg.typeFixed"), panel_colors::kAmber, QString() };
    return { QStringLiteral("changed"), trIn(languageCode, u"msg.typeChanged"), accent, QString() };
}

namespace {

MessageBlock blockOf(
    const ChangelogRelease& release, QString heading, bool dimmed, const QString& languageCode)
{
    MessageBlock block;
    block.heading = std::move(heading);
    block.date = releaseDateText(release.date, languageCode);
    block.dimmed = dimmed;
    for (const ChangelogChange& change : release.changes) {
        MessageChange row = changeKindBadge(change.kind, languageCode);
        row.text = changeText(change, languageCode);
        block.changes.push_back(std::move(row));
    }
    return block;
}

} // namespace

// The matching release comes first, undimmed and with a translated heading; older ones follow
// under a plain "v" and their version. The blocks hold their own strings, not pointers into
// releases.
std::vector<MessageBlock> messageBlocks(
    const std::vector<ChangelogRelease>& releases, const QString& version, const QString& languageCode)
{
    std::vector<MessageBlock> blocks;
    const ChangelogRelease* release = releaseFor(releases, version);
    if (!release)
        return blocks;
    blocks.push_back(blockOf(*release,
        trArgsIn(languageCode, u"msg.whatsNew", { { QStringLiteral("v"), release->version } }), false,
        languageCode));
    for (const ChangelogRelease* older : olderReleases(releases, *release))
        blocks.push_back(blockOf(*older, QStringLiteral("v") + older->version, true, languageCode));
    return blocks;
}

MessagesPanelState::MessagesPanelState(
    std::vector<MessageBlock> blocks, PanelTimings timings, RootState* root)
    : TopBarPanelState(
        vexo::tr(u"topbar.messages"), QStringLiteral("mail"), panel_colors::kBlue, false, timings, root)
    , m_blocks(std::move(blocks))
{
}

QUrl MessagesPanelState::view() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Vexo/Portal/qml/MessagesPanel.qml"));
}

// Turns the blocks into maps, whose key names are the contract with the QML view. Colours go out
// as QColor, since a bare QRgb would reach QML as a number.
QVariantList MessagesPanelState::blocks() const
{
    QVariantList out;
    for (const MessageBlock& b : m_blocks) {
        QVariantList changes;
        for (const MessageChange& c : b.changes) {
            changes.append(QVariantMap { { QStringLiteral("kind"), c.kind },
                { QStringLiteral("label"), c.label }, { QStringLiteral("color"), QColor::fromRgba(c.color) },
                { QStringLiteral("text"), c.text } });
        }
        out.append(QVariantMap { { QStringLiteral("heading"), b.heading }, { QStringLiteral("date"), b.date },
            { QStringLiteral("dimmed"), b.dimmed }, { QStringLiteral("changes"), changes } });
    }
    return out;
}

} // namespace vexo
