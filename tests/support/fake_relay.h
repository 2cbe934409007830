#pragma once
// A fake of the backend's subtitle relay on loopback, built on FakeHttpServer.
//
//   FakeRelay relay;                          // device "0a:1b:2c:3d:4e:5f", key "123456"
//   QVERIFY(relay.listen());
//   relay.answer("search", FakeResponse::json(R"({"v":2,"options":[...]})"));
//   ... SubtitleClient with baseUrl relay.baseUrl() ...
//   QCOMPARE(relay.calls("search").first().query.first().first, "title");
//
// Routes: GET  <base>/api/devices/<id percent-encoded>/subs/search
//         GET  <base>/api/devices/<id percent-encoded>/subs/download
//         POST <base>/api/devices/<id percent-encoded>/subs/vote (JSON body)
// A request without the right "X-Device-Key" gets 401 {"error":"bad_key"};
// another device id or operation gets 404. Each operation answers its
// scripted responses in turn (the last one repeats); unscripted, search
// answers {"v":2,"options":[]}, download a small SRT and vote {"ok":true}.
// A download may be scripted per ref (answerDownload).
#include "support/fake_http_server.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <utility>

namespace vexo::test {

struct RelayCall {
    QString operation; // "search", "download", "vote"; empty for an unknown path
    QByteArray method;
    QByteArray target; // as received
    QList<std::pair<QString, QString>> query; // decoded, in order
    QByteArray deviceKey; // the X-Device-Key header as sent
    QByteArray contentType;
    QByteArray body;
    // The body's members in order (keys and their JSON texts) for a JSON body.
    QList<std::pair<QString, QByteArray>> jsonMembers;

    QString queryValue(const QString& key) const;
    bool hasQuery(const QString& key) const;
};

class FakeRelay : public QObject {
    Q_OBJECT
public:
    explicit FakeRelay(QObject* parent = nullptr);

    bool listen(const QHostAddress& address = QHostAddress::LocalHost);
    FakeHttpServer& http() { return m_http; }
    // "http://127.0.0.1:<port>" (the backend base URL).
    QString baseUrl() const;
    // The path prefix of the device: "/api/devices/<id encoded>/subs/".
    QByteArray prefix() const;

    QString deviceId = QStringLiteral("0a:1b:2c:3d:4e:5f");
    QString deviceKey = QStringLiteral("123456");

    // Appends a scripted answer for the operation.
    void answer(const QString& operation, const FakeResponse& response);
    // The answer of every download of that ref (before the operation's script).
    void answerDownload(const QString& ref, const FakeResponse& response)
    {
        m_downloads.insert(ref, response);
    }
    void clearAnswers()
    {
        m_scripts.clear();
        m_served.clear();
        m_downloads.clear();
    }

    QList<RelayCall> calls(const QString& operation = {}) const;
    void clearCalls() { m_calls.clear(); }

    static QByteArray defaultSrt();

private:
    FakeResponse respond(const RecordedRequest& request);

    FakeHttpServer m_http;
    QHash<QString, QList<FakeResponse>> m_scripts;
    QHash<QString, int> m_served;
    QHash<QString, FakeResponse> m_downloads;
    QList<RelayCall> m_calls;
};

} // namespace vexo::test
