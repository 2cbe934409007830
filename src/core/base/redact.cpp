#include "core/base/redact.h"

#include <QList>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <vector>

namespace vexo {

namespace {

const QString kMask = QStringLiteral("***");

// How many times a text is decoded to find links that were encoded inside
// other links ("%252F" is a "/" encoded twice).
constexpr int kDecodeDepth = 3;

// Past the end of the line the cut falls in, an excerpt's masking reads at
// most this many characters more.
constexpr qsizetype kExcerptLookAhead = 4096;

// A stretch of a text to mask, [begin, end). An empty stretch inserts the mask.
struct Span {
    qsizetype begin;
    qsizetype end;
};
using Spans = std::vector<Span>;

// A decoded form of a text: every character knows the stretch of the original
// text it was decoded from.
struct View {
    QString text;
    QList<qsizetype> begin;
    QList<qsizetype> end;
};

View identityView(const QString& s)
{
    View v;
    v.text = s;
    v.begin.resize(s.size());
    v.end.resize(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        v.begin[i] = i;
        v.end[i] = i + 1;
    }
    return v;
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The byte of a "%XX" at i, or -1.
int percentByteAt(const QString& s, qsizetype i)
{
    if (i + 2 >= s.size() || s.at(i) != QLatin1Char('%'))
        return -1;
    const int hi = hexValue(s.at(i + 1));
    const int lo = hexValue(s.at(i + 2));
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

// The code point of the UTF-8 sequence of "%XX" bytes at i and its length in
// bytes, or 0 bytes when there is none.
std::pair<char32_t, int> percentSequenceAt(const QString& s, qsizetype i)
{
    const int b0 = percentByteAt(s, i);
    if (b0 < 0)
        return { 0, 0 };
    if (b0 < 0x80)
        return { char32_t(b0), 1 };
    const int len = b0 >= 0xC2 && b0 < 0xE0 ? 2
        : b0 >= 0xE0 && b0 < 0xF0           ? 3
        : b0 >= 0xF0 && b0 < 0xF5           ? 4
                                            : 0;
    if (len == 0)
        return { 0, 0 };
    char32_t cp = char32_t(b0 & (0x7F >> len));
    for (int k = 1; k < len; ++k) {
        const int b = percentByteAt(s, i + 3 * k);
        if (b < 0 || (b & 0xC0) != 0x80)
            return { 0, 0 };
        cp = (cp << 6) | char32_t(b & 0x3F);
    }
    const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return { 0, 0 };
    return { cp, len };
}

// One step of decoding: percent-encoded characters (UTF-8 sequences of them)
// and the JSON escapes \/ \\ \" \uXXXX. False when there was nothing to decode.
bool decodeOnce(const View& in, View& out)
{
    const QString& s = in.text;
    const qsizetype n = s.size();
    out.text.clear();
    out.begin.clear();
    out.end.clear();
    out.text.reserve(n);
    out.begin.reserve(n);
    out.end.reserve(n);
    bool changed = false;
    auto put = [&](QChar c, qsizetype from, qsizetype to) {
        out.text.append(c);
        out.begin.append(in.begin[from]);
        out.end.append(in.end[to - 1]);
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('%')) {
            const auto [cp, len] = percentSequenceAt(s, i);
            if (len > 0) {
                const QString chars = QString::fromUcs4(&cp, 1);
                for (QChar ch : chars)
                    put(ch, i, i + 3 * len);
                i += 3 * len;
                changed = true;
                continue;
            }
        } else if (c == QLatin1Char('\\') && i + 1 < n) {
            const QChar d = s.at(i + 1);
            if (d == QLatin1Char('/') || d == QLatin1Char('\\') || d == QLatin1Char('"')) {
                put(d, i, i + 2);
                i += 2;
                changed = true;
                continue;
            }
            if (d == QLatin1Char('u') && i + 5 < n) {
                int code = 0;
                for (qsizetype k = i + 2; k < i + 6 && code >= 0; ++k) {
                    const int h = hexValue(s.at(k));
                    code = h < 0 ? -1 : code * 16 + h;
                }
                if (code >= 0) {
                    put(QChar(char16_t(code)), i, i + 6);
                    i += 6;
                    changed = true;
                    continue;
                }
            }
        }
        put(c, i, i + 1);
        ++i;
    }
    return changed;
}

// Replaces the spans (in the coordinates of view, or of text itself when view
// is null) with the mask; overlapping spans become one.
QString applySpans(const QString& text, const View* view, Spans spans)
{
    if (spans.empty())
        return text;
    const qsizetype viewSize = view ? view->text.size() : text.size();
    for (Span& s : spans) {
        if (!view)
            continue;
        if (s.end > s.begin) {
            s = Span { view->begin[s.begin], view->end[s.end - 1] };
        } else {
            const qsizetype at = s.begin < viewSize ? view->begin[s.begin] : text.size();
            s = Span { at, at };
        }
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
        return a.begin < b.begin || (a.begin == b.begin && a.end < b.end);
    });
    QString out;
    out.reserve(text.size());
    qsizetype pos = 0;
    for (std::size_t k = 0; k < spans.size();) {
        Span merged = spans[k++];
        while (k < spans.size() && spans[k].begin < merged.end)
            merged.end = std::max(merged.end, spans[k++].end);
        if (merged.begin < pos) // an empty span inside the one before
            continue;
        out += QStringView(text).sliced(pos, merged.begin - pos);
        out += kMask;
        pos = merged.end;
    }
    out += QStringView(text).sliced(pos);
    return out;
}

// Masks what find answers in the text itself and in its decoded forms.
template <typename Find> QString maskInEveryForm(const QString& text, Find find)
{
    QString out = applySpans(text, nullptr, find(text));
    for (int depth = 1; depth <= kDecodeDepth; ++depth) {
        if (!out.contains(QLatin1Char('%')) && !out.contains(QLatin1Char('\\')))
            break;
        View view = identityView(out);
        bool changed = true;
        for (int k = 0; k < depth && changed; ++k) {
            View next;
            changed = decodeOnce(view, next);
            view = std::move(next);
        }
        if (!changed)
            break;
        out = applySpans(out, &view, find(view.text));
    }
    return out;
}

// ---- link forms -------------------------------------------------------------------

// The query and JSON names whose values are credentials, longest first.
const QString kCredentialNames
    = QStringLiteral("username|user|password|passwd|pass|pwd|access_token|token|auth|api_key|apikey|key|p");

struct Rule {
    QRegularExpression re;
    std::vector<int> groups; // the captures to mask
};

std::vector<Rule> makeLinkRules()
{
    const QString scheme = QStringLiteral("\\b[a-z][a-z0-9+.-]*://");
    const QString kinds = QStringLiteral("(?:live|movie|series|timeshift|hls|play)");
    // A path part, and what ends a link in running text.
    const QString part = QStringLiteral("[^/\\s?#\"'<>]+");
    const QString linkEnd = QStringLiteral("(?=[\\s?#\"'<>]|$)");
    const QString names = QStringLiteral("(?:") + kCredentialNames + QStringLiteral(")");
    auto rule = [](const QString& pattern, std::vector<int> groups) {
        return Rule { QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption),
            std::move(groups) };
    };
    return {
        // User info with a password; both may hold "@", the last one before the
        // path ends the user info.
        rule(scheme + QStringLiteral("([^/\\s?#:]*):([^/\\s?#]*)@"), { 1, 2 }),
        // User info without a password.
        rule(scheme + QStringLiteral("([^/\\s?#:]+)@"), { 1 }),
        // Play paths with a part after the password.
        rule(QStringLiteral("/") + kinds + QStringLiteral("/([^/]+)/([^/]+)/"), { 1, 2 }),
        // Play paths that end after the password.
        rule(QStringLiteral("/") + kinds + QStringLiteral("/(") + part + QStringLiteral(")/(") + part
                + QStringLiteral(")") + linkEnd,
            { 1, 2 }),
        // <user>/<pass>/<number> right after the authority.
        rule(scheme + part + QStringLiteral("/(?!") + kinds + QStringLiteral("/)(") + part
                + QStringLiteral(")/(") + part + QStringLiteral(")/\\d+(?:(?=[./])|") + linkEnd
                + QStringLiteral(")"),
            { 1, 2 }),
        // Query values.
        rule(QStringLiteral("\\b") + names + QStringLiteral("=([^&\\s]+)"), { 1 }),
        // JSON members with a text value.
        rule(QStringLiteral("\"") + names + QStringLiteral("\"\\s*:\\s*\"((?:[^\"\\\\]|\\\\.)+)\""), { 1 }),
    };
}

const std::vector<Rule>& linkRules()
{
    static const std::vector<Rule> rules = makeLinkRules();
    return rules;
}

Spans linkCredentialSpans(const QString& text)
{
    Spans spans;
    for (const Rule& rule : linkRules()) {
        QRegularExpressionMatchIterator it = rule.re.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            for (int g : rule.groups)
                if (m.capturedStart(g) >= 0)
                    spans.push_back(Span { m.capturedStart(g), m.capturedEnd(g) });
        }
    }
    return spans;
}

