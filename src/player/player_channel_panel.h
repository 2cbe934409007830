#pragma once
// The state of the player's channel side panel: the rows' focus nodes, the
// opening scroll, and the filter of double activations (a remote's OK button,
// a double click). The panel lives while it is open; the screen makes it at
// every opening.

#include "core/focus/focus_node.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <optional>

namespace vexo {

// The decision for one row activation.
enum class DrawerRowAction { select, close, ignore };

// Row height of the panel's list: 70 px of row and 8 px of space below it.
inline constexpr int kChannelRowExtent = 78;

// The same row again within the window: ignore; another row: select; the
// current row within the window after an index change: ignore; otherwise
// close. A missing time counts as long ago.
DrawerRowAction decideRowTap(int currentIndex, std::optional<int> lastActivatedIndex, int activatedIndex,
    std::optional<std::chrono::microseconds> sinceIndexChange,
    std::optional<std::chrono::microseconds> sinceLastActivation,
    std::chrono::microseconds window = std::chrono::milliseconds(600));

// The list's offset when the panel opens: index × 78 − 120, within 0..max.
double channelPanelOpeningOffset(int anchorIndex, double maxOffset);

class PlayerChannelPanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player screen")
    Q_PROPERTY(int anchorIndex READ anchorIndex CONSTANT)
    Q_PROPERTY(vexo::FocusNode* currentRowNode READ currentRowNode CONSTANT)
    Q_PROPERTY(vexo::FocusNode* closeNode READ closeNode CONSTANT)
    Q_PROPERTY(vexo::FocusNode* panelNode READ panelNode CONSTANT)

public:
    struct Hooks {
        std::function<int()> currentIndex;
        std::function<void(int)> select;
        std::function<void()> close;
        std::function<void(std::function<void()>)> afterNextFrame;
    };

    PlayerChannelPanelState(
        int anchorIndex, std::chrono::milliseconds window, Hooks hooks, QObject* parent = nullptr);
    ~PlayerChannelPanelState() override;
    void dispose();

    int anchorIndex() const { return m_anchorIndex; }
    FocusNode* currentRowNode() const { return m_currentRow; }
    FocusNode* closeNode() const { return m_close; }
    FocusNode* panelNode() const { return m_panel; }

    Q_INVOKABLE double openingOffset(double maxOffset) const
    {
        return channelPanelOpeningOffset(m_anchorIndex, maxOffset);
    }
    // One activation of row i; rowNode is the node of the row's tile.
    Q_INVOKABLE void handleRowTap(int index, vexo::FocusNode* rowNode);
    Q_INVOKABLE void focusCurrentRow();
    Q_INVOKABLE void refocusPanel();
    // The screen's current index changed while the panel is open.
    void noteIndexChanged();

    // The panel node's filter: repeats of activate keys are consumed.
    KeyResult filterKey(QKeyEvent& event);
    // For the rows' own key handling (which comes before their tiles'):
    // whether a key event is a repeat of an activate key, to be consumed.
    Q_INVOKABLE bool swallowsKey(int key, bool autoRepeat) const;

signals:
    void action(vexo::DrawerRowAction action, int index);

private:
    int m_anchorIndex;
    std::chrono::microseconds m_window;
    Hooks m_hooks;
    bool m_shown = true;
    QElapsedTimer m_clock;
    std::optional<int> m_lastActivatedIndex;
    std::optional<qint64> m_lastActivationUs;
    std::optional<qint64> m_lastIndexChangeUs;
    QPointer<FocusNode> m_lastActivatedRow;
    QPointer<FocusNode> m_currentRow;
    QPointer<FocusNode> m_close;
    QPointer<FocusNode> m_panel;
};

} // namespace vexo
