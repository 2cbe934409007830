#pragma once
#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>
#include <atomic>

namespace vexo {

// The blurred shadow of a rounded box, without offset. The item is larger
// than the box by `margin` on every side, which is where the shadow spreads.
//
// The blur is worked out once per size and shadow and kept in a cache shared
// by all boxes (a grid of equal tiles blurs once); painting is a copy of the
// cached picture. The focus looks fade a box in and out through its opacity,
// which repaints nothing. The fill and border of the box are drawn by the
// QML around it.
class GlowBox : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double margin READ margin WRITE setMargin NOTIFY changed)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(QColor shadowColor READ shadowColor WRITE setShadowColor NOTIFY changed)
    Q_PROPERTY(double shadowBlur READ shadowBlur WRITE setShadowBlur NOTIFY changed)
    Q_PROPERTY(double shadowSpread READ shadowSpread WRITE setShadowSpread NOTIFY changed)
    Q_PROPERTY(int paints READ paints)
public:
    explicit GlowBox(QQuickItem* parent = nullptr);
    void paint(QPainter* p) override;

    double margin() const { return m_margin; }
    void setMargin(double v) { set(m_margin, v); }
    double radius() const { return m_radius; }
    void setRadius(double v) { set(m_radius, v); }
    QColor shadowColor() const { return m_shadow; }
    void setShadowColor(const QColor& c) { set(m_shadow, c); }
    double shadowBlur() const { return m_blur; }
    void setShadowBlur(double v) { set(m_blur, v); }
    double shadowSpread() const { return m_spread; }
    void setShadowSpread(double v) { set(m_spread, v); }

    // How often this box was painted (painting may run on the render thread).
    int paints() const { return m_paints; }
    // How many shadows were blurred in this process (cache misses).
    static int blurs();

    // The shadow picture for a box of this item size (logical pixels, at the
    // device pixel ratio dpr), from the cache or blurred now.
    static QImage shadowImage(
        QSizeF size, double dpr, double margin, double radius, QColor color, double blur, double spread);

signals:
    void changed();

private:
    template <typename T> void set(T& member, const T& v)
    {
        if (member == v)
            return;
        member = v;
        emit changed();
        update();
    }
    double m_margin = 0, m_radius = 0, m_blur = 0, m_spread = 0;
    QColor m_shadow = Qt::transparent;
    std::atomic<int> m_paints = 0;
};

} // namespace vexo
