#pragma once
// Network artwork of the tiles (the item's logo link). Only http and https
// links are fetched; every other text is refused before any I/O and shows
// the tile's fallback like a failed load. Pictures are decoded at a
// reduced width (never at full size) and kept in one cache for all tiles.
#include "core/net/http_client.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QSet>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace vexo {

// Decodes picture bytes scaled down to at most `width` pixels wide (the
// aspect ratio kept); null when the bytes are no picture.
QImage decodeArtwork(const QByteArray& bytes, int width);

class ArtworkLoader : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
    static ArtworkLoader& instance();
    explicit ArtworkLoader(QObject* parent = nullptr);
    ~ArtworkLoader() override;

    static QString keyOf(const QString& url, int width)
    {
        return QString::number(width) + QLatin1Char(' ') + url;
    }
    // The cached picture, or null.
    QImage cached(const QString& url, int width) const;
    bool failed(const QString& url, int width) const { return m_failed.contains(keyOf(url, width)); }
    // Starts a load unless the picture is cached, failed or already loading;
    // `finished` follows. Answers false when the link is refused.
    bool request(const QString& url, int width);
    int fetches() const { return m_fetches; }
    void clear();

signals:
    void finished(const QString& key, bool ok);

private:
    QCoro::Task<> load(QString url, int width);
    std::unique_ptr<net::HttpClient> m_http;
    QCache<QString, QImage> m_images { 48 * 1024 * 1024 };
    QSet<QString> m_failed;
    QSet<QString> m_loading;
    int m_fetches = 0;
};

// A tile's artwork: the picture of `source` decoded at `decodeWidth`, cover
// fit, drawn in a rounded rectangle (`radius`; only the top corners with
// `topCornersOnly`). `status` tells the QML when to show its fallback.
class ArtworkImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(int decodeWidth READ decodeWidth WRITE setDecodeWidth NOTIFY sourceChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY shapeChanged)
    Q_PROPERTY(bool topCornersOnly READ topCornersOnly WRITE setTopCornersOnly NOTIFY shapeChanged)
    // Contain fit (the whole picture, centred) instead of cover fit.
    Q_PROPERTY(bool contain READ contain WRITE setContain NOTIFY shapeChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QSize imageSize READ imageSize NOTIFY statusChanged)
public:
    enum Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)
    explicit ArtworkImage(QQuickItem* parent = nullptr);
    void paint(QPainter* p) override;

    QString source() const { return m_source; }
    void setSource(const QString& s);
    int decodeWidth() const { return m_width; }
    void setDecodeWidth(int w);
    double radius() const { return m_radius; }
    void setRadius(double r);
    bool topCornersOnly() const { return m_topOnly; }
    void setTopCornersOnly(bool v);
    bool contain() const { return m_contain; }
    void setContain(bool v);
    Status status() const { return m_status; }
    QSize imageSize() const { return m_image.size(); }

signals:
    void sourceChanged();
    void shapeChanged();
    void statusChanged();

private:
    void reload();
    void onLoaded(const QString& key, bool ok);
    void setStatus(Status s);
    QString m_source;
    int m_width = 400;
    double m_radius = 0;
    bool m_topOnly = false;
    bool m_contain = false;
    Status m_status = Null;
    QImage m_image;
    QString m_key;
};

} // namespace vexo
