/*
 * Turns playlist group texts and entry titles into category names by handing them to the shared
 * naming rules. A group text is tested first: a usable one is trimmed and cleaned, an unusable one
 * gives way to a name derived from item names, then to the name by kind. No state is kept between
 * calls.
 */
#include "catalogue/content/m3u_naming.h"

#include "catalogue/classify/category_naming.h"
#include "catalogue/classify/text_scan.h"

namespace vexo::m3u_naming {

bool isUnusableGroup(std::optional<QStringView> group)
{
    // The order matters: an absent group must be caught before it is dereferenced.
    return !group || isUnusableCategoryName(*group);
}

QString categoryOfUsableGroup(QStringView group)
{
    return cleanCategoryName(group.trimmed().toString());
}

QString categoryOfUsableGroup(const QString& group)
{
    const QStringView trimmed = QStringView(group).trimmed();
    return cleanCategoryName(trimmed.size() == group.size() ? group : trimmed.toString());
}

std::optional<QString> categoryOfGroup(const QString& group)
{
    QString name;
    // name is read only for `other`; for `group` the argument itself is returned, so its storage
    // is shared.
    switch (categoryOfGroup(group, name)) {
    case GroupCategory::unusable:
        return std::nullopt;
    case GroupCategory::group:
        return group;
    case GroupCategory::other:
        break;
    }
    return name;
}

GroupCategory categoryOfGroupLooked(const QString& group, QString& name)
{
    const QStringView trimmed = trimmedText(group);
    if (isUnusableCategoryName(trimmed))
        return GroupCategory::unusable;
    // Equal sizes mean nothing was trimmed: "News" can stand as it is, while " News " (six units
    // against four) needs its own text.
    if (trimmed.size() == group.size())
        return renamesCategoryName(group, name) ? GroupCategory::other : GroupCategory::group;
    name = cleanCategoryName(trimmed.toString());
    return GroupCategory::other;
}

QString categoryOfUngroupedEntry(const QString& kind, std::optional<QStringView> group, const QString& title)
{
    if (isUnusableGroup(group)) {
        // Neither the group nor a second source can name it: the title does.
        if (auto n = categoryNameFromItemNames(std::span<const QString>(&title, 1), kind))
            return *n;
        return fallbackCategoryName(kind);
    }
    CategoryNameSources s;
    if (group) {
        s.rawName = group->toString();
        s.groupTitle = s.rawName;
    }
    // The span points at the caller's title, so no list is built.
    s.itemNames = std::span<const QString>(&title, 1);
    return categoryNameForItem(kind, s);
}

QString categoryOfGenericGroup(const QString& kind, const QStringList& names)
{
    if (auto n
        = categoryNameFromItemNames(std::span<const QString>(names.constData(), size_t(names.size())), kind))
        return *n;
    return fallbackCategoryName(kind);
}

} // namespace vexo::m3u_naming
