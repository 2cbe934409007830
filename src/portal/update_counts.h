#pragma once
// The top bar's two badges: a newer version offered and not yet seen
// (notifications), and release notes of the installed version not yet read
// (messages). Pure; the home screen computes them at each build.
#include "portal/changelog.h"
#include "portal/update_info.h"

#include <QString>
#include <optional>

namespace vexo {

struct TopBarCounts {
    int notifications = 0;
    int messages = 0;
    bool operator==(const TopBarCounts&) const = default;
    // "TopBarCounts(notifications=…, messages=…)"
    QString text() const;
};

// The installed version text; when empty, the update check's installed
// version; else empty.
QString messagesVersion(const QString& appVersion, const std::optional<UpdateInfo>& updateInfo);

TopBarCounts computeTopBarCounts(const std::optional<UpdateInfo>& updateInfo, const QString& appVersion,
    const std::optional<QString>& noticeSeenVersion, const std::optional<QString>& changelogSeenVersion,
    const std::vector<ChangelogRelease>& releases);

// What opening the panels marks as seen: the offered version (notifications),
// the messages' version when it has notes (messages); none when nothing.
std::optional<QString> noticeToMarkSeen(const std::optional<UpdateInfo>& updateInfo);
std::optional<QString> changelogToMarkSeen(const QString& appVersion,
    const std::optional<UpdateInfo>& updateInfo, const std::vector<ChangelogRelease>& releases);

} // namespace vexo
