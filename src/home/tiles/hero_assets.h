#pragma once
// The hero's pictures: "earth_frame_00" to "earth_frame_15", "moon",
// "vexo_logo_transparent_clean" and the four satellites, PNG files under
// one asset root (":/assets/hero/" in the program; tests point it at a
// folder of their own). Decoded pictures are kept in a cache shared with
// QML through the "hero" image provider ("image://hero/moon").
#include <QCache>
#include <QFuture>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QQuickImageProvider>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vexo {

struct DecodedImage {
    QImage image;
    QString error; // set when the image could not be read
};

// Reads the asset file at `path` and decodes it at its own size (the first
// frame), off the calling thread.
QFuture<DecodedImage> decodeHeroImage(const QString& path);

class HeroImageCache {
public:
    static HeroImageCache& instance();

    // The folder of the PNG files, ending in "/".
    QString assetRoot() const;
    void setAssetRoot(const QString& root);
    QString pathOf(const QString& name) const;

    // The picture of that name, from the cache or decoded now; null when the
    // file is missing or unreadable. Each call is recorded in requests().
    QImage image(const QString& name);
    // Decodes the named pictures on a worker thread, in order, into the cache.
    void preload(const QStringList& names);
    // Waits for running preloads (tests and tools).
    void waitForPreloads();

    QStringList requests() const;
    void clear(); // empties the cache and the request record

private:
    HeroImageCache() = default;
    QImage cached(const QString& name);
    mutable QMutex m_mutex;
    QString m_root = QStringLiteral(":/assets/hero/");
    QCache<QString, QImage> m_images { 96 * 1024 * 1024 };
    QStringList m_requests;
    QList<QFuture<void>> m_preloads;
};

class HeroImageProvider : public QQuickImageProvider {
public:
    HeroImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

// QML's door to the cache: making the singleton installs the "hero" image
// provider on its engine.
class HeroAssets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // Made through create(), which installs the provider.
    explicit HeroAssets(QObject* parent);
    static HeroAssets* create(QQmlEngine* engine, QJSEngine*);
    // "image://hero/<name>".
    Q_INVOKABLE QString url(const QString& name) const { return QStringLiteral("image://hero/") + name; }
    // "earth_frame_07" for 7.
    Q_INVOKABLE QString earthFrame(int index) const;
};

} // namespace vexo
