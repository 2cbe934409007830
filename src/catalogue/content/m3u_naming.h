#pragma once
// The category naming that the M3U parser needs, in one place: the parser
// calls only these, so it does not depend on how the naming is organised.
#include "catalogue/classify/category_naming.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace vexo::m3u_naming {

// Absent, blank, all digits or a generic word.
bool isUnusableGroup(std::optional<QStringView> group);
// The category of a usable group (it depends on the group text only).
QString categoryOfUsableGroup(QStringView group);
// The same, sharing group's text when it needs no trimming.
QString categoryOfUsableGroup(const QString& group);
// The category of a group text, empty when the group is unusable (as
// isUnusableGroup and categoryOfUsableGroup, the text trimmed once); a
// group that needs no trimming shares group's text.
std::optional<QString> categoryOfGroup(const QString& group);
// What categoryOfGroup gives, told without a copy of group's text: none,
// the group text itself, or another name (given to name).
enum class GroupCategory { unusable, group, other };
// (The texts its quick test by their ends leaves, looked at in full.)
GroupCategory categoryOfGroupLooked(const QString& group, QString& name);
inline GroupCategory categoryOfGroup(const QString& group, QString& name)
{
    // Most group texts are told usable by their ends and length (and one of
    // more than three units is kept as it is); the rest are looked at.
    if (isUsableCategoryNameByEnds(group))
        return renamesCategoryName(group, name) ? GroupCategory::other : GroupCategory::group;
    return categoryOfGroupLooked(group, name);
}
// The category of an entry with an unusable group or none: derived from its
// title, else the name by kind.
inline QString categoryOfUngroupedTitle(const QString& kind, const QString& title)
{
    return categoryNameOfTitle(title, kind);
}
// The category of an entry whose group is unusable: derived from its title,
// else the name by kind.
QString categoryOfUngroupedEntry(const QString& kind, std::optional<QStringView> group, const QString& title);
// The category of a generic group, derived from the names of its items.
QString categoryOfGenericGroup(const QString& kind, const QStringList& names);

} // namespace vexo::m3u_naming
