#include "catalogue/content/m3u_naming.h"

#include "catalogue/classify/category_naming.h"

namespace vexo::m3u_naming {

bool isUnusableGroup(std::optional<QStringView> group)
{
    return !group || isUnusableCategoryName(*group);
}

QString categoryOfUsableGroup(QStringView group)
{
    return cleanCategoryName(group.trimmed().toString());
}

QString categoryOfUngroupedEntry(const QString& kind, std::optional<QStringView> group, const QString& title)
{
    CategoryNameSources s;
    if (group) {
        s.rawName = group->toString();
        s.groupTitle = s.rawName;
    }
    s.itemNames = std::span<const QString>(&title, 1);
    return categoryNameForItem(kind, s);
}

QString categoryOfGenericGroup(const QString& kind, const QStringList& names)
{
    CategoryNameSources s;
    s.itemNames = std::span<const QString>(names.constData(), size_t(names.size()));
    return categoryNameForItem(kind, s);
}

} // namespace vexo::m3u_naming
