#pragma once
// One stored playlist. The last entry of the stored list is the active one.
#include "core/models/json_text.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace vexo {

struct PlaylistEntry {
    QString id;
    QString name;
    QString url; // M3U URL, Xtream server address, or a pseudo URL for the demo
    QString type; // "m3u", "xtream", "demo", "m3u_local" or "direct"
    std::optional<QString> username;
    std::optional<QString> password;
    QDateTime createdAt; // local time

    PlaylistEntry() = default;
    // createdAt defaults to now (local time).
    PlaylistEntry(QString id, QString name, QString url, QString type,
        std::optional<QString> username = std::nullopt, std::optional<QString> password = std::nullopt,
        std::optional<QDateTime> createdAt = std::nullopt);

    // {"id","name","source_url","type","username","password","created_at"};
    // "created_at" is local time, ISO 8601 with milliseconds and no zone.
    OrderedJson toJson() const;
    QString toJsonText() const;
};

// The stored-form reader. Fallbacks: id = now in ms, name "Untitled",
// "source_url" then "url", type "m3u", created_at = now. None when a present
// value has the wrong type or "created_at" does not parse (or lies outside the
// years 1 to 9999 in local time).
std::optional<PlaylistEntry> playlistEntryFromJson(
    const OrderedJson& json, const QDateTime& now = QDateTime::currentDateTime());
std::optional<PlaylistEntry> playlistEntryFromJsonText(
    const QString& text, const QDateTime& now = QDateTime::currentDateTime());

// "created_at" text of a local date-time.
QString playlistCreatedAtText(const QDateTime& createdAt);

} // namespace vexo
