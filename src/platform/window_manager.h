#pragma once
// The application window as the player sees it: full screen on and off, and
// the window bounds to restore afterwards.
#include <QObject>
#include <QPointer>
#include <QRect>

class QQuickWindow;

namespace vexo {

class WindowManager : public QObject {
    Q_OBJECT
public:
    static WindowManager& instance();

    // Start-up step: prepares the connection; the window is attached later.
    void initialize();
    bool isInitialized() const { return m_initialized; }

    void attach(QQuickWindow* window);
    QQuickWindow* window() const;

    bool isFullScreen() const;
    void setFullScreen(bool on);

    // Bounds of the window in screen coordinates; empty without a window.
    QRect bounds() const;
    void setBounds(const QRect& rect);

signals:
    void fullScreenChanged(bool on);

private:
    using QObject::QObject;
    bool m_initialized = false;
    QPointer<QQuickWindow> m_window;
};

} // namespace vexo
