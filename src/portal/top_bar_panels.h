#pragma once
// The small modal panels the home screen's top bar opens: their common
// frame (title, icon, accent, a scrolled body and one OK button, arrow keys
// that move between the panel's controls or scroll its body), the row that
// shows a value with a copy button, and the account, notifications and
// messages panels. Each panel is a dialog state shown through the root view's
// dialog layer; its QML view in Vexo.Portal only lays it out.
//
//   AccountPanelState panel(storage->deviceKey(), storage->deviceId(), summary);
//   co_await panel.exec(); // until OK, the back key or a tap outside
#include "core/models/playlist_entry.h"
#include "core/models/xtream_account.h"
#include "library/settings_dialogs.h"
#include "portal/changelog.h"
#include "portal/update_info.h"
#include "portal/update_timings.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <vector>

class QPropertyAnimation;

namespace vexo {

namespace panel_colors {
inline constexpr QRgb kAccent = 0xFF00D4FF;
inline constexpr QRgb kViolet = 0xFF8B5CF6;
inline constexpr QRgb kGreen = 0xFF10B981;
inline constexpr QRgb kAmber = 0xFFF59E0B;
inline constexpr QRgb kRed = 0xFFEF4444;
inline constexpr QRgb kBlue = 0xFF3B82F6;
inline constexpr QRgb kGrey = 0xFF9CA3AF;
} // namespace panel_colors

// The abbreviated month-day-year form of a date: "MMM d, yyyy" in the
// language's own month names.
QString panelDateText(const QDate& date, const QString& languageCode);

// The scroll a panel's arrow key asks for: offset ± step clamped to
// [minOffset, maxOffset]; none when that moves less than half a pixel.
std::optional<double> panelScrollTarget(
    double offset, double minOffset, double maxOffset, bool down, double step);

// The frame every top-bar panel shares. The view calls handlePanelKey with
// the arrow keys before anything else sees them; OK, the back key and a tap
// outside close the panel.
class TopBarPanelState : public DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the top bar's actions")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString icon READ icon CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(bool contentTakesFocus READ contentTakesFocus CONSTANT)
public:
    TopBarPanelState(QString title, QString icon, QRgb accent, bool contentTakesFocus,
        PanelTimings timings = {}, RootState* root = nullptr);
    ~TopBarPanelState() override;

    QString title() const { return m_title; }
    QString icon() const { return m_icon; }
    QColor accent() const { return QColor::fromRgba(m_accent); }
    bool contentTakesFocus() const { return m_contentTakesFocus; }
    const PanelTimings& timings() const { return m_timings; }

    // OK: the panel closes.
    Q_INVOKABLE void ok() { finish(true); }
    // An arrow key seen by the panel (panel: the item holding its controls,
    // which carry "panelControl: true"; body: the Flickable of its content).
    // Down and up (pressed or repeated) move the focus to the nearest control
    // in that direction, else scroll the body by one step; true when taken.
    Q_INVOKABLE bool handlePanelKey(QQuickItem* panel, QQuickItem* body, int key);

private:
    QString m_title;
    QString m_icon;
    QRgb m_accent;
    bool m_contentTakesFocus;
    PanelTimings m_timings;
    QPointer<QPropertyAnimation> m_scroll;
};

// A value with a copy button: copying puts the value on the clipboard and
// shows "{label} copied" until the confirmation time after the last copy.
class CopyableValueState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the panels")
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString value READ value CONSTANT)
    // The value, or "—" when it is empty.
    Q_PROPERTY(QString shownValue READ shownValue CONSTANT)
    Q_PROPERTY(bool canCopy READ canCopy CONSTANT)
    Q_PROPERTY(bool autofocus READ autofocus CONSTANT)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
    Q_PROPERTY(QString copiedText READ copiedText NOTIFY copiedChanged)
public:
    using Clipboard = std::function<void(const QString&)>;
    // clipboard: default, the system clipboard.
    CopyableValueState(QString label, QString value, bool autofocus, PanelTimings timings = {},
        Clipboard clipboard = {}, QObject* parent = nullptr);

    QString label() const { return m_label; }
    QString value() const { return m_value; }
    QString shownValue() const;
    bool canCopy() const { return !m_value.isEmpty(); }
    bool autofocus() const { return m_autofocus; }
    bool copied() const { return m_copied; }
    QString copiedText() const;

    Q_INVOKABLE void copyValue();

signals:
    void copiedChanged();

private:
    QString m_label;
    QString m_value;
    bool m_autofocus;
    Clipboard m_clipboard;
    bool m_copied = false;
    QTimer m_confirmation;
};

