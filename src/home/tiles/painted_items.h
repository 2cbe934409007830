#pragma once
// Qt Quick items over the painters: each keeps its painter's fields as
// properties, asks for a repaint only when the painter's repaint test says
// so, and paints the painter at the item's size.
#include "home/tiles/painters.h"

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>
#include <atomic>

namespace vexo {

// The scene behind a quick-category card.
class SectionBackdrop : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // The CategoryBackgroundType value: 0 live, 1 movies, 2 series, 3 sports, 4 kids.
    Q_PROPERTY(int type READ typeIndex WRITE setTypeIndex NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY changed)
    // Rounds the picture's corners (anti-aliased).
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
    // How often it was painted (painting may run on the render thread).
    Q_PROPERTY(int paints READ paints)
public:
    explicit SectionBackdrop(QQuickItem* parent = nullptr);
    void paint(QPainter* p) override;
    CategoryBackgroundType type() const { return m_painter.type(); }
    void setType(CategoryBackgroundType t);
    int typeIndex() const { return int(type()); }
    void setTypeIndex(int t) { setType(CategoryBackgroundType(std::clamp(t, 0, 4))); }
    double radius() const { return m_radius; }
    void setRadius(double r);
    QColor accent() const { return m_accent; }
    void setAccent(const QColor& c);
    int paints() const { return m_paints; }
signals:
    void changed();

private:
    SectionBackdropPainter m_painter { CategoryBackgroundType::live, QColor::fromRgba(0xFF00D4FF) };
    QColor m_accent = QColor::fromRgba(0xFF00D4FF);
    bool m_accentSet = false;
    double m_radius = 0;
    std::atomic<int> m_paints = 0;
};

// The picture of an item without artwork, by its name.
class PlaceholderCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    // Rounds the picture's corners (anti-aliased).
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY nameChanged)
public:
    explicit PlaceholderCanvas(QQuickItem* parent = nullptr);
    void paint(QPainter* p) override;
    QString name() const { return m_name; }
    void setName(const QString& n);
    double radius() const { return m_radius; }
    void setRadius(double r);
signals:
    void nameChanged();

private:
    QString m_name;
    double m_radius = 0;
};

// A diagonal gradient (top-left to bottom-right) in a rounded rectangle.
class DiagonalGradient : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor from READ from WRITE setFrom NOTIFY changed)
    Q_PROPERTY(QColor to READ to WRITE setTo NOTIFY changed)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
public:
    explicit DiagonalGradient(QQuickItem* parent = nullptr);
    void paint(QPainter* p) override;
    QColor from() const { return m_from; }
    void setFrom(const QColor& c);
    QColor to() const { return m_to; }
    void setTo(const QColor& c);
    double radius() const { return m_radius; }
    void setRadius(double r);
signals:
    void changed();

private:
    QColor m_from, m_to;
    double m_radius = 0;
};

// The decoded satellite pictures, handed from the hero's state to its two
// orbit layers; a new load is a new object.
class SatelliteImages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read HologramHeroState.satellites")
    Q_PROPERTY(int count READ count CONSTANT)
public:
    explicit SatelliteImages(SatellitePictures pictures, QObject* parent = nullptr)
        : QObject(parent)
        , m_pictures(std::move(pictures))
    {
    }
    int count() const { return m_pictures ? int(m_pictures->size()) : 0; }
    const SatellitePictures& pictures() const { return m_pictures; }

private:
    SatellitePictures m_pictures;
};

// One layer of the four satellites.
class SatelliteOrbits : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double orbit1 READ orbit1 WRITE setOrbit1 NOTIFY changed)
    Q_PROPERTY(double orbit2 READ orbit2 WRITE setOrbit2 NOTIFY changed)
    Q_PROPERTY(double orbit3 READ orbit3 WRITE setOrbit3 NOTIFY changed)
    Q_PROPERTY(double orbit4 READ orbit4 WRITE setOrbit4 NOTIFY changed)
    Q_PROPERTY(bool front READ front WRITE setFront NOTIFY changed)
    Q_PROPERTY(vexo::SatelliteImages* satellites READ satellites WRITE setSatellites NOTIFY changed)
