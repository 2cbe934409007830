/*
 * Decides whether the top bar's two badges show, and which versions to store as seen to clear
 * them. Each count is 0 or 1, found by comparing a current version with the seen one.
 */
#include "portal/update_counts.h"

namespace vexo {

QString TopBarCounts::text() const
{
    return QStringLiteral("TopBarCounts(notifications=%1, messages=%2)").arg(notifications).arg(messages);
}

// The app's own version wins; the update info's installed version stands in when it is empty.
QString messagesVersion(const QString& appVersion, const std::optional<UpdateInfo>& updateInfo)
{
    if (!appVersion.isEmpty())
        return appVersion;
    return updateInfo ? updateInfo->installedVersion : QString();
}

TopBarCounts computeTopBarCounts(const std::optional<UpdateInfo>& updateInfo, const QString& appVersion,
    const std::optional<QString>& noticeSeenVersion, const std::optional<QString>& changelogSeenVersion,
    const std::vector<ChangelogRelease>& releases)
{
    TopBarCounts counts;
    const bool available = updateInfo && updateInfo->isUpdateAvailable();
    const QString latest = updateInfo ? updateInfo->latestVersion : QString();
    // A missing seen version differs from any string, so a first offer counts.
    counts.notifications = available && !latest.isEmpty() && noticeSeenVersion != latest ? 1 : 0;
    const QString version = messagesVersion(appVersion, updateInfo);
    counts.messages
        = releaseFor(releases, version) && !version.isEmpty() && changelogSeenVersion != version ? 1 : 0;
    return counts;
}

std::optional<QString> noticeToMarkSeen(const std::optional<UpdateInfo>& updateInfo)
{
    if (updateInfo && updateInfo->isUpdateAvailable())
        return updateInfo->latestVersion;
    return std::nullopt;
}

// Picks the version by the same rule as computeTopBarCounts, so storing the result as seen brings
// the messages count to 0.
std::optional<QString> changelogToMarkSeen(const QString& appVersion,
    const std::optional<UpdateInfo>& updateInfo, const std::vector<ChangelogRelease>& releases)
{
    const QString version = messagesVersion(appVersion, updateInfo);
    if (!version.isEmpty() && releaseFor(releases, version))
        return version;
    return std::nullopt;
}

} // namespace vexo
