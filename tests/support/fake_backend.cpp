/*
 * Plays the device part of a backend by passing each request under /api/devices/ to answer(),
 * which counts it, notes what it carried and picks a reply from fields the test can set. Replies
 * of the register, list and reveal routes then go through apply(), where a knob can override
 * status and timing. A 404 for an unknown route and the 405 for a wrong register method skip the
 * knobs.
 */
#include "support/fake_backend.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace vexo::test {

FakeBackend::FakeBackend(QObject* parent)
    : QObject(parent)
{
    // The handler reads this object's fields when a request arrives, so a test may change them
    // after listen() and between requests.
    m_http.route(
        "/api/devices/", [this](const RecordedRequest& r) { return answer(r); },
        FakeHttpServer::Match::Prefix);
}

bool FakeBackend::listen(const QHostAddress& address)
{
    return m_http.listen(address);
}

QString FakeBackend::baseUrl() const
{
    return m_http.baseUrl().toString();
}

FakeResponse FakeBackend::apply(FakeResponse response, const BackendKnob& knob)
{
    // A status knob empties the body but keeps the headers of the answer it replaces.
    if (knob.status) {
        response.status = *knob.status;
        response.body.clear();
    }
    // Delays do not add up: with 200 ms in the response and 500 ms in the knob, the client waits
    // 500 ms.
    response.delayBeforeHeadersMs = qMax(response.delayBeforeHeadersMs, knob.delayMs);
    response.stallAfterHeaders = response.stallAfterHeaders || knob.stall;
    return response;
}

FakeResponse FakeBackend::answer(const RecordedRequest& r)
{
    const QByteArray path = r.path();
    if (path.startsWith("/dl/")) {
        ++m_downloadCounts[path];
        const auto it = downloads.constFind(path);
        return it == downloads.constEnd() ? FakeResponse::withStatus(404) : *it;
    }
    if (path == "/api/devices/register") {
        if (r.method != "POST")
            return FakeResponse::withStatus(405);
        // Counted before the body is checked, so refused registrations count too. A body that is
        // not JSON parses to an empty object and gets the 400.
        ++m_registerCount;
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        if (!body.value("device_id").isString() || !body.value("device_key").isString())
            return apply(FakeResponse::withStatus(400), registerKnob);
        registeredId = body.value("device_id").toString();
        registeredKey = body.value("device_key").toString();
        return apply(FakeResponse::json(R"({"ok": true})"), registerKnob);
    }
    const QByteArray device = "/api/devices/" + QUrl::toPercentEncoding(deviceId);
    // The added slash keeps a longer id that begins with this one from matching.
    if (!path.startsWith(device + "/"))
        return FakeResponse::withStatus(404);
    const QByteArray rest = path.mid(device.size());
    const bool keyOk = r.header("X-Device-Key") == deviceKey.toUtf8();
    if (rest == "/playlists" && r.method == "GET") {
        // Requests with a wrong key are counted as well, here and for reveals.
        ++m_listCount;
        if (!keyOk)
            return apply(FakeResponse::withStatus(401, R"({"error": "unauthorized"})"), listKnob);
        return apply(listAnswer, listKnob);
    }
    if (rest.startsWith("/playlists/") && rest.endsWith("/reveal") && r.method == "POST") {
        ++m_revealCount;
        lastRevealPath = path;
        if (!keyOk)
            return apply(FakeResponse::withStatus(401), revealKnob);
        // The PIN and password flag change only after the key was accepted; after a 401 they still
        // hold the values of an earlier reveal, while lastRevealPath is already the new one.
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        lastRevealPin = body.value("pin").toString();
        lastRevealAskedPassword = body.value("include_password").toBool();
        const auto it = reveal.constFind(lastRevealPin);
        return apply(it != reveal.constEnd() ? *it : FakeResponse::withStatus(403), revealKnob);
    }
    return FakeResponse::withStatus(404);
}

} // namespace vexo::test
