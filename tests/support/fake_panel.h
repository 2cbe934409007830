#pragma once
// A fake Xtream Codes panel on loopback, built on FakeHttpServer.
//
//   FakePanel panel;                         // seeded answers, user "u", password "p"
//   QVERIFY(panel.listen());
//   XtreamClient client(panel.server(), "u", "p");
//   panel.knob("get_live_streams").status = 500;
//   QCOMPARE(panel.actions(), QStringList{"get_live_categories", "get_live_streams"});
//
// "/player_api.php" routes on the query's "action" (none = the account
// record). The answers are seeded with the shapes of real panels: the shared
// corpus's category list, live streams, film and series records and account
// (when present), plus the quirks real panels send: numbers as text and text
// as numbers, "[]" where an object belongs, "episodes" as a list of lists,
// the stream types "created_live" and "radio_streams"; series 79 has two
// seasons sent "2" before "1", with a number among the episodes, entries
// without an id or an extension and an entry whose id and extension would
// change a play link's path and query. Wrong credentials get
// {"user_info":{"auth":0}} on every action, as many panels answer. "/get.php"
// answers HTTP 884 with an empty body, as panels do when their M3U output is
// turned off.
#include "support/fake_http_server.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace vexo::test {

// How one action answers.
struct PanelKnob {
    int status = 200;
    int delayMs = 0; // before the headers
    bool nonJson = false; // an HTML page instead of JSON
    bool emptyList = false; // "[]"
    std::optional<QByteArray> body; // replaces the seeded answer
    bool stall = false; // headers, then nothing
    bool truncated = false; // only the first half of the answer's bytes
    // A slow body: one byte every trickleMs (0 = all at once), so the
    // connection is never idle for long while the answer takes ages.
    int trickleMs = 0;
};

class FakePanel : public QObject {
    Q_OBJECT
public:
    explicit FakePanel(QObject* parent = nullptr);

    bool listen(const QHostAddress& address = QHostAddress::LocalHost);
    // "http://127.0.0.1:<port>" (what a playlist stores as the server).
    QString server() const;
    FakeHttpServer& http() { return m_http; }
    // A get.php link of this panel for the credentials.
    QString getPhpUrl() const;

    // The credentials the panel accepts (compared after percent-decoding).
    QString username = QStringLiteral("u");
    QString password = QStringLiteral("p");

    // Seeded answers (JSON texts); tests may replace them.
    QByteArray liveCategories;
    QByteArray vodCategories;
    QByteArray seriesCategories;
    QByteArray liveStreams;
    QByteArray vodStreams;
    QByteArray series;
    QHash<QString, QByteArray> vodInfo; // by vod_id
    QHash<QString, QByteArray> seriesInfo; // by series_id
    QByteArray account; // the whole account answer

    // The account answer with this status and expiry (seconds since the
    // epoch; none = unlimited, sent as null).
    void setAccount(const QString& status, std::optional<qint64> expirySeconds);
    // Every list answers "[]".
    void emptyAllLists();

    // "" = the account record.
    PanelKnob& knob(const QString& action) { return m_knobs[action]; }
    void resetKnobs() { m_knobs.clear(); }

    // "/get.php" answer.
    FakeResponse getPhp = FakeResponse::withStatus(884);

    // "/player_api.php" requests in arrival order, and their actions ("" for
    // the account record).
    QList<RecordedRequest> apiRequests() const;
    QStringList actions() const;
    int count(const QString& action) const { return int(actions().count(action)); }
    void clearRequests() { m_http.clearRequests(); }

    // Seed rows, for tests that compare.
    static constexpr int kSeedLiveRows = 7;

private:
    FakeResponse answer(const RecordedRequest& request);
    QByteArray seeded(const QString& action, const RecordedRequest& request) const;

    FakeHttpServer m_http;
    QHash<QString, PanelKnob> m_knobs;
};

// Percent-decoded query value.
QString decodedQueryValue(const RecordedRequest& request, const QByteArray& key);

} // namespace vexo::test
