#pragma once
// The release notes of every version, per language, from the backend's
// changelog document: parsed once per home start and kept for the run.
//
//   Changelog changelog(options);
//   co_await changelog.fetchChangelog();
//   if (const ChangelogRelease* r = changelog.releaseFor(appVersion)) ...;
#include "portal/update_timings.h"

#include <QList>
#include <QObject>
#include <QString>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>
#include <utility>
#include <vector>

namespace vexo {

using OrderedJson = nlohmann::ordered_json;

struct ChangelogChange {
    QString kind; // "new", "changed" or "fixed"
    // Lower-case language code -> trimmed, non-empty text, in the order read.
    QList<std::pair<QString, QString>> texts;
    bool operator==(const ChangelogChange&) const = default;
};

struct ChangelogRelease {
    QString version; // trimmed, never empty
    QString date; // trimmed, as written; may be empty
    std::vector<ChangelogChange> changes;
    bool operator==(const ChangelogRelease&) const = default;
};

// The releases of a changelog document in its order; empty when its
// "versions" is not a list.
std::vector<ChangelogRelease> parseChangelog(const OrderedJson& document);

// The text of a change for a language: that language's, else "en", else
// "ar", else the first read, else empty.
QString changeText(const ChangelogChange& change, const QString& languageCode);

// The release written exactly as version, else the first that compares
// equal (1.2 finds 1.2.0); null for an empty version or none.
const ChangelogRelease* releaseFor(const std::vector<ChangelogRelease>& releases, const QString& version);

// The first two releases of the list older than release, in the list's order.
std::vector<const ChangelogRelease*> olderReleases(
    const std::vector<ChangelogRelease>& releases, const ChangelogRelease& release, int count = 2);

struct ChangelogOptions {
    // The backend's base address; its trailing "/" are removed.
    QString baseUrl;
    ChangelogTimings timings;
};

class Changelog : public QObject {
    Q_OBJECT
public:
    explicit Changelog(ChangelogOptions options, QObject* parent = nullptr);
    // The application's changelog over the configured backend address, made
    // on first use and kept for the run.
    static Changelog& instance();

    const std::vector<ChangelogRelease>& releases() const { return m_releases; }
    const ChangelogRelease* releaseFor(const QString& version) const
    {
        return vexo::releaseFor(m_releases, version);
    }

    // Replaces the releases only with a document that gives at least one.
    QCoro::Task<> fetchChangelog();

signals:
    void releasesChanged();

private:
    ChangelogOptions m_options;
    std::vector<ChangelogRelease> m_releases;
};

} // namespace vexo
