#pragma once
// Where the scaled shell puts its canvas inside a window.
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vexo {

struct ShellGeometry {
    bool scaled = false; // false: the child is shown unchanged at the window size
    double marginX = 0; // left and right margin
    double marginY = 0; // top and bottom margin
    double canvasWidth = 0; // the virtual canvas (the window size when not scaled)
    double canvasHeight = 0;
    double scale = 1;
    double x = 0; // top-left of the drawn canvas in the window
    double y = 0;
};

// The canvas is clamp(w * 1.2, 1200, 1920) wide with the aspect ratio of the
// area inside the margins, scaled to fill that area. Video mode, a window with
// a side <= 0, NaN or infinite, or nothing left inside the margins: unscaled.
ShellGeometry shellGeometry(double windowWidth, double windowHeight, double marginPercent, bool videoMode);

// The same for QML: set the inputs, bind to the outputs.
class ShellLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY inputsChanged)
    Q_PROPERTY(double windowHeight READ windowHeight WRITE setWindowHeight NOTIFY inputsChanged)
    Q_PROPERTY(double marginPercent READ marginPercent WRITE setMarginPercent NOTIFY inputsChanged)
    Q_PROPERTY(bool videoMode READ videoMode WRITE setVideoMode NOTIFY inputsChanged)
    // When set, the canvas size is published as Shell.width / Shell.height.
    Q_PROPERTY(bool publishToShell READ publishToShell WRITE setPublishToShell NOTIFY inputsChanged)
    Q_PROPERTY(bool scaled READ scaled NOTIFY geometryChanged)
    Q_PROPERTY(double canvasWidth READ canvasWidth NOTIFY geometryChanged)
    Q_PROPERTY(double canvasHeight READ canvasHeight NOTIFY geometryChanged)
    Q_PROPERTY(double canvasScale READ canvasScale NOTIFY geometryChanged)
    Q_PROPERTY(double canvasX READ canvasX NOTIFY geometryChanged)
    Q_PROPERTY(double canvasY READ canvasY NOTIFY geometryChanged)
public:
    using QObject::QObject;
    double windowWidth() const { return m_windowWidth; }
    double windowHeight() const { return m_windowHeight; }
    double marginPercent() const { return m_marginPercent; }
    bool videoMode() const { return m_videoMode; }
    void setWindowWidth(double v);
    void setWindowHeight(double v);
    void setMarginPercent(double v);
    void setVideoMode(bool v);
    bool publishToShell() const { return m_publish; }
    void setPublishToShell(bool v);

    bool scaled() const { return m_geo.scaled; }
    double canvasWidth() const { return m_geo.canvasWidth; }
    double canvasHeight() const { return m_geo.canvasHeight; }
    double canvasScale() const { return m_geo.scale; }
    double canvasX() const { return m_geo.x; }
    double canvasY() const { return m_geo.y; }

signals:
    void inputsChanged();
    void geometryChanged();

private:
    void recompute();
    double m_windowWidth = 0;
    double m_windowHeight = 0;
    double m_marginPercent = 0;
    bool m_videoMode = false;
    bool m_publish = false;
    ShellGeometry m_geo;
};

} // namespace vexo
