/*
 * Draws the shadow as a three-by-three grid of textured cells. The picture depends on the look but
 * not on the item's size, so it stays in the node until a setter raises m_lookChanged, and a
 * resize recomputes only the vertices. The reach and the corner size computed from the look fix
 * both the picture's layout and the grid lines, so the two must use the same values.
 */
#include "home/tiles/shadow_frame.h"

#include "core/focus/glow_box.h"

#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGTexture>
#include <QSGTextureMaterial>
#include <cmath>

namespace vexo {

namespace {
// The node keeps its texture and the look it was made for.
class FrameNode : public QSGGeometryNode {
public:
    // Geometry and material are members, so the node gets no ownership flags for them; with those
    // it would try to delete them.
    FrameNode()
        : m_geometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0)
    {
        m_geometry.setDrawingMode(QSGGeometry::DrawTriangles);
        setGeometry(&m_geometry);
        setMaterial(&m_material);
        m_material.setFiltering(QSGTexture::Linear);
    }
    ~FrameNode() override { delete m_texture; }
    void setTexture(QSGTexture* t)
    {
        // The material only refers to the texture, so the node deletes the old one itself, here
        // and in its destructor.
        delete m_texture;
        m_texture = t;
        m_material.setTexture(t);
        markDirty(DirtyMaterial);
    }
    QSGGeometry m_geometry;
    QSGTextureMaterial m_material;
    QSGTexture* m_texture = nullptr;
    QSizeF pictureSize; // logical size of the picture
    double corner = 0; // logical size of a corner piece
};
} // namespace

ShadowFrame::ShadowFrame(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

double ShadowFrame::reach() const
{
    // Rounded up to whole units: blur 20 with spread 0 gives 2.2 * 12.047 + 1 = 27.5, so 28.
    return std::ceil(2.2 * (m_blur * 0.57735 + 0.5) + m_spread + 1);
}

void ShadowFrame::geometryChange(const QRectF& now, const QRectF& before)
{
    QQuickItem::geometryChange(now, before);
    if (now.size() != before.size())
        update();
}

QSGNode* ShadowFrame::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = static_cast<FrameNode*>(old);
    if (width() <= 0 || height() <= 0 || m_color.alpha() == 0 || !window()) {
        // Deleting the node frees its texture too, and returning null tells the scene graph that
        // nothing is left to draw.
        delete node;
        return nullptr;
    }
    if (!node) {
        node = new FrameNode;
        // A new node has no texture, even if the look is unchanged since an earlier node was
        // deleted.
        m_lookChanged = true;
    }
    const double outside = reach();
    // The inner part of a corner piece: the rounded corner and the spread.
    const double inner = std::ceil(m_radius + m_spread + 3.5 * (m_blur * 0.57735 + 0.5)) + 1;
    const double corner = outside + inner;
    if (m_lookChanged) {
        const double dpr = window()->effectiveDevicePixelRatio();
        // Leaves a strip 2 units wide between the corner pieces for stretching. With blur 20,
        // radius 16 and spread 0, inner is 60 and corner 88, so the picture is 178 wide, 2 * 88 +
        // 2.
        const double box = 2 * inner + 2;
        const QSizeF picture(box + 2 * outside, box + 2 * outside);
        const QImage img = GlowBox::shadowImage(picture, dpr, outside, m_radius, m_color, m_blur, m_spread);
        node->setTexture(window()->createTextureFromImage(img));
        node->pictureSize = picture;
        node->corner = corner;
        m_lookChanged = false;
    }
    // Four corners and four edges: the picture's corners as they are, its
    // middle strips stretched along the sides.
    const double w = width(), h = height();
    // On a small box the corner pieces are cut off where they meet, not squeezed or overlapped.
    // With a reach of 28 and a corner of 88, a width of 40 gives cx = 48 and the x lines -28, 20,
    // 20, 68, so the middle column is empty.
    const double cx = std::min(corner, outside + w / 2), cy = std::min(corner, outside + h / 2);
    const double xs[4] = { -outside, -outside + cx, w + outside - cx, w + outside };
    const double ys[4] = { -outside, -outside + cy, h + outside - cy, h + outside };
    const double pw = node->pictureSize.width(), ph = node->pictureSize.height();
    const double us[4] = { 0, cx / pw, 1 - cx / pw, 1 };
    const double vs[4] = { 0, cy / ph, 1 - cy / ph, 1 };
    // Six vertices a cell, 54 or 48 in all; this must match the cells the loop below writes.
    node->m_geometry.allocate((m_fillInside ? 9 : 8) * 6);
    QSGGeometry::TexturedPoint2D* v = node->m_geometry.vertexDataAsTexturedPoint2D();
    int n = 0;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const bool middle = row == 1 && col == 1;
            if (middle && !m_fillInside)
                continue;
            const float x0 = float(xs[col]), x1 = float(xs[col + 1]), y0 = float(ys[row]),
                        y1 = float(ys[row + 1]);
            // The middle samples the picture's flat centre.
            const float u0 = middle ? 0.5f : float(us[col]), u1 = middle ? 0.5f : float(us[col + 1]);
            const float v0 = middle ? 0.5f : float(vs[row]), v1 = middle ? 0.5f : float(vs[row + 1]);
            v[n++].set(x0, y0, u0, v0);
            v[n++].set(x1, y0, u1, v0);
            v[n++].set(x0, y1, u0, v1);
            v[n++].set(x1, y0, u1, v0);
            v[n++].set(x1, y1, u1, v1);
            v[n++].set(x0, y1, u0, v1);
        }
    }
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}

} // namespace vexo
