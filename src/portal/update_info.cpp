/*
 * Turns the manifest's JSON into an UpdateInfo and decides whether that release is newer than the
 * installed one. parseManifest() checks the member types, picks the file and builds its link;
 * isUpdateAvailable() and isExeDownload() then need nothing but the stored fields. No state is
 * shared between calls.
 */
#include "portal/update_info.h"

#include "core/models/json_text.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace vexo {

namespace {

// Missing and null members both give none; other values go through jsonValueText() without a type
// check here.
std::optional<QString> textMember(const OrderedJson& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return jsonValueText(*it);
}

// A number member truncated to an integer; 0 when missing or null; false
// for another type.
bool integerMember(const OrderedJson& object, const char* key, qint64* out)
{
    *out = 0;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return true;
    if (!it->is_number())
        return false;
    // Integers are read directly, because a double loses exactness above 2^53.
    if (it->is_number_integer()) {
        *out = it->get<qint64>();
        return true;
    }
    const double d = it->get<double>();
    // Converting a double outside the qint64 range is undefined, so the limit stays below its
    // maximum of about 9.22e18. Within it 1234.9 becomes 1234 and -1.5 becomes -1.
    if (!std::isfinite(d) || std::abs(d) > 9.0e18)
        return false;
    *out = qint64(std::trunc(d));
    return true;
}

// A part past the end counts as 0, which makes "1.2" equal to "1.2.0"; so does text such as
// "3-beta".
qint64 versionPart(const QStringList& parts, qsizetype i)
{
    if (i >= parts.size())
        return 0;
    bool ok = false;
    const qint64 n = parts.at(i).trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

} // namespace

int compareVersions(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return 0;
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    // Parts compare as numbers, not text: for "1.10.0" and "1.9.3" the first parts tie, then 10
    // beats 9 and the result is 1.
    for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const qint64 x = versionPart(pa, i);
        const qint64 y = versionPart(pb, i);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool UpdateInfo::isUpdateAvailable() const
{
    if (latestVersion.isEmpty() || installedVersion.isEmpty())
        return false;
    const int c = compareVersions(latestVersion, installedVersion);
    if (c > 0)
        return true;
    // With build 120 installed, build 125 of the same version is offered, but 1120 is not, as the
    // gap must stay under 1000.
    if (c == 0)
        return installedBuild < latestBuild && latestBuild - installedBuild < 1000;
    return false;
}

QString UpdateInfo::downloadFileName() const
{
    QString url = downloadUrl;
    // The query goes first, since it may hold a slash: "dl/windows-setup.exe?from=a/b" must give
    // "windows-setup.exe", not "b".
    const qsizetype cut = url.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0)
        url.truncate(cut);
    // Without a slash lastIndexOf() gives -1, so the whole text is kept.
    return url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
}

bool UpdateInfo::isExeDownload() const
{
    return downloadFileName().toLower().endsWith(QLatin1String(".exe"));
}

QString pickUpdateFile(const OrderedJson& files)
{
    // Only the key counts: an installer entry that is null is still picked, and parseManifest()
    // then leaves its size at 0 and its digest empty.
    if (files.is_object() && files.contains(kInstallerFileName))
        return QString::fromLatin1(kInstallerFileName);
    return QString::fromLatin1(kArchiveFileName);
}

bool isSha256Text(const QString& text)
{
    if (text.size() != 64)
        return false;
    for (QChar c : text) {
        if (!c.isDigit() && !(c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            && !(c >= QLatin1Char('A') && c <= QLatin1Char('F')))
            return false;
        // isDigit() also accepts decimal digits of other scripts; this keeps the text to ASCII.
        if (c.unicode() > 127)
            return false;
    }
    return true;
}

std::optional<UpdateInfo> parseManifest(const OrderedJson& manifest, const QString& base,
    const QString& installedVersion, qint64 installedBuild, QString* error)
{
    auto fail = [error](const char* why) -> std::optional<UpdateInfo> {
        if (error)
            *error = QString::fromLatin1(why);
        return std::nullopt;
    };
    if (!manifest.is_object())
        return fail("the manifest is not an object");
    UpdateInfo info;
    info.installedBuild = installedBuild;
    info.installedVersion = installedVersion;
    if (!integerMember(manifest, "build", &info.latestBuild))
        return fail("\"build\" is not a number");
    // A missing version becomes empty text, for which isUpdateAvailable() answers false.
    info.latestVersion = textMember(manifest, "version").value_or(QString());
    info.notes = textMember(manifest, "notes");
    // Starts as an empty object, so the lookups below also work when "files" is missing or null.
    OrderedJson files = OrderedJson::object();
    if (const auto it = manifest.find("files"); it != manifest.end() && !it->is_null()) {
        if (!it->is_object())
            return fail("\"files\" is not an object");
        files = *it;
    }
    const QString name = pickUpdateFile(files);
    QString trimmedBase = base;
    // Removes every trailing slash, so the link has exactly one before "dl".
    while (trimmedBase.endsWith(QLatin1Char('/')))
        trimmedBase.chop(1);
    info.downloadUrl = trimmedBase + QStringLiteral("/dl/") + name;
    if (const auto entry = files.find(toStdString(name)); entry != files.end() && !entry->is_null()) {
        if (!entry->is_object())
            return fail("the file entry is not an object");
        if (!integerMember(*entry, "size", &info.size))
            return fail("\"size\" is not a number");
        info.sha256 = textMember(*entry, "sha256");
    }
    return info;
}

} // namespace vexo
