#pragma once
#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vexo {

// A rounded box with a fill, an inside border and one blurred shadow without
// offset. The item is larger than the box by `margin` on every side, which is
// where the shadow is drawn.
class GlowBox : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double margin READ margin WRITE setMargin NOTIFY changed)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY changed)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY changed)
    Q_PROPERTY(double borderWidth READ borderWidth WRITE setBorderWidth NOTIFY changed)
    Q_PROPERTY(QColor shadowColor READ shadowColor WRITE setShadowColor NOTIFY changed)
    Q_PROPERTY(double shadowBlur READ shadowBlur WRITE setShadowBlur NOTIFY changed)
    Q_PROPERTY(double shadowSpread READ shadowSpread WRITE setShadowSpread NOTIFY changed)
public:
    explicit GlowBox(QQuickItem* parent = nullptr);
    void paint(QPainter* p) override;

    double margin() const { return m_margin; }
    void setMargin(double v) { set(m_margin, v); }
    double radius() const { return m_radius; }
    void setRadius(double v) { set(m_radius, v); }
    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor& c) { set(m_fill, c); }
    QColor borderColor() const { return m_border; }
    void setBorderColor(const QColor& c) { set(m_border, c); }
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double v) { set(m_borderWidth, v); }
    QColor shadowColor() const { return m_shadow; }
    void setShadowColor(const QColor& c) { set(m_shadow, c); }
    double shadowBlur() const { return m_blur; }
    void setShadowBlur(double v) { set(m_blur, v); }
    double shadowSpread() const { return m_spread; }
    void setShadowSpread(double v) { set(m_spread, v); }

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
    double m_margin = 0, m_radius = 0, m_borderWidth = 0, m_blur = 0, m_spread = 0;
    QColor m_fill = Qt::transparent, m_border = Qt::transparent, m_shadow = Qt::transparent;
};

} // namespace vexo
