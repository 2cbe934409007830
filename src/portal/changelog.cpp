/*
 * Downloads the backend's release notes, turns them into ChangelogRelease values and answers
 * lookups over them. fetchChangelog runs the path from network to m_releases: the body goes
 * through parseChangelog, which reads each change with readChange, and releasesChanged follows
 * once the new list is in place. The lookup functions keep no state and return pointers into the
 * vector they are given. Pointers into m_releases therefore hold only until the next fetch that
 * replaces it.
 */
#include "portal/changelog.h"

#include "core/base/log.h"
#include "core/models/json_text.h"
#include "core/net/http_client.h"
#include "portal/backend_address.h"
#include "portal/update_info.h"

#include <QPointer>
#include <QUrl>

namespace vexo {

namespace {

// A missing member and a null one both give nullopt, so callers handle the two with a single
// value_or.
std::optional<QString> textMember(const OrderedJson& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return jsonValueText(*it);
}

// "text" may be an object of language codes or a bare string, which is filed under "en". Any other
// shape leaves texts empty, and parseChangelog then drops the change.
ChangelogChange readChange(const OrderedJson& entry)
{
    ChangelogChange change;
    const auto text = entry.find("text");
    if (text != entry.end() && text->is_object()) {
        for (auto it = text->begin(); it != text->end(); ++it) {
            if (it->is_null())
                continue;
            const QString value = jsonValueText(*it).trimmed();
            if (!value.isEmpty())
                change.texts.append({ toQString(it.key()).toLower(), value });
        }
    } else if (text != entry.end() && text->is_string()) {
        const QString value = toQString(text->get<std::string>()).trimmed();
        if (!value.isEmpty())
            change.texts.append({ QStringLiteral("en"), value });
    }
    // The kind is normalised before the comparison: " Fixed " becomes "fixed", while "removed" or
    // a missing type becomes "changed". Users of kind thus meet three values at most.
    const QString kind = textMember(entry, "type").value_or(QString()).trimmed().toLower();
    change.kind = kind == u"new" || kind == u"fixed" ? kind : QStringLiteral("changed");
    return change;
}

} // namespace

std::vector<ChangelogRelease> parseChangelog(const OrderedJson& document)
{
    std::vector<ChangelogRelease> releases;
    if (!document.is_object())
        return releases;
    const auto versions = document.find("versions");
    if (versions == document.end() || !versions->is_array())
        return releases;
    for (const OrderedJson& element : *versions) {
        if (!element.is_object())
            continue;
        ChangelogRelease release;
        release.version = textMember(element, "version").value_or(QString()).trimmed();
        // A version that is missing or only blanks skips the whole release, which keeps the rule
        // that ChangelogRelease::version is not empty.
        if (release.version.isEmpty())
            continue;
        const auto changes = element.find("changes");
        if (changes != element.end() && changes->is_array()) {
            for (const OrderedJson& entry : *changes) {
                if (!entry.is_object())
                    continue;
                ChangelogChange change = readChange(entry);
                // Only the change without text is dropped. A release that loses all its changes
                // this way stays in the list with an empty changes vector.
                if (!change.texts.isEmpty())
                    release.changes.push_back(std::move(change));
            }
        }
        release.date = textMember(element, "date").value_or(QString()).trimmed();
        releases.push_back(std::move(release));
    }
    return releases;
}

QString changeText(const ChangelogChange& change, const QString& languageCode)
{
    // The language is the outer loop, so preference beats document order: with texts in the order
    // ar, en and a wanted "FR", "fr" finds nothing and "en" is returned although "ar" comes first.
    for (const QString& wanted : { languageCode.toLower(), QStringLiteral("en"), QStringLiteral("ar") }) {
        for (const auto& [code, text] : change.texts) {
            if (code == wanted)
                return text;
        }
    }
    return change.texts.isEmpty() ? QString() : change.texts.first().second;
}

const ChangelogRelease* releaseFor(const std::vector<ChangelogRelease>& releases, const QString& version)
{
    if (version.isEmpty())
        return nullptr;
    // The exact pass covers the whole list before the looser one starts. With 1.2.0 listed ahead
    // of 1.2, asking for "1.2" gives the second entry; a single pass by compareVersions would stop
    // at the first.
    for (const ChangelogRelease& r : releases) {
        if (r.version == version)
            return &r;
    }
    for (const ChangelogRelease& r : releases) {
        if (compareVersions(r.version, version) == 0)
            return &r;
    }
    return nullptr;
}

std::vector<const ChangelogRelease*> olderReleases(
    const std::vector<ChangelogRelease>& releases, const ChangelogRelease& release, int count)
{
    std::vector<const ChangelogRelease*> out;
    for (const ChangelogRelease& r : releases) {
        // Tested before adding, so a count of 0 gives an empty result. The cast keeps the
        // comparison signed, so a negative count ends the loop too.
        if (int(out.size()) >= count)
            break;
        if (compareVersions(r.version, release.version) < 0)
            out.push_back(&r);
    }
    return out;
}

Changelog::Changelog(ChangelogOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
{
}

Changelog& Changelog::instance()
{
    // Built once on the first call and not deleted, so the returned reference stays valid until
    // the process ends.
    static Changelog* changelog = [] {
        ChangelogOptions options;
        options.baseUrl = configuredBackendBaseUrl();
        return new Changelog(std::move(options));
    }();
    return *changelog;
}

QCoro::Task<> Changelog::fetchChangelog()
{
    QString base = m_options.baseUrl.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    net::HttpClientConfig config;
    config.timings.connectTimeout = m_options.timings.connectTimeout;
    config.timings.receiveTimeout = m_options.timings.receiveTimeout;
    config.statusRule = net::StatusRule::Below500;
    // The list of a few hundred versions is far below; an answer beyond it
    // (also once decompressed) is refused instead of being held and read on
    // this thread.
    config.bodySizeLimit = qint64(4) * 1024 * 1024;
    // The object can be destroyed while the request is pending. After the co_await no member may
    // be touched until self has been checked.
    QPointer<Changelog> self(this);
    net::HttpClient client(config);
    const net::HttpResult result = co_await client.get(QUrl(base + QStringLiteral("/dl/changelog.json")));
    if (!self)
        co_return;
    if (!result) {
        debugLog(QStringLiteral("[CHANGELOG] fetch failed: ") + result.error->text());
        co_return;
    }
    const QByteArray& body = result.response.body;
    // Only status 200 is parsed. Another status, text that is not JSON and a top level that is not
    // an object all end in the branch below, which leaves the current releases alone.
    const std::optional<OrderedJson> document = result.response.status == 200
        ? parseJson(std::string_view(body.constData(), size_t(body.size())))
        : std::nullopt;
    if (!document || !document->is_object()) {
        debugLog(QStringLiteral("[CHANGELOG] server said %1").arg(result.response.status));
        co_return;
    }
    std::vector<ChangelogRelease> releases = parseChangelog(*document);
    debugLog(QStringLiteral("[CHANGELOG] %1 version(s)").arg(releases.size()));
    // An object without usable releases counts as no answer: the earlier list stays and no signal
    // is sent.
    if (releases.empty())
        co_return;
    // The list is replaced before the signal, because slots such as HomeUpdates::refreshCounts
    // read releases() straight away.
    m_releases = std::move(releases);
    emit releasesChanged();
}

} // namespace vexo
