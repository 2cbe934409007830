#pragma once
// The picture of the engine inside Qt Quick: a framebuffer item whose
// renderer draws libmpv's frames through the render API (OpenGL) into a
// framebuffer of the video's own size, which the scene graph then scales to
// the item. The render context is created on the first frame after an engine
// is set and freed on the render thread before the engine's instance ends.

#include <QPointer>
#include <QQuickFramebufferObject>
#include <QSize>
#include <QtQml/qqmlregistration.h>

namespace vexo {

class MpvEngine;

// The render API needs the OpenGL scene graph (Qt may default to another
// graphics API); call before the first window exists.
void usePlayerGraphicsApi();

class MpvVideoItem : public QQuickFramebufferObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(MpvVideo)
    Q_PROPERTY(QObject* engine READ engine WRITE setEngine NOTIFY engineChanged)
    Q_PROPERTY(QSize videoSize READ videoSize WRITE setVideoSize NOTIFY videoSizeChanged)
    Q_PROPERTY(int framesRendered READ framesRendered NOTIFY framesRenderedChanged)
public:
    explicit MpvVideoItem(QQuickItem* parent = nullptr);
    ~MpvVideoItem() override;

    Renderer* createRenderer() const override;

    QObject* engine() const;
    void setEngine(QObject* engine);
    QSize videoSize() const { return m_videoSize; }
    void setVideoSize(const QSize& size);
    int framesRendered() const { return m_framesRendered; }

    // Used by the renderer's relay on the UI thread.
    void addRenderedFrame();

signals:
    void engineChanged();
    void videoSizeChanged();
    void framesRenderedChanged();

private:
    friend class MpvVideoRenderer;
    QPointer<MpvEngine> m_engine;
    QSize m_videoSize;
    int m_framesRendered = 0;
};

} // namespace vexo
