#pragma once
// The process-wide values the scaled shell follows, and the virtual canvas
// size it gives the screens. QML sees it as the singleton `Shell`: screens lay
// themselves out by Shell.width and Shell.height, never by Screen.*.
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vexo {

class ShellState : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Shell)
    QML_SINGLETON
    // True while the full-screen player shows video: the shell steps aside.
    Q_PROPERTY(
        bool videoModeActive READ videoModeActive WRITE setVideoModeActive NOTIFY videoModeActiveChanged)
    // Safe-area margin in percent of the window on each side.
    Q_PROPERTY(double screenMarginPercent READ screenMarginPercent WRITE setScreenMarginPercent NOTIFY
            screenMarginPercentChanged)
    // The size of the canvas the screens are laid out on.
    Q_PROPERTY(double width READ width NOTIFY sizeChanged)
    Q_PROPERTY(double height READ height NOTIFY sizeChanged)
public:
    static ShellState* instance();
    static ShellState* create(QQmlEngine*, QJSEngine*);

    bool videoModeActive() const { return m_videoModeActive; }
    void setVideoModeActive(bool on);
    double screenMarginPercent() const { return m_screenMarginPercent; }
    void setScreenMarginPercent(double percent);
    double width() const { return m_width; }
    double height() const { return m_height; }
    // Written by the shell when its canvas changes.
    void setVirtualSize(double width, double height);

signals:
    void videoModeActiveChanged();
    void screenMarginPercentChanged();
    void sizeChanged();

private:
    // Only instance() makes one (QML would default-construct a second).
    ShellState() = default;
    bool m_videoModeActive = false;
    double m_screenMarginPercent = 0.0;
    double m_width = 0.0;
    double m_height = 0.0;
};

} // namespace vexo