public:
    explicit SatelliteOrbits(QQuickItem* parent = nullptr);
    void paint(QPainter* p) override;
    double orbit1() const { return m_phases[0]; }
    double orbit2() const { return m_phases[1]; }
    double orbit3() const { return m_phases[2]; }
    double orbit4() const { return m_phases[3]; }
    void setOrbit1(double v) { setPhase(0, v); }
    void setOrbit2(double v) { setPhase(1, v); }
    void setOrbit3(double v) { setPhase(2, v); }
    void setOrbit4(double v) { setPhase(3, v); }
    bool front() const { return m_front; }
    void setFront(bool v);
    SatelliteImages* satellites() const { return m_images; }
    void setSatellites(SatelliteImages* images);
signals:
    void changed();

private:
    void setPhase(int k, double v);
    void apply(const SatelliteOrbitPainter& next);
    SatellitePictures pictures() const { return m_images ? m_images->pictures() : SatellitePictures {}; }
    std::array<double, 4> m_phases {};
    bool m_front = false;
    QPointer<SatelliteImages> m_images;
    SatelliteOrbitPainter m_painter { {}, {}, false };
};

class CornerBracket : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    explicit CornerBracket(QQuickItem* parent = nullptr);
    void paint(QPainter* p) override;
    QColor color() const { return m_color; }
    void setColor(const QColor& c);
signals:
    void colorChanged();

private:
    QColor m_color = QColor::fromRgba(0x8000D4FF);
};

// The twinkling stars, clipped to a rounded panel of `clipRadius`.
class Starfield : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double phase READ phase WRITE setPhase NOTIFY phaseChanged)
    Q_PROPERTY(double clipRadius READ clipRadius WRITE setClipRadius NOTIFY phaseChanged)
public:
    explicit Starfield(QQuickItem* parent = nullptr);
    void paint(QPainter* p) override;
    double phase() const { return m_phase; }
    void setPhase(double v);
    double clipRadius() const { return m_clipRadius; }
    void setClipRadius(double v);
signals:
    void phaseChanged();

private:
    double m_phase = 0;
    double m_clipRadius = 0;
};

// The hero panel's background: a radial gradient in a rounded rectangle.
class HeroBackdrop : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
public:
    explicit HeroBackdrop(QQuickItem* parent = nullptr);
    void paint(QPainter* p) override;
    double radius() const { return m_radius; }
    void setRadius(double v);
signals:
    void radiusChanged();

private:
    double m_radius = 24;
};

// A picture of the hero's image cache, cropped to a circle (cover fit).
class CircleImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString asset READ asset WRITE setAsset NOTIFY assetChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY assetChanged)
public:
    explicit CircleImage(QQuickItem* parent = nullptr);
    void paint(QPainter* p) override;
    QString asset() const { return m_asset; }
    void setAsset(const QString& a);
    bool ready() const { return !m_image.isNull(); }
signals:
    void assetChanged();

private:
    QString m_asset;
    QImage m_image;
};

// The gold "VEXO" wordmark that stands in for a missing logo: text of size
// 42, weight 900, letter spacing 10, filled with a left-to-right gradient
// 0xFFFFE9A8, 0xFFD4A93C, 0xFF8A5E12. Sizes itself to the text.
class GoldWordmark : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    explicit GoldWordmark(QQuickItem* parent = nullptr);
    void paint(QPainter* p) override;
    QString text() const { return m_text; }
    void setText(const QString& t);
    static QFont wordmarkFont();
signals:
    void textChanged();

private:
    QString m_text;
};

// The small line icons of the tiles, drawn on a 24-unit grid: "live_tv",
// "movie", "tv", "sports_soccer", "child_care", "play_arrow",
// "arrow_back", "arrow_forward", "search_off".
class TileIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
public:
    explicit TileIcon(QQuickItem* parent = nullptr);
    void paint(QPainter* p) override;
    QString name() const { return m_name; }
    void setName(const QString& n);
    QColor color() const { return m_color; }
    void setColor(const QColor& c);
    // Draws the icon into the square `box`.
    static void drawIcon(QPainter& p, const QString& name, const QRectF& box, const QColor& colour);
signals:
    void changed();

private:
    QString m_name;
    QColor m_color = Qt::white;
};

} // namespace vexo
