/*
 * Reads mirroring and scroll geometry from Quick items through named properties and class names,
 * falling back to the application's direction where an item gives none.
 */
#include "core/focus/item_geometry.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>

namespace vexo {

bool itemIsMirrored(const QQuickItem* item)
{
    if (item) {
        if (QQmlContext* ctx = qmlContext(item)) {
            QQmlProperty p(const_cast<QQuickItem*>(item), QStringLiteral("LayoutMirroring.enabled"), ctx);
            if (p.isValid())
                return p.read().toBool();
        }
    }
    return QGuiApplication::layoutDirection() == Qt::RightToLeft;
}

bool isFlickable(const QQuickItem* item)
{
    // Matching by class name includes derived views such as ListView and needs no private Qt
    // header.
    return item && item->inherits("QQuickFlickable");
}

ScrollExtent flickableExtent(const QQuickItem* f, Qt::Orientation axis)
{
    ScrollExtent e;
    const bool v = axis == Qt::Vertical;
    e.position = f->property(v ? "contentY" : "contentX").toDouble();
    const double origin = f->property(v ? "originY" : "originX").toDouble();
    const double before = f->property(v ? "topMargin" : "leftMargin").toDouble();
    const double after = f->property(v ? "bottomMargin" : "rightMargin").toDouble();
    const double content = f->property(v ? "contentHeight" : "contentWidth").toDouble();
    e.viewport = v ? f->height() : f->width();
    e.min = origin - before;
    // With origin 0, margins 10 and 20, content 500 and viewport 300, the range is -10 to 220.
    // Content of 100 would give -180, so max is raised to min and nothing scrolls.
    e.max = std::max(e.min, origin + content + after - e.viewport);
    return e;
}

QQuickItem* enclosingFlickable(const QQuickItem* item)
{
    for (QQuickItem* p = item ? item->parentItem() : nullptr; p; p = p->parentItem())
        if (isFlickable(p))
            return p;
    return nullptr;
}

} // namespace vexo