// ---- known values -----------------------------------------------------------------

bool opensWholeValue(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('=') || c == QLatin1Char(':') || c == QLatin1Char('"')
        || c == QLatin1Char('\'');
}

bool closesWholeValue(QChar c)
{
    static const QString closers = QStringLiteral("/&?#@:;,\"')]}<>");
    return c.isSpace() || closers.contains(c);
}

Spans secretSpans(const QString& text, const QStringList& secrets)
{
    Spans spans;
    for (const QString& secret : secrets) {
        if (secret.trimmed().isEmpty())
            continue;
        const bool whole = secret.size() < kShortSecretLength;
        QStringList forms { secret };
        if (secret.contains(QLatin1Char(' ')))
            forms.append(QString(secret).replace(QLatin1Char(' '), QLatin1Char('+')));
        for (const QString& form : forms) {
            for (qsizetype at = text.indexOf(form); at >= 0; at = text.indexOf(form, at + 1)) {
                const qsizetype end = at + form.size();
                if (whole
                    && (at == 0 || !opensWholeValue(text.at(at - 1))
                        || (end < text.size() && !closesWholeValue(text.at(end)))))
                    continue;
                spans.push_back(Span { at, end });
            }
        }
    }
    return spans;
}

} // namespace

QString redactStreamUrl(const QString& text)
{
    if (text.isEmpty())
        return text;
    return maskInEveryForm(text, linkCredentialSpans);
}

