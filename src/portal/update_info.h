#pragma once
// What the update manifest says about the latest release, compared with the
// installed one. Pure.
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace vexo {

using OrderedJson = nlohmann::ordered_json;

struct UpdateInfo {
    qint64 installedBuild = 0;
    qint64 latestBuild = 0;
    QString latestVersion;
    QString installedVersion;
    QString downloadUrl;
    qint64 size = 0;
    std::optional<QString> sha256;
    std::optional<QString> notes;

    // A newer version, or the same version with a newer build less than
    // 1000 builds ahead. Never without both versions.
    bool isUpdateAvailable() const;
    // The download link's last path part, without query or fragment.
    QString downloadFileName() const;
    bool isExeDownload() const;
    bool operator==(const UpdateInfo&) const = default;
};

// Part by part on "."; missing or non-numeric parts count as 0; 0 when
// either text is empty. Negative, zero or positive.
int compareVersions(const QString& a, const QString& b);

inline constexpr char kInstallerFileName[] = "windows-setup.exe";
inline constexpr char kArchiveFileName[] = "windows.zip";
// The installer when the files object names it, else the archive.
QString pickUpdateFile(const OrderedJson& files);

// The manifest read into an UpdateInfo whose download link is
// base + "/dl/" + the chosen file. None when a member has the wrong type
// ("build" or "size" not a number, "files" or the chosen entry not an
// object). A missing "files" or chosen entry means size 0 and no digest.
std::optional<UpdateInfo> parseManifest(const OrderedJson& manifest, const QString& base,
    const QString& installedVersion, qint64 installedBuild, QString* error = nullptr);

// 64 hexadecimal digits.
bool isSha256Text(const QString& text);

} // namespace vexo
