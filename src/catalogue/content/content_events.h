#pragma once
// The typed events that ContentController takes. Events compare by value.
#include <QString>
#include <optional>
#include <variant>

namespace vexo {

struct LoadM3uPlaylist {
    QString url;
    QString name;
    std::optional<QString> playlistId;
    bool skipAccountCheck = false;
    bool accountOk = true; // read only when skipAccountCheck is true
    bool isStartupRefresh = false;
    bool operator==(const LoadM3uPlaylist&) const = default;
};

struct LoadXtreamPlaylist {
    QString server;
    QString username;
    QString password;
    QString name;
    std::optional<QString> playlistId;
    bool skipAccountCheck = false;
    bool isStartupRefresh = false;
    bool operator==(const LoadXtreamPlaylist&) const = default;
};

struct LoadStoredPlaylist {
    bool savedOnly = false;
    bool operator==(const LoadStoredPlaylist&) const = default;
};

struct ReloadCurrentPlaylist {
    bool operator==(const ReloadCurrentPlaylist&) const = default;
};

struct SkipStartupRefresh {
    bool operator==(const SkipStartupRefresh&) const = default;
};

struct SearchQueryChanged {
    QString query;
    bool operator==(const SearchQueryChanged&) const = default;
};

using ContentEvent = std::variant<LoadM3uPlaylist, LoadXtreamPlaylist, LoadStoredPlaylist,
    ReloadCurrentPlaylist, SkipStartupRefresh, SearchQueryChanged>;

// True for the events that start a load (and so supersede the running one).
bool isLoadEvent(const ContentEvent& event);

// "LoadM3uPlaylist(url=…, name=…, …)" for diagnostics; links are masked.
QString describeContentEvent(const ContentEvent& event);

} // namespace vexo
