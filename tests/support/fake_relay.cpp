/*
 * Answers HTTP requests in place of the subtitle relay and logs them for the test to check. One
 * catch-all route hands each request to respond(), which parses it into a RelayCall, logs it and
 * picks the answer: refusals for a wrong path or key come first, then the answer set for a
 * download's ref, then the operation's script, then a built-in default. Script positions are kept
 * per operation, so searches do not use up answers meant for votes.
 */
#include "support/fake_relay.h"

#include <QUrl>
#include <QUrlQuery>
#include <nlohmann/json.hpp>

namespace vexo::test {

QString RelayCall::queryValue(const QString& key) const
{
    // The first match wins when a key is repeated. A missing key and an empty value both give an
    // empty string; hasQuery() tells them apart.
    for (const auto& [k, v] : query) {
        if (k == key)
            return v;
    }
    return {};
}

bool RelayCall::hasQuery(const QString& key) const
{
    for (const auto& [k, v] : query) {
        if (k == key)
            return true;
    }
    return false;
}

FakeRelay::FakeRelay(QObject* parent)
    : QObject(parent)
{
    m_http.route(
        "/", [this](const RecordedRequest& r) { return respond(r); }, FakeHttpServer::Match::Prefix);
}

bool FakeRelay::listen(const QHostAddress& address)
{
    return m_http.listen(address);
}

QString FakeRelay::baseUrl() const
{
    return m_http.baseUrl().toString();
}

QByteArray FakeRelay::prefix() const
{
    // deviceId is read on each call, so a test may change it between requests. Its colons become
    // %3A here.
    return "/api/devices/" + QUrl::toPercentEncoding(deviceId) + "/subs/";
}

void FakeRelay::answer(const QString& operation, const FakeResponse& response)
{
    m_scripts[operation].append(response);
}

QList<RelayCall> FakeRelay::calls(const QString& operation) const
{
    if (operation.isEmpty())
        return m_calls;
    QList<RelayCall> out;
    for (const RelayCall& c : m_calls) {
        if (c.operation == operation)
            out.append(c);
    }
    return out;
}

QByteArray FakeRelay::defaultSrt()
{
    return "1\r\n00:00:01,000 --> 00:00:02,500\r\nHello.\r\n\r\n2\r\n00:00:03,000 --> "
           "00:00:04,000\r\nBye.\r\n";
}

FakeResponse FakeRelay::respond(const RecordedRequest& request)
{
    RelayCall call;
    call.method = request.method;
    call.target = request.target;
    call.deviceKey = request.header("X-Device-Key");
    call.contentType = request.header("Content-Type");
    call.body = request.body;
    for (const QByteArray& pair : request.query().split('&')) {
        if (pair.isEmpty())
            continue;
        // Only the first '=' splits: a=b=c gives key a and value b=c, and a bare a gives an empty
        // value.
        const qsizetype eq = pair.indexOf('=');
        const QByteArray k = eq < 0 ? pair : pair.left(eq);
        const QByteArray v = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        call.query.append({ QUrl::fromPercentEncoding(k), QUrl::fromPercentEncoding(v) });
    }
    if (!request.body.isEmpty()) {
        // With exceptions off, bad JSON gives a discarded value, which is not an object, so
        // jsonMembers stays empty.
        const auto json = nlohmann::ordered_json::parse(request.body.toStdString(), nullptr, false);
        if (json.is_object()) {
            for (auto it = json.begin(); it != json.end(); ++it)
                call.jsonMembers.append(
                    { QString::fromStdString(it.key()), QByteArray::fromStdString(it->dump()) });
        }
    }
    const QByteArray path = request.path();
    const QByteArray pre = prefix();
    if (path.startsWith(pre)) {
        const QString op = QString::fromLatin1(path.mid(pre.size()));
        if (op == QLatin1String("search") || op == QLatin1String("download") || op == QLatin1String("vote"))
            call.operation = op;
    }
    // Logged before the checks below, so a test can examine refused requests too.
    m_calls.append(call);

    if (call.operation.isEmpty())
        return FakeResponse::withStatus(404, R"({"error":"not_found"})");
    if (call.deviceKey != deviceKey.toUtf8())
        return FakeResponse::withStatus(401, R"({"error":"bad_key"})");
    // A ref's own answer leaves the script's position untouched.
    if (call.operation == QLatin1String("download")) {
        const auto it = m_downloads.constFind(call.queryValue(QStringLiteral("ref")));
        if (it != m_downloads.constEnd())
            return *it;
    }
    const QList<FakeResponse>& script = m_scripts.value(call.operation);
    if (!script.isEmpty()) {
        // With two answers the index runs 0, 1, 1: the count goes on and the clamp repeats the
        // last answer.
        const int i = m_served.value(call.operation);
        m_served[call.operation] = i + 1;
        return script.at(std::min<qsizetype>(i, script.size() - 1));
    }
    if (call.operation == QLatin1String("search"))
        return FakeResponse::json(R"({"v":2,"options":[]})");
    if (call.operation == QLatin1String("download"))
        return FakeResponse::text(defaultSrt(), "application/x-subrip");
    return FakeResponse::json(R"({"ok":true})");
}

} // namespace vexo::test