QString redactedExcerpt(const QString& text, qsizetype length, const QStringList& secrets)
{
    if (length <= 0)
        return QString();
    qsizetype window = text.size();
    if (window > length) {
        const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), length);
        window = std::min(lineEnd < 0 ? text.size() : lineEnd, length + kExcerptLookAhead);
    }
    return redactStreamUrl(maskSecrets(text.left(window), secrets)).left(length);
}

QString maskSecrets(const QString& text, const QStringList& secrets)
{
    if (text.isEmpty() || secrets.isEmpty())
        return text;
    return maskInEveryForm(text, [&secrets](const QString& form) { return secretSpans(form, secrets); });
}

QStringList linkCredentials(const QString& url)
{
    QStringList out;
    auto take = [&out](const QString& value) {
        if (!value.isEmpty() && !out.contains(value))
            out.append(value);
    };
    const QUrl u(url.trimmed());
    if (!u.isValid())
        return out;
    take(u.userName(QUrl::FullyDecoded));
    take(u.password(QUrl::FullyDecoded));
    static const QStringList names = kCredentialNames.split(QLatin1Char('|'));
    const QUrlQuery query(u);
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded))
        if (names.contains(name, Qt::CaseInsensitive))
            take(value);
    return out;
}

} // namespace vexo
