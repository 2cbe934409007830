#include "catalogue/content/m3u_naming.h"

namespace vexo::m3u_naming {

namespace {
bool allDigits(QStringView s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

QString fallbackByKind(const QString& kind) {
    const QString k = kind.toLower();
    if (k == u"movie") return QStringLiteral("Movies");
    if (k == u"series") return QStringLiteral("Series");
    if (k == u"live") return QStringLiteral("Live Channels");
    return QStringLiteral("General Channels");
}
}  // namespace

bool isUnusableGroup(std::optional<QStringView> group) {
    if (!group) return true;
    const QStringView t = group->trimmed();
    if (t.isEmpty() || allDigits(t)) return true;
    static const char* const kGeneric[] = {"0",    "1",       "null",     "undefined", "none",
                                           "unknown", "general", "category", "group",     "default"};
    const QString lower = t.toString().toLower();
    for (const char* w : kGeneric)
        if (lower == QLatin1String(w)) return true;
    return false;
}

QString categoryOfUsableGroup(QStringView group) { return group.trimmed().toString(); }

QString categoryOfUngroupedEntry(const QString& kind, std::optional<QStringView>, const QString&) {
    return fallbackByKind(kind);
}

QString categoryOfGenericGroup(const QString& kind, const QStringList&) { return fallbackByKind(kind); }

}  // namespace vexo::m3u_naming
