#pragma once
// The values the subtitle relay exchanges: what to search for, the versions
// it lists, the parsed answers of a search and a vote, and the failure of a
// download.
#include <QDateTime>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>
#include <utility>

namespace vexo::subs {

// Parameters in the order they are sent.
using QueryParams = QList<std::pair<QString, QString>>;

// The value of key in params; none when absent.
std::optional<QString> paramValue(const QueryParams& params, const QString& key);
// Sets key to value: replaces the first entry of that key (dropping later
// ones) or appends it.
void setParam(QueryParams& params, const QString& key, const QString& value);

struct SubtitleQuery {
    std::optional<QString> imdb;
    std::optional<QString> tmdb;
    QString title;
    std::optional<int> year;
    std::optional<int> season;
    std::optional<int> episode;

    // "imdb", "tmdb", "title" (each trimmed, only when non-empty), "year",
    // then "season" and "episode" (only when both are set).
    QueryParams toParams() const;
    // SubtitleQuery(imdb=… tmdb=… "title" year=… s=… e=…)
    QString describe() const;
    bool operator==(const SubtitleQuery&) const = default;
};

struct SubtitleOption {
    QString provider;
    QString lang; // lower case
    QString langName;
    QString release; // may be empty
    int downloads = 0;
    QString ref; // never empty in a parsed option
    std::optional<int> n; // at least 1
    bool stored = false;
    bool confirmed = false;
    int up = 0;
    int down = 0;
    bool triedByMe = false;
    std::optional<QString> myVote; // "yes" or "no"
    std::optional<QueryParams> query; // the search parameters, without "v"

    // SubtitleOption(provider lang "release" dl=N ref[ n=N])
    QString describe() const;
};

struct SearchOutcome {
    QList<SubtitleOption> options;
    std::optional<QString> errorKey;
    QString errorProvider;
    bool extended = false;
    std::optional<QString> partialNotice;
};

struct VoteResult {
    std::optional<int> n;
    bool confirmed = false;
    std::optional<int> confirmedN;
    int up = 0;
    int down = 0;
    bool operator==(const VoteResult&) const = default;
};

struct SubtitleError {
    QString key; // a "subErr." key
    QString provider; // may be empty
    std::optional<std::chrono::seconds> retryAfter;
    std::optional<QDateTime> resetAt;

    // "provider: key", or the key alone without a provider.
    QString describe() const;
};

// A text or the failure that stopped it.
struct SubtitleText {
    QString text;
    std::optional<SubtitleError> error;
    bool ok() const { return !error.has_value(); }
    static SubtitleText failure(QString key, QString provider = {})
    {
        SubtitleText t;
        t.error = SubtitleError { std::move(key), std::move(provider), std::nullopt, std::nullopt };
        return t;
    }
};

} // namespace vexo::subs
