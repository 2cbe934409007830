#include "core/models/playlist_entry.h"

namespace vexo {

PlaylistEntry::PlaylistEntry(QString id_, QString name_, QString url_, QString type_,
    std::optional<QString> username_, std::optional<QString> password_, std::optional<QDateTime> createdAt_)
    : id(std::move(id_))
    , name(std::move(name_))
    , url(std::move(url_))
    , type(std::move(type_))
    , username(std::move(username_))
    , password(std::move(password_))
    , createdAt(createdAt_ ? *createdAt_ : QDateTime::currentDateTime())
{
}

QString playlistCreatedAtText(const QDateTime& createdAt)
{
    // A local date-time carries no zone designator in ISO form.
    return createdAt.toLocalTime().toString(Qt::ISODateWithMs);
}

OrderedJson PlaylistEntry::toJson() const
{
    OrderedJson j = OrderedJson::object();
    j["id"] = toStdString(id);
    j["name"] = toStdString(name);
    j["source_url"] = toStdString(url);
    j["type"] = toStdString(type);
    j["username"] = optionalTextJson(username);
    j["password"] = optionalTextJson(password);
    j["created_at"] = toStdString(playlistCreatedAtText(createdAt));
    return j;
}

QString PlaylistEntry::toJsonText() const
{
    return dumpJsonText(toJson());
}

namespace {

// The "created_at" text, a local time without zone as it is written. A time
// in the hour that this zone's clocks skip (written in another zone, or
// before a change of its rules) is no local time here: it is read with the
// offset in effect a day before, which puts it just past the skipped hour,
// instead of the entry being unreadable.
QDateTime createdAtOf(const QString& text)
{
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (parsed.isValid())
        return parsed;
    const QDateTime asUtc = QDateTime::fromString(text + QLatin1Char('Z'), Qt::ISODateWithMs);
    if (!asUtc.isValid())
        return parsed; // not such a text at all
    const QDateTime dayBefore(asUtc.date().addDays(-1), asUtc.time());
    if (!dayBefore.isValid())
        return parsed;
    return asUtc.addSecs(-dayBefore.offsetFromUtc()).toLocalTime();
}

} // namespace

std::optional<PlaylistEntry> playlistEntryFromJson(const OrderedJson& json, const QDateTime& now)
{
    if (!json.is_object())
        return std::nullopt;
    try {
        PlaylistEntry e;
        e.id = optionalTextMember(json, "id").value_or(QString::number(now.toMSecsSinceEpoch()));
        e.name = optionalTextMember(json, "name").value_or(QStringLiteral("Untitled"));
        auto url = optionalTextMember(json, "source_url");
        if (!url)
            url = optionalTextMember(json, "url");
        e.url = url.value_or(QString());
        e.type = optionalTextMember(json, "type").value_or(QStringLiteral("m3u"));
        e.username = optionalTextMember(json, "username");
        e.password = optionalTextMember(json, "password");
        const auto created = optionalTextMember(json, "created_at");
        if (created) {
            const QDateTime parsed = createdAtOf(*created);
            if (!parsed.isValid())
                return std::nullopt;
            // A time written with an offset can fall outside the years 1 to
            // 9999 in local time, which the stored form has no text for: the
            // entry would be written back with an empty time that does not
            // read. It does not read now either.
            if (playlistCreatedAtText(parsed).isEmpty())
                return std::nullopt;
            e.createdAt = parsed.toLocalTime();
        } else {
            e.createdAt = now;
        }
        return e;
    } catch (const JsonTypeError&) {
        return std::nullopt;
    }
}

std::optional<PlaylistEntry> playlistEntryFromJsonText(const QString& text, const QDateTime& now)
{
    const auto parsed = parseJson(text);
    if (!parsed)
        return std::nullopt;
    return playlistEntryFromJson(*parsed, now);
}

} // namespace vexo
