/*
 * Decodes the hero's PNG files on pool threads and keeps the results in one process-wide cache,
 * which QML reaches through an image provider. A lookup records the name, tries the cache and
 * decodes on a miss, while preloading fills the same cache from a worker. One mutex guards the
 * root, pictures, request record and preload list. It isn't recursive, so the code releases it
 * before decoding, waiting or calling another method that locks.
 */
#include "home/tiles/hero_assets.h"

#include <QFile>
#include <QImageReader>
#include <QQmlEngine>
#include <QtConcurrent>

namespace vexo {

QFuture<DecodedImage> decodeHeroImage(const QString& path)
{
    // The path is captured by value because the task can outlive the caller's string.
    return QtConcurrent::run([path]() -> DecodedImage {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return { {}, QStringLiteral("%1: %2").arg(path, file.errorString()) };
        QImageReader reader(&file);
        QImage img = reader.read();
        if (img.isNull())
            return { {}, QStringLiteral("%1: %2").arg(path, reader.errorString()) };
        return { img.convertToFormat(QImage::Format_ARGB32_Premultiplied), {} };
    });
}

HeroImageCache& HeroImageCache::instance()
{
    static HeroImageCache cache;
    return cache;
}

QString HeroImageCache::assetRoot() const
{
    QMutexLocker lock(&m_mutex);
    return m_root;
}

void HeroImageCache::setAssetRoot(const QString& root)
{
    // Waits before locking, since a running preload needs the mutex to finish. The pictures are
    // dropped because names are cached without their root.
    waitForPreloads();
    QMutexLocker lock(&m_mutex);
    m_root = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    m_images.clear();
}

QString HeroImageCache::pathOf(const QString& name) const
{
    return assetRoot() + name + QStringLiteral(".png");
}

QImage HeroImageCache::cached(const QString& name)
{
    QMutexLocker lock(&m_mutex);
    if (const QImage* hit = m_images.object(name))
        return *hit;
    return {};
}

QImage HeroImageCache::image(const QString& name)
{
    {
        // This scope ends before cached() takes the same mutex.
        QMutexLocker lock(&m_mutex);
        m_requests.append(name);
    }
    QImage img = cached(name);
    if (!img.isNull())
        return img;
    const DecodedImage d = decodeHeroImage(pathOf(name)).result();
    if (d.image.isNull())
        return {};
    QMutexLocker lock(&m_mutex);
    // The cost is the size in bytes, so a 1024 x 1024 picture counts 4 MiB of the 96 MiB budget.
    // The cache owns the new copy and may delete it at once if it exceeds the budget, so d.image
    // is returned.
    m_images.insert(name, new QImage(d.image), std::max<qsizetype>(1, d.image.sizeInBytes()));
    return d.image;
}

void HeroImageCache::preload(const QStringList& names)
{
    QMutexLocker lock(&m_mutex);
    m_requests.append(names);
    const QString root = m_root;
    m_preloads.append(QtConcurrent::run([this, names, root] {
        for (const QString& name : names) {
            if (!cached(name).isNull())
                continue;
            const DecodedImage d = decodeHeroImage(root + name + QStringLiteral(".png")).result();
            if (d.image.isNull())
                continue;
            QMutexLocker inner(&m_mutex);
            // A preload begun under an earlier root must not fill the cache with that root's
            // pictures.
            if (m_root == root)
                m_images.insert(name, new QImage(d.image), std::max<qsizetype>(1, d.image.sizeInBytes()));
        }
    }));
    // Forget the preloads that have ended.
    m_preloads.removeIf([](const QFuture<void>& f) { return f.isFinished(); });
}

void HeroImageCache::waitForPreloads()
{
    QList<QFuture<void>> running;
    {
        QMutexLocker lock(&m_mutex);
        running = m_preloads;
    }
    for (QFuture<void>& f : running)
        f.waitForFinished();
}

QStringList HeroImageCache::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

void HeroImageCache::clear()
{
    waitForPreloads();
    QMutexLocker lock(&m_mutex);
    m_images.clear();
    m_requests.clear();
    m_preloads.clear();
}

HeroImageProvider::HeroImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage HeroImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    QImage img = HeroImageCache::instance().image(id);
    // Fits within the request: a 200 x 100 picture asked for at 50 x 50 becomes 50 x 25. A zero
    // side means no scaling.
    if (!img.isNull() && requestedSize.isValid() && requestedSize.width() > 0 && requestedSize.height() > 0)
        img = img.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (size)
        *size = img.size();
    return img;
}

HeroAssets* HeroAssets::create(QQmlEngine* engine, QJSEngine*)
{
    // The engine takes ownership of the provider, and one already installed stays.
    if (engine && !engine->imageProvider(QStringLiteral("hero")))
        engine->addImageProvider(QStringLiteral("hero"), new HeroImageProvider);
    return new HeroAssets(nullptr);
}

HeroAssets::HeroAssets(QObject* parent)
    : QObject(parent)
{
}

QString HeroAssets::earthFrame(int index) const
{
    // The second modulo wraps negative indexes too: -1 gives 15 and 17 gives "01".
    return QStringLiteral("earth_frame_%1").arg(((index % 16) + 16) % 16, 2, 10, QLatin1Char('0'));
}

} // namespace vexo
