/*
 * Turns the painters' star, nebula and satellite drawing into Qt Quick items in two ways. The
 * stars become one triangle list: a scene-graph update takes the star records for the current size
 * and phase, drops those outside the rounded rectangle and refills a node that is kept between
 * frames. The other items paint through a QPainter around or within their own rectangle. Every
 * setter ignores an unchanged value, and stores a new one before it emits, so handlers read the
 * new state.
 */
#include "home/tiles/scene_items.h"

#include <QPainter>
#include <QPainterPath>
#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>
#include <cmath>

namespace vexo {

namespace {

constexpr int kSegments = 10;

// Is the point inside the rounded rectangle (0, 0, w, h) of radius r?
bool insideRounded(QPointF p, double w, double h, double r)
{
    if (p.x() < 0 || p.y() < 0 || p.x() > w || p.y() > h)
        return false;
    // The nearest point of the rectangle spanned by the four corner centres. Along the straight
    // sides the distance to it is at most r anyway, so only corners reject: with r = 10, (2, 2)
    // clamps to (10, 10) and 128 > 100 is outside, while (4, 4) gives 72 and is inside. std::clamp
    // needs r to be at most half of w and of h.
    const double cx = std::clamp(p.x(), r, w - r), cy = std::clamp(p.y(), r, h - r);
    const double dx = p.x() - cx, dy = p.y() - cy;
    return dx * dx + dy * dy <= r * r;
}

QSGGeometry::ColoredPoint2D vertex(QPointF at, double alpha)
{
    // Premultiplied white at this alpha.
    const auto v = uchar(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
    QSGGeometry::ColoredPoint2D p;
    p.set(float(at.x()), float(at.y()), v, v, v, v);
    return p;
}

// A soft white disc: full alpha out to `core`, fading to 0 at `edge`, as
// triangles (2 per segment for the ring, 1 for the core).
void appendDisc(
    std::vector<QSGGeometry::ColoredPoint2D>& out, QPointF c, double core, double edge, double alpha)
{
    for (int k = 0; k < kSegments; ++k) {
        const double a0 = 2 * M_PI * k / kSegments, a1 = 2 * M_PI * (k + 1) / kSegments;
        const QPointF d0(std::cos(a0), std::sin(a0)), d1(std::cos(a1), std::sin(a1));
        const QPointF c0 = c + d0 * core, c1 = c + d1 * core, e0 = c + d0 * edge, e1 = c + d1 * edge;
        // With no core, c0 and c1 both fall on the centre, so the fan would have no area; the disc
        // then takes 60 vertices instead of 90.
        if (core > 0) {
            out.push_back(vertex(c, alpha));
            out.push_back(vertex(c0, alpha));
            out.push_back(vertex(c1, alpha));
        }
        out.push_back(vertex(c0, alpha));
        out.push_back(vertex(e0, 0));
        out.push_back(vertex(e1, 0));
        out.push_back(vertex(c0, alpha));
        out.push_back(vertex(e1, 0));
        out.push_back(vertex(c1, alpha));
    }
}

} // namespace

StarLayer::StarLayer(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void StarLayer::setPhase(double v)
{
    if (!StarfieldPainter(v).needsRepaint(StarfieldPainter(m_phase)))
        return;
    m_phase = v;
    emit phaseChanged();
    update();
}

void StarLayer::setClipRadius(double v)
{
    if (v == m_clipRadius)
        return;
    m_clipRadius = v;
    // clipRadius shares this signal with phase, as its property declares.
    emit phaseChanged();
    update();
}

void StarLayer::geometryChange(const QRectF& now, const QRectF& before)
{
    QQuickItem::geometryChange(now, before);
    // Star positions depend on the size, but a mere move leaves the vertices as they are.
    if (now.size() != before.size())
        update();
}

QSGNode* StarLayer::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    const double w = width(), h = height();
    std::vector<QSGGeometry::ColoredPoint2D> vertices;
    // Room for 120 full discs, 10800 vertices; the vector grows if the visible stars and glows
    // need more.
    vertices.reserve(240 * kSegments * 9 / 2);
    if (w > 0 && h > 0) {
        for (const StarRecord& s : starRecords(QSizeF(w, h), m_phase)) {
            if (!insideRounded(s.position, w, h, m_clipRadius))
                continue;
            if (s.glow) {
                // The glow goes in before its star, so the star blends over it. A size of 1.5
                // gives r = 3.45: half alpha out to 1.45, fading to nothing at 7.45.
                const double r = 2.3 * s.size;
                appendDisc(vertices, s.position, std::max(0.0, r - 2), r + 4, 0.5 * s.alpha);
            }
            // The one-unit fade around the radius softens the edge without multisampling. Below a
            // radius of 0.5 only the centre reaches full alpha.
            appendDisc(vertices, s.position, std::max(0.0, s.radius - 0.5), s.radius + 0.5, s.alpha);
        }
    }
    // The node returned last time, or null at first. The two ownership flags make it delete its
    // geometry and material with itself.
    auto* node = static_cast<QSGGeometryNode*>(old);
    if (!node) {
        node = new QSGGeometryNode;
        auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        node->setGeometry(geometry);
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new QSGVertexColorMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
    }
    QSGGeometry* geometry = node->geometry();
    // Allocating discards the old vertices, so the data pointer is fetched afterwards. An empty
    // item ends up with zero vertices and keeps its node.
    geometry->allocate(int(vertices.size()));
    std::copy(vertices.begin(), vertices.end(), geometry->vertexDataAsColoredPoint2D());
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}

NebulaLayer::NebulaLayer(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void NebulaLayer::paint(QPainter* p)
{
    // Rounded up because a texture brush repeats: a picture narrower than a fractional width would
    // start again at the far edge.
    const QSize pixels(int(std::ceil(width())), int(std::ceil(height())));
    if (pixels.isEmpty())
        return;
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width(), height()), m_clipRadius, m_clipRadius);
    p->setRenderHint(QPainter::Antialiasing);
    p->fillPath(path, QBrush(StarfieldPainter::nebulaLayer(pixels)));
}

void NebulaLayer::setClipRadius(double v)
{
    if (v == m_clipRadius)
        return;
    m_clipRadius = v;
    emit clipRadiusChanged();
    update();
}

DrawnSatellite::DrawnSatellite(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(96, 48);
}

void DrawnSatellite::paint(QPainter* p)
{
    p->setRenderHint(QPainter::Antialiasing);
    // The satellite is drawn around the origin, so the origin moves to the item's centre first.
    p->translate(width() / 2, height() / 2);
    SatelliteOrbitPainter::paintDrawnSatellite(*p, m_orbit, 1.0);
}

void DrawnSatellite::setOrbit(int v)
{
    if (v == m_orbit)
        return;
    m_orbit = v;
    emit orbitChanged();
    update();
}

SatelliteShadow::SatelliteShadow(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(160, 160);
}

void SatelliteShadow::paint(QPainter* p)
{
    p->setRenderHint(QPainter::Antialiasing);
    p->translate(width() / 2, height() / 2);
    SatelliteOrbitPainter::paintPictureShadow(*p, 92, m_front);
}

void SatelliteShadow::setFront(bool v)
{
    if (v == m_front)
        return;
    m_front = v;
    emit frontChanged();
    update();
}

} // namespace vexo
