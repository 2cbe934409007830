#pragma once
// Leaves the player page on a back key (Escape, go back, browser back)
// pressed anywhere in the application window, while the visit runs.
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <functional>

namespace vexo {

class PlayerBackKeys : public QObject {
    Q_OBJECT
public:
    // Watches window (the application window when null; nothing without
    // one) until this object goes. The first back key calls onBack once, on
    // the next event-loop turn; every back key is consumed meanwhile.
    PlayerBackKeys(std::function<void()> onBack, QObject* parent, QWindow* window = nullptr);
    ~PlayerBackKeys() override;

    bool isWatching() const { return m_window != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_onBack;
    QPointer<QWindow> m_window;
    bool m_closing = false;
};

} // namespace vexo
