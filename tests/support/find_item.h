#pragma once
// The item of this object name in the visual tree below root (items made by
// a Repeater are not QObject children of the page, so findChild misses them).
#include <QQuickItem>

namespace vexo::test {

inline QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* hit = findItem(child, name))
            return hit;
    return nullptr;
}

} // namespace vexo::test
