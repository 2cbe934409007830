#pragma once
// A fake of the maker's backend, device part, on FakeHttpServer. It listens
// on 127.0.0.2 by default, so a client sees a remote backend (the address
// does not contain "127.0.0.1").
//
//   FakeBackend backend;
//   QVERIFY(backend.listen());
//   backend.deviceId = "0a:1b:2c:3d:4e:5f"; backend.deviceKey = "123456";
//   backend.setPlaylists("[{\"id\": 1, \"url\": \"http://h/list.m3u\"}]");
//   backend.reveal["4321"] = FakeResponse::json("{\"url\": \"http://h/p.m3u\"}");
//   QCOMPARE(backend.listCount(), 1);
//
// Routes, matched on the raw request path:
//   POST /api/devices/register         {"device_id", "device_key"}: 200, or
//                                      400 when the body lacks either;
//   GET  /api/devices/<enc id>/playlists  with X-Device-Key: listAnswer;
//   POST /api/devices/<enc id>/playlists/<id>/reveal  with X-Device-Key and
//        {"pin", "include_password": true}: reveal[pin], else 403.
//   GET  /dl/<file>  (manifest.json, changelog.json, the installer):
//        downloads[path], else 404.
// A device route with another id (the colons must arrive as "%3A") answers
// 404; a missing or wrong X-Device-Key answers 401. The knobs replace a
// route's status, delay it, or stall it (headers, then nothing).
#include "support/fake_http_server.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

namespace vexo::test {

struct BackendKnob {
    std::optional<int> status; // replaces the answer's status (empty body)
    int delayMs = 0;
    bool stall = false;
};

class FakeBackend : public QObject {
    Q_OBJECT
public:
    explicit FakeBackend(QObject* parent = nullptr);

    bool listen(const QHostAddress& address = QHostAddress(QStringLiteral("127.0.0.2")));
    // "http://127.0.0.2:<port>"
    QString baseUrl() const;
    FakeHttpServer& http() { return m_http; }

    // The identity the device routes accept.
    QString deviceId = QStringLiteral("0a:1b:2c:3d:4e:5f");
    QString deviceKey = QStringLiteral("123456");

    // The list route's answer (200 with this JSON text by default).
    FakeResponse listAnswer = FakeResponse::json("[]");
    void setPlaylists(const QByteArray& json) { listAnswer = FakeResponse::json(json); }
    // Reveal answers by PIN (as sent); other PINs get 403.
    QHash<QString, FakeResponse> reveal;

    // The download routes' answers by path ("/dl/manifest.json").
    QHash<QByteArray, FakeResponse> downloads;
    int downloadCount(const QByteArray& path) const { return m_downloadCounts.value(path); }

    BackendKnob registerKnob;
    BackendKnob listKnob;
    BackendKnob revealKnob;

    int registerCount() const { return m_registerCount; }
    int listCount() const { return m_listCount; }
    int revealCount() const { return m_revealCount; }
    // The last register body's values and the last reveal's PIN.
    QString registeredId;
    QString registeredKey;
    QString lastRevealPin;
    bool lastRevealAskedPassword = false;
    QByteArray lastRevealPath;

private:
    FakeResponse answer(const RecordedRequest& request);
    static FakeResponse apply(FakeResponse response, const BackendKnob& knob);

    FakeHttpServer m_http;
    int m_registerCount = 0;
    int m_listCount = 0;
    int m_revealCount = 0;
    QHash<QByteArray, int> m_downloadCounts;
};

} // namespace vexo::test
