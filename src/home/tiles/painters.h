#pragma once
// The decorative painters of the home screen: plain classes that draw on a
// QPainter for a given size, each with the test that tells whether a new
// painter must repaint what an old one drew. Every pseudo-random placement
// comes from a SeededRandom made in the paint with a fixed seed, so a
// picture depends only on the painter's fields and the size.
//
// Conventions: angles clockwise from +x with y growing downwards; an
// alignment (x, y) is the point (w/2 + x w/2, h/2 + y h/2); a radial radius
// is a multiple of the shorter side; "accent a" is the accent colour with
// alpha a. Pictures are never mirrored for right-to-left layouts.
#include "home/tiles/tile_logic.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <array>
#include <memory>
#include <vector>

class QPainter;

namespace vexo {

// A filled five-pointed star: outer points at k * 72 - 90 degrees (the first
// straight up), inner points halfway between them at 0.4 of the radius.
void drawFivePointStar(QPainter& p, QPointF centre, const QColor& colour, double outerRadius);

// The accent colour the dashboard gives each section type.
QColor sectionAccent(CategoryBackgroundType type);

// The picture behind a quick-category card.
class SectionBackdropPainter {
public:
    SectionBackdropPainter(CategoryBackgroundType type, QColor accent)
        : m_type(type)
        , m_accent(accent)
    {
    }
    void paint(QPainter& p, QSizeF size) const;
    // Only the type counts: each type always comes with the same accent.
    bool needsRepaint(const SectionBackdropPainter& old) const { return old.m_type != m_type; }
    CategoryBackgroundType type() const { return m_type; }

private:
    void paintLive(QPainter& p, double w, double h) const;
    void paintMovies(QPainter& p, double w, double h) const;
    void paintSeries(QPainter& p, double w, double h) const;
    void paintSports(QPainter& p, double w, double h) const;
    void paintKids(QPainter& p, double w, double h) const;
    QColor accent(double alpha) const;
    CategoryBackgroundType m_type;
    QColor m_accent;
};

// The picture of an item without artwork: a gradient of one of five colour
// pairs picked by the name's stable hash, and six faint vertical lines.
class PlaceholderArtPainter {
public:
    explicit PlaceholderArtPainter(QString name)
        : m_name(std::move(name))
    {
    }
    void paint(QPainter& p, QSizeF size) const;
    bool needsRepaint(const PlaceholderArtPainter& old) const { return old.m_name != m_name; }

private:
    QString m_name;
};

// The decoded satellite pictures; the orbit painter compares lists by
// identity.
using SatellitePictures = std::shared_ptr<const QList<QImage>>;

struct SatelliteRecord {
    int orbit = 0;
    bool front = false; // sin(tilt) * sin(u) > 0
    QPointF position;
    double heading = 0; // radians, the direction of travel
    double scale = 1; // size factor, times 0.78 in the back layer
    int picture = -1; // index into the pictures, -1 for the drawn satellite
};

// Where the four satellites are for the given phases (only their fractions
// count), on a canvas of this size, in this layer: the satellites of the
// other layer are left out.
std::vector<SatelliteRecord> satelliteLayout(
    const std::array<double, 4>& phases, QSizeF size, bool front, int pictureCount);

// The four satellites around the hero's globe, one layer at a time.
class SatelliteOrbitPainter {
public:
    SatelliteOrbitPainter(std::array<double, 4> phases, SatellitePictures pictures, bool front)
        : m_phases(phases)
        , m_pictures(std::move(pictures))
        , m_front(front)
    {
    }
    void paint(QPainter& p, QSizeF size) const;
    bool needsRepaint(const SatelliteOrbitPainter& old) const
    {
        return old.m_phases != m_phases || old.m_pictures != m_pictures || old.m_front != m_front;
    }

    // The drawn satellite of an orbit around the origin, pointing up, at
    // scale s (the canvas turned by the heading first).
    static void paintDrawnSatellite(QPainter& p, int orbit, double s);
    // The shadow disc under a satellite picture of this width.
    static void paintPictureShadow(QPainter& p, double pictureWidth, bool front);

private:
    std::array<double, 4> m_phases;
    SatellitePictures m_pictures;
    bool m_front;
};

// One corner of the hero's frame: two strokes from the top-left corner.
class CornerBracketPainter {
public:
    explicit CornerBracketPainter(QColor colour)
        : m_colour(colour)
    {
    }
    void paint(QPainter& p, QSizeF size) const;
    bool needsRepaint(const CornerBracketPainter& old) const { return old.m_colour != m_colour; }

private:
    QColor m_colour;
};

struct StarRecord {
    QPointF position;
    double size = 0; // the star's size, 0.3 to 2.0
    double radius = 0; // the disc at this phase
    double alpha = 0; // brightness b
    bool glow = false; // size > 1.3 and twinkle > 0.6
};

// The 240 stars for a canvas size at a phase (only its fraction counts).
std::vector<StarRecord> starRecords(QSizeF size, double phase);

// A blurred disc approximated by a radial gradient: centred at
// (fx w, fy h), radius fr w, blurred with sigma 0.7 fr w.
void drawNebula(QPainter& p, QSizeF size, double fx, double fy, double fr, QColor colour, double alpha);

// The hero's twinkling background. The nebulae and the star positions are
// kept per size; a paint applies the twinkle of the phase.
class StarfieldPainter {
public:
    explicit StarfieldPainter(double phase)
        : m_phase(phase)
    {
    }
    void paint(QPainter& p, QSizeF size) const;
    bool needsRepaint(const StarfieldPainter& old) const { return old.m_phase != m_phase; }
    // The nebula layer of a size (made once per size).
    static QImage nebulaLayer(QSize size);

private:
    double m_phase;
};

// The earth cross-fade: frame i at opacity 1 - f under frame j at f.
struct EarthBlend {
    int i = 0;
    int j = 1;
    double f = 0;
};
inline constexpr int kEarthFrames = 16;
EarthBlend earthBlend(double earth);

} // namespace vexo
