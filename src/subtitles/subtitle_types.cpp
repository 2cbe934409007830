/*
 * Builds and edits the ordered parameter lists of a subtitle search, and renders queries, options
 * and errors as one-line text. Lists are searched from front to back, so order is kept and the
 * first entry of a key is the one that counts.
 */
#include "subtitles/subtitle_types.h"

namespace vexo::subs {

std::optional<QString> paramValue(const QueryParams& params, const QString& key)
{
    for (const auto& [k, v] : params) {
        if (k == key)
            return v;
    }
    return std::nullopt;
}

void setParam(QueryParams& params, const QString& key, const QString& value)
{
    // Setting a to 9 in a=1, b=2, a=3 leaves a=9, b=2: the key keeps its first place and ends up
    // there once.
    bool found = false;
    for (auto it = params.begin(); it != params.end();) {
        if (it->first != key) {
            ++it;
            continue;
        }
        if (!found) {
            it->second = value;
            found = true;
            ++it;
        } else {
            // erase already returns the next entry; stepping on as well would skip one.
            it = params.erase(it);
        }
    }
    if (!found)
        params.append({ key, value });
}

QueryParams SubtitleQuery::toParams() const
{
    QueryParams p;
    auto addText = [&p](const char* key, const std::optional<QString>& value) {
        if (!value)
            return;
        // Blank text is treated like an unset value, so no empty parameter is sent.
        const QString t = value->trimmed();
        if (!t.isEmpty())
            p.append({ QString::fromLatin1(key), t });
    };
    addText("imdb", imdb);
    addText("tmdb", tmdb);
    addText("title", title);
    if (year)
        p.append({ QStringLiteral("year"), QString::number(*year) });
    // A season without its episode, or the reverse, is dropped. Only presence is tested, so season
    // 0 is sent.
    if (season && episode) {
        p.append({ QStringLiteral("season"), QString::number(*season) });
        p.append({ QStringLiteral("episode"), QString::number(*episode) });
    }
    return p;
}

namespace {
// Keeps an unset value apart from an empty one: the first prints as null, the second as nothing.
QString orNull(const std::optional<QString>& v)
{
    return v ? *v : QStringLiteral("null");
}
QString orNull(const std::optional<int>& v)
{
    return v ? QString::number(*v) : QStringLiteral("null");
}
} // namespace

QString SubtitleQuery::describe() const
{
    return QStringLiteral("SubtitleQuery(imdb=") + orNull(imdb) + QStringLiteral(" tmdb=") + orNull(tmdb)
        + QStringLiteral(" \"") + title + QStringLiteral("\" year=") + orNull(year) + QStringLiteral(" s=")
        + orNull(season) + QStringLiteral(" e=") + orNull(episode) + QLatin1Char(')');
}

QString SubtitleOption::describe() const
{
    QString s = QStringLiteral("SubtitleOption(") + provider + QLatin1Char(' ') + lang + QStringLiteral(" \"")
        + release + QStringLiteral("\" dl=") + QString::number(downloads) + QLatin1Char(' ') + ref;
    if (n)
        s += QStringLiteral(" n=") + QString::number(*n);
    return s + QLatin1Char(')');
}

QString SubtitleError::describe() const
{
    return provider.isEmpty() ? key : provider + QStringLiteral(": ") + key;
}

} // namespace vexo::subs
