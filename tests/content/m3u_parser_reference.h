#pragma once
// The first form of the M3U parser, for comparing results.
#include "core/models/content_item.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <optional>

namespace vexo::m3u_reference {
QHash<QString, QString> parseExtinfAttributes(QStringView line);
QString inferItemType(QStringView url, QStringView title, std::optional<QStringView> group);
ItemVector regroupGenericCategories(ItemVector items);
ItemVector parseM3u(QStringView text, std::optional<qint64> nowMs = std::nullopt);
} // namespace vexo::m3u_reference
