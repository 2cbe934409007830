#pragma once
// The state of the player's controls overlay: whether it shows, its 5 s
// auto-hide, the focus nodes of its rows, the seek bar's pending, drag and
// hover values, and the arrow-key moves between its controls. It owns no
// playback state: the screen hands it the values it shows (setInputs) and
// receives its seeks (seekRequested).

#include "core/focus/focus_node.h"
#include "player/player_timings.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace vexo {

// MM:SS below one hour, else HH:MM:SS (0 gives 00:00).
QString formatOverlayTime(qint64 microseconds);

class PlayerControlsOverlayState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player screen")
    Q_PROPERTY(bool visible READ isVisible NOTIFY changed)
    Q_PROPERTY(bool hasSeekBar READ hasSeekBar NOTIFY changed)
    Q_PROPERTY(bool seekBarFocused READ seekBarFocused NOTIFY changed)
    Q_PROPERTY(bool keyNavigation READ keyNavigation NOTIFY changed)
    Q_PROPERTY(bool dragging READ dragging NOTIFY changed)
    Q_PROPERTY(bool hovering READ hovering NOTIFY changed)
    Q_PROPERTY(double displayFraction READ displayFraction NOTIFY changed)
    Q_PROPERTY(double hoverFraction READ hoverFraction NOTIFY changed)
    Q_PROPERTY(bool bubbleShown READ bubbleShown NOTIFY changed)
    Q_PROPERTY(double bubbleFraction READ bubbleFraction NOTIFY changed)
    Q_PROPERTY(QString bubbleText READ bubbleText NOTIFY changed)
    Q_PROPERTY(QString positionText READ positionText NOTIFY changed)
    Q_PROPERTY(QString durationText READ durationText NOTIFY changed)
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY changed)
    Q_PROPERTY(vexo::FocusNode* scopeNode READ scopeNode CONSTANT)
    Q_PROPERTY(vexo::FocusNode* topFirstNode READ topFirstNode CONSTANT)
    Q_PROPERTY(vexo::FocusNode* bottomFirstNode READ bottomFirstNode CONSTANT)
    Q_PROPERTY(vexo::FocusNode* seekBarNode READ seekBarNode CONSTANT)
    Q_PROPERTY(vexo::FocusNode* centreNode READ centreNode CONSTANT)
    Q_PROPERTY(vexo::FocusNode* topRowNode READ topRowNode CONSTANT)
    Q_PROPERTY(vexo::FocusNode* bottomRowNode READ bottomRowNode CONSTANT)

public:
    struct Hooks {
        // Gives focus to the video; false when that is not possible.
        std::function<bool()> focusVideo;
        // Runs fn after the next frame.
        std::function<void(std::function<void()>)> afterNextFrame;
    };

    PlayerControlsOverlayState(PlayerTimings timings, Hooks hooks, QObject* parent = nullptr);
    ~PlayerControlsOverlayState() override;

    // The values the overlay shows, from the screen.
    void setInputs(
        bool playing, qint64 positionUs, qint64 durationUs, bool vod, bool suspended, bool dialogOver);
    // The overlay is gone: every deferred step does nothing from now on.
    void dispose();

    bool isVisible() const { return m_visible; }
    bool hasSeekBar() const { return m_vod && m_durationUs > 0; }
    bool seekBarFocused() const { return m_seekBarFocused; }
    bool keyNavigation() const { return m_keyNavigation; }
    bool dragging() const { return m_dragging; }
    bool hovering() const { return m_hovering; }
    double hoverFraction() const { return m_hoverFraction; }
    std::optional<qint64> pendingSeek() const { return m_pendingSeekUs; }
    double displayFraction() const;
    bool bubbleShown() const { return m_hovering || m_dragging || m_pendingSeekUs.has_value(); }
    double bubbleFraction() const;
    QString bubbleText() const;
    QString positionText() const { return formatOverlayTime(m_positionUs); }
    QString durationText() const { return formatOverlayTime(m_durationUs); }
    QString remainingText() const
    {
        return QStringLiteral("-") + formatOverlayTime(m_durationUs - m_positionUs);
    }
    bool hideTimerActive() const { return m_hideTimer.isActive(); }
    FocusNode* savedFocus() const { return m_savedFocus; }

    FocusNode* scopeNode() const { return m_scope; }
    FocusNode* topFirstNode() const { return m_topFirst; }
    FocusNode* bottomFirstNode() const { return m_bottomFirst; }
    FocusNode* seekBarNode() const { return m_seekBar; }
    FocusNode* centreNode() const { return m_centre; }
    FocusNode* topRowNode() const { return m_topRow; }
    FocusNode* bottomRowNode() const { return m_bottomRow; }

    // Whether the primary focus lies strictly inside the controls scope.
    bool focusStrictlyInside() const;

    Q_INVOKABLE void restartHideTimer();
    Q_INVOKABLE void wakeControls();
    Q_INVOKABLE void showControls(bool focusTopRow);
    Q_INVOKABLE void hideControlsNow();
    Q_INVOKABLE bool restoreControlsFocus();

    // Seeking.
    Q_INVOKABLE void jumpBy(int seconds);
    Q_INVOKABLE void stepPendingSeek(int seconds);
    Q_INVOKABLE void commitPendingSeek();
    // The seek bar's pointer input, as fractions of its width.
    Q_INVOKABLE void pressAt(double fraction);
    Q_INVOKABLE void startDrag();
    Q_INVOKABLE void moveDrag(double deltaFraction);
    Q_INVOKABLE void endDrag();
    Q_INVOKABLE void setHover(bool hovering, double fraction);

    // Focus reports of the view.
    Q_INVOKABLE void scopeFocusChanged();
    Q_INVOKABLE void setSeekBarFocused(bool focused);

    // Arrow keys, activation on the seek bar (the scope's key handler).
    KeyResult handleKey(QKeyEvent& event);

signals:
    void changed();
    void seekRequested(qint64 positionUs);
    void playPauseRequested();
    // The primary focus entered or left the inside of the scope.
    void focusInsideChanged(bool inside);

private:
    void hideCheck();
    void returnFocusToVideo();
    void moveTo(FocusNode* node);
    bool moveAlongRow(FocusNode* row, int direction);
    void later(std::function<void()> fn);

    PlayerTimings m_timings;
    Hooks m_hooks;
    bool m_shown = true;
    bool m_visible = true;
    QTimer m_hideTimer;
    QTimer m_debounceTimer;
    bool m_keyNavigation = false;

    bool m_playing = false;
    qint64 m_positionUs = 0;
    qint64 m_durationUs = 0;
    bool m_vod = false;
    bool m_suspended = false;
    bool m_dialogOver = false;

    std::optional<qint64> m_pendingSeekUs;
    bool m_dragging = false;
    double m_dragFraction = 0;
    bool m_hovering = false;
    double m_hoverFraction = 0;
    bool m_seekBarFocused = false;
    bool m_scopeHasFocus = false;
    QPointer<FocusNode> m_savedFocus;

    QPointer<FocusNode> m_scope;
    QPointer<FocusNode> m_topFirst;
    QPointer<FocusNode> m_bottomFirst;
    QPointer<FocusNode> m_seekBar;
    QPointer<FocusNode> m_centre;
    QPointer<FocusNode> m_topRow;
    QPointer<FocusNode> m_bottomRow;
};

} // namespace vexo