// The account panel's subscription line.
struct SubscriptionSummary {
    QRgb color = panel_colors::kGrey;
    QString icon; // "info", "error", "hourglass" or "verified"
    QString text;
    QString playlistName; // empty: no name line
    bool operator==(const SubscriptionSummary&) const = default;
};

// playlist: the active one; account: the stored provider account, used only
// when the playlist has Xtream credentials.
SubscriptionSummary subscriptionSummary(const std::optional<PlaylistEntry>& playlist,
    const std::optional<XtreamAccountInfo>& account, const QDateTime& now, const QString& languageCode);

class AccountPanelState : public TopBarPanelState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by openAccountPanel")
    Q_PROPERTY(vexo::CopyableValueState* keyRow READ keyRow CONSTANT)
    Q_PROPERTY(vexo::CopyableValueState* idRow READ idRow CONSTANT)
    Q_PROPERTY(QColor statusColor READ statusColor CONSTANT)
    Q_PROPERTY(QString statusIcon READ statusIcon CONSTANT)
    Q_PROPERTY(QString statusText READ statusText CONSTANT)
    Q_PROPERTY(QString playlistName READ playlistName CONSTANT)
public:
    AccountPanelState(const QString& deviceKey, const QString& deviceId, SubscriptionSummary summary,
        PanelTimings timings = {}, CopyableValueState::Clipboard clipboard = {}, RootState* root = nullptr);
    QUrl view() const override;

    CopyableValueState* keyRow() const { return m_keyRow; }
    CopyableValueState* idRow() const { return m_idRow; }
    QColor statusColor() const { return QColor::fromRgba(m_summary.color); }
    QString statusIcon() const { return m_summary.icon; }
    QString statusText() const { return m_summary.text; }
    QString playlistName() const { return m_summary.playlistName; }

private:
    CopyableValueState* m_keyRow;
    CopyableValueState* m_idRow;
    SubscriptionSummary m_summary;
};

class NotificationsPanelState : public TopBarPanelState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by openNotificationsPanel")
    // An update is offered: the card with its button, else "notif.none".
    Q_PROPERTY(bool updateOffered READ updateOffered CONSTANT)
    Q_PROPERTY(QString updateBody READ updateBody CONSTANT)
public:
    NotificationsPanelState(
        const std::optional<UpdateInfo>& updateInfo, PanelTimings timings = {}, RootState* root = nullptr);
    QUrl view() const override;

    bool updateOffered() const { return m_updateOffered; }
    QString updateBody() const { return m_updateBody; }
    // The card's "Update now": the panel closes, and updateChosen() is true.
    Q_INVOKABLE void updateNow();
    bool updateChosen() const { return m_updateChosen; }

private:
    bool m_updateOffered;
    QString m_updateBody;
    bool m_updateChosen = false;
};

// One change row and one release block of the messages panel.
struct MessageChange {
    QString kind; // "new", "fixed" or "changed"
    QString label;
    QRgb color;
    QString text;
    bool operator==(const MessageChange&) const = default;
};
struct MessageBlock {
    QString heading;
    QString date; // formatted, or as written when it is not a date; may be empty
    bool dimmed = false;
    std::vector<MessageChange> changes;
    bool operator==(const MessageBlock&) const = default;
};

// A release's date text, ISO (yyyy-MM-dd), in the panel's form; any other
// text as it stands.
QString releaseDateText(const QString& date, const QString& languageCode);
// The badge of a change kind: its label and colour.
MessageChange changeKindBadge(
    const QString& kind, const QString& languageCode, QRgb accent = panel_colors::kBlue);
// The blocks the messages panel shows for version: its release in full,
// then up to two older ones dimmed; empty without a release.
std::vector<MessageBlock> messageBlocks(
    const std::vector<ChangelogRelease>& releases, const QString& version, const QString& languageCode);

class MessagesPanelState : public TopBarPanelState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by openMessagesPanel")
    // [{heading, date, dimmed, changes: [{kind, label, color, text}]}]; empty: "msg.empty".
    Q_PROPERTY(QVariantList blocks READ blocks CONSTANT)
public:
    MessagesPanelState(
        std::vector<MessageBlock> blocks, PanelTimings timings = {}, RootState* root = nullptr);
    QUrl view() const override;

    QVariantList blocks() const;
    const std::vector<MessageBlock>& messageBlocks() const { return m_blocks; }

private:
    std::vector<MessageBlock> m_blocks;
};

} // namespace vexo
