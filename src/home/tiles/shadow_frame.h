#pragma once
// The blurred shadow or glow around a rounded box, drawn as a frame: the
// shadow picture of a small box with the same radius, blur and spread (the
// blur of GlowBox, made once per look) is cut into corners and edges and
// stretched along the box's sides; the inside, which the box covers, is not
// drawn. On the software renderer that saves filling the whole box area
// once more for every shadow.
#include <QColor>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vexo {

class ShadowFrame : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The box is this item's rectangle; the shadow spreads outside it.
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(QColor shadowColor READ shadowColor WRITE setShadowColor NOTIFY changed)
    Q_PROPERTY(double shadowBlur READ shadowBlur WRITE setShadowBlur NOTIFY changed)
    Q_PROPERTY(double shadowSpread READ shadowSpread WRITE setShadowSpread NOTIFY changed)
    // Also fill the inside with the shadow's colour (as a full shadow does);
    // off where the box hides it or the difference cannot be seen.
    Q_PROPERTY(bool fillInside READ fillInside WRITE setFillInside NOTIFY changed)
public:
    explicit ShadowFrame(QQuickItem* parent = nullptr);
    double radius() const { return m_radius; }
    void setRadius(double v) { set(m_radius, v); }
    QColor shadowColor() const { return m_color; }
    void setShadowColor(const QColor& c) { set(m_color, c); }
    double shadowBlur() const { return m_blur; }
    void setShadowBlur(double v) { set(m_blur, v); }
    double shadowSpread() const { return m_spread; }
    void setShadowSpread(double v) { set(m_spread, v); }
    bool fillInside() const { return m_fillInside; }
    void setFillInside(bool v) { set(m_fillInside, v); }
    // How far the shadow reaches outside the box.
    double reach() const;

signals:
    void changed();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    template <typename T> void set(T& member, const T& v)
    {
        if (member == v)
            return;
        member = v;
        m_lookChanged = true;
        emit changed();
        update();
    }
    double m_radius = 0, m_blur = 0, m_spread = 0;
    QColor m_color = Qt::transparent;
    bool m_fillInside = true;
    bool m_lookChanged = true;
};

} // namespace vexo
