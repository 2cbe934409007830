#pragma once
#include <QRectF>

class QQuickItem;

namespace vexo {

// Effective layout mirroring of the item (LayoutMirroring, inherited), or the
// application's layout direction when the item has no QML context.
bool itemIsMirrored(const QQuickItem* item);

// The item is a Flickable (ListView, GridView and ScrollView content included).
bool isFlickable(const QQuickItem* item);

// Scroll extents of a Flickable along one axis, in content coordinates.
struct ScrollExtent {
    double position = 0;
    double min = 0;
    double max = 0;
    double viewport = 0;
};
ScrollExtent flickableExtent(const QQuickItem* flickable, Qt::Orientation axis);

// The nearest Flickable above the item.
QQuickItem* enclosingFlickable(const QQuickItem* item);

} // namespace vexo
