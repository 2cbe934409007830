/*
 * Fetches tile pictures, decodes them off the calling thread and paints them scaled and clipped.
 * An ArtworkImage that gets a new source or width first looks for a known failure or a cached
 * picture, and only then asks the shared loader. The loader runs one load per width and link,
 * however many tiles want it, and announces the end by key to all tiles; each tile picks out its
 * own key and takes the picture from the cache. Failures are remembered too, so a broken link is
 * not fetched again for each tile.
 */
#include "home/tiles/artwork_image.h"

#include "home/tiles/tile_logic.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent>
#include <qcoro/qcorofuture.h>

namespace vexo {

// A width of 0 or less keeps the full size.
QImage decodeArtwork(const QByteArray& bytes, int width)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size comes from the header where the format gives it, so the reader can scale while
    // decoding. For width 400, a 1600x900 picture is read as 400x225. A very flat one, 5000x5,
    // would get height 0 and is raised to 1. The 64-bit product keeps height times width from
    // overflowing.
    const QSize full = reader.size();
    if (width > 0 && full.isValid() && full.width() > width)
        reader.setScaledSize(QSize(width, std::max(1, int(qint64(full.height()) * width / full.width()))));
    QImage img = reader.read();
    if (img.isNull())
        return {};
    // Catches pictures whose size was not known before reading.
    if (width > 0 && img.width() > width)
        img = img.scaledToWidth(width, Qt::SmoothTransformation);
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

ArtworkLoader& ArtworkLoader::instance()
{
    // Never deleted, so the HTTP client is not torn down during static destruction at exit.
    static ArtworkLoader* loader = new ArtworkLoader;
    return *loader;
}

ArtworkLoader::ArtworkLoader(QObject* parent)
    : QObject(parent)
{
    net::HttpClientConfig config;
    config.bodySizeLimit = kMaxBytes;
    config.timings.connectTimeout = std::chrono::seconds(10);
    config.timings.receiveTimeout = std::chrono::seconds(15);
    config.timings.totalTimeout = std::chrono::seconds(30);
    m_http = std::make_unique<net::HttpClient>(config);
}

ArtworkLoader::~ArtworkLoader() = default;

QImage ArtworkLoader::cached(const QString& url, int width) const
{
    if (const QImage* hit = m_images.object(keyOf(url, width)))
        return *hit;
    return {};
}

bool ArtworkLoader::request(const QString& url, int width)
{
    if (!isLoadableArtworkUrl(url))
        return false;
    const QString key = keyOf(url, width);
    if (m_images.contains(key) || m_failed.contains(key) || m_loading.contains(key))
        return true;
    // Marked before load is called, because the coroutine runs at once up to its first suspension
    // and removes the key when it ends.
    m_loading.insert(key);
    load(url, width);
    return true;
}

void ArtworkLoader::clear()
{
    m_images.clear();
    m_failed.clear();
}

QCoro::Task<> ArtworkLoader::load(QString url, int width)
{
    ++m_fetches;
    // The loader may be destroyed during either wait, so self is tested after each co_await before
    // a member is touched.
    QPointer<ArtworkLoader> self(this);
    const QString key = keyOf(url, width);
    // Named, not temporaries: g++ 12 can free a temporary awaited in a
    // coroutine too early.
    const QUrl address(url);
    QCoro::Task<net::HttpResult> fetch = m_http->get(address);
    const net::HttpResult result = co_await fetch;
    if (!self)
        co_return;
    QImage img;
    if (result.ok()) {
        const QByteArray body = result.response.body;
        // The body is captured by value, so the worker thread shares no loader member; the caches
        // are changed only after the wait.
        QFuture<QImage> decoding = QtConcurrent::run([body, width] { return decodeArtwork(body, width); });
        img = co_await decoding;
        if (!self)
            co_return;
    }
    m_loading.remove(key);
    if (img.isNull()) {
        // Keeps the set of failures bounded; links forgotten here may be fetched again.
        if (m_failed.size() > 4096)
            m_failed.clear();
        m_failed.insert(key);
        emit finished(key, false);
        co_return;
    }
    // The cost is the picture's size in bytes: 400x300 at 4 bytes a pixel costs 480000. The insert
    // comes before the signal, because onLoaded reads the cache.
    m_images.insert(key, new QImage(img), std::max<qsizetype>(1, img.sizeInBytes()));
    emit finished(key, true);
}

// ---- ArtworkImage ----------------------------------------------------------------

ArtworkImage::ArtworkImage(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(&ArtworkLoader::instance(), &ArtworkLoader::finished, this, &ArtworkImage::onLoaded);
}

void ArtworkImage::onLoaded(const QString& key, bool ok)
{
    // Every tile hears every load; this drops other tiles' keys and late answers for a source or
    // width this tile has left.
    if (m_status != Loading || key != m_key)
        return;
    m_image = ok ? ArtworkLoader::instance().cached(m_source, m_width) : QImage();
    // The picture is set first because statusChanged also announces imageSize. A picture no longer
    // in the cache gives Error even when ok is true.
    setStatus(m_image.isNull() ? Error : Ready);
    update();
}

void ArtworkImage::setSource(const QString& s)
{
    if (s == m_source)
        return;
    m_source = s;
    emit sourceChanged();
    reload();
}

// The width is part of the cache key, so a change means a new lookup; 0 and negative widths are
// ignored.
void ArtworkImage::setDecodeWidth(int w)
{
    if (w == m_width || w <= 0)
        return;
    m_width = w;
    emit sourceChanged();
    reload();
}

void ArtworkImage::setRadius(double r)
{
    if (r == m_radius)
        return;
    m_radius = r;
    emit shapeChanged();
    update();
}

void ArtworkImage::setTopCornersOnly(bool v)
{
    if (v == m_topOnly)
        return;
    m_topOnly = v;
    emit shapeChanged();
    update();
}

void ArtworkImage::setContain(bool v)
{
    if (v == m_contain)
        return;
    m_contain = v;
    emit shapeChanged();
    update();
}

void ArtworkImage::setStatus(Status s)
{
    if (s == m_status)
        return;
    m_status = s;
    emit statusChanged();
}

void ArtworkImage::reload()
{
    m_image = {};
    m_key = ArtworkLoader::keyOf(m_source, m_width);
    update();
    if (m_source.isEmpty()) {
        setStatus(Null);
        return;
    }
    ArtworkLoader& loader = ArtworkLoader::instance();
    if (!isLoadableArtworkUrl(m_source) || loader.failed(m_source, m_width)) {
        setStatus(Error);
        return;
    }
    m_image = loader.cached(m_source, m_width);
    if (!m_image.isNull()) {
        setStatus(Ready);
        return;
    }
    // Must come before the request, since onLoaded ignores an answer unless the status is Loading.
    setStatus(Loading);
    loader.request(m_source, m_width);
}

void ArtworkImage::paint(QPainter* p)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, width(), height());
    const double sx = box.width() / m_image.width(), sy = box.height() / m_image.height();
    // For a 400x300 picture in a 200x300 box, sx is 0.5 and sy is 1. Contain takes 0.5 and draws
    // 200x150, 75 down; cover takes 1 and draws 400x300, shifted 100 to the left, with the sides
    // cut off.
    const double scale = m_contain ? std::min(sx, sy) : std::max(sx, sy);
    const QSizeF drawn(m_image.width() * scale, m_image.height() * scale);
    if (m_contain) {
        p->drawImage(
            QRectF(QPointF((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2), drawn),
            m_image);
        return;
    }
    // The picture is the brush of the filled path, which gives the rounded corners smooth edges.
    QBrush brush(m_image);
    QTransform t;
    t.translate((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2);
    t.scale(scale, scale);
    brush.setTransform(t);
    QPainterPath path;
    // Limited to half the shorter side, so that opposite corners do not overlap.
    const double r = std::min(m_radius, std::min(box.width(), box.height()) / 2);
    if (m_topOnly && r > 0) {
        path.moveTo(0, box.height());
        path.lineTo(0, r);
        // Qt counts angles anticlockwise from three o'clock: from 180, a sweep of -90 goes
        // clockwise from the left edge to the top.
        path.arcTo(QRectF(0, 0, 2 * r, 2 * r), 180, -90);
        path.lineTo(box.width() - r, 0);
        path.arcTo(QRectF(box.width() - 2 * r, 0, 2 * r, 2 * r), 90, -90);
        path.lineTo(box.width(), box.height());
        path.closeSubpath();
    } else {
        path.addRoundedRect(box, r, r);
    }
    p->fillPath(path, brush);
}

} // namespace vexo
