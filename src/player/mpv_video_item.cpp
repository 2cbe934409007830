#include "player/mpv_video_item.h"

#include "core/base/log.h"
#include "platform/mpv_api.h"
#include "player/mpv_engine.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGui/qguiapplication_platform.h>

namespace vexo {

void usePlayerGraphicsApi()
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

// Lives on the UI thread; receives libmpv's "new frame" callbacks (any
// thread) and the renderer's frame counts as queued calls.
class MpvUpdateRelay : public QObject {
    Q_OBJECT
public:
    explicit MpvUpdateRelay(MpvVideoItem* item)
        : m_item(item)
    {
    }
    Q_INVOKABLE void requestUpdate()
    {
        if (m_item)
            m_item->update();
    }
    Q_INVOKABLE void frameRendered()
    {
        if (m_item)
            m_item->addRenderedFrame();
    }

private:
    QPointer<MpvVideoItem> m_item;
};

class MpvVideoRenderer : public QQuickFramebufferObject::Renderer {
public:
    explicit MpvVideoRenderer(MpvVideoItem* item)
        : m_relay(new MpvUpdateRelay(item))
    {
        // Created on the render thread; its calls run on the item's thread.
        m_relay->moveToThread(item->thread());
    }

    ~MpvVideoRenderer() override
    {
        releaseContext();
        m_relay->deleteLater();
    }

    void synchronize(QQuickFramebufferObject* qitem) override
    {
        auto* item = static_cast<MpvVideoItem*>(qitem);
        std::shared_ptr<MpvHandle> handle = item->m_engine ? item->m_engine->renderHandle() : nullptr;
        if (handle != m_handle) {
            releaseContext();
            m_handle = std::move(handle);
            if (m_handle)
                createContext(item->m_engine);
        }
        const QSize size = item->m_videoSize;
        if (size.isValid() && !size.isEmpty() && size != m_videoSize) {
            m_videoSize = size;
            invalidateFramebufferObject();
        }
    }

    QOpenGLFramebufferObject* createFramebufferObject(const QSize& itemSize) override
    {
        // The picture keeps the video's own size; the scene graph scales it.
        const QSize size = m_videoSize.isValid() && !m_videoSize.isEmpty() ? m_videoSize : itemSize;
        return new QOpenGLFramebufferObject(size.expandedTo(QSize(1, 1)));
    }

    void render() override
    {
        QOpenGLFramebufferObject* fbo = framebufferObject();
        if (!m_context || !fbo) {
            QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
            f->glClearColor(0, 0, 0, 1);
            f->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        const MpvApi* api = m_handle->api();
        mpv_opengl_fbo target { int(fbo->handle()), fbo->width(), fbo->height(), 0 };
        // The scene graph shows the framebuffer's texture the OpenGL way up
        // (first row at the bottom) as the item is not mirrored; libmpv
        // draws that way up unless asked to flip, which is only for a
        // window's own framebuffer.
        int flipY = 0;
        mpv_render_param params[] = {
            { MPV_RENDER_PARAM_OPENGL_FBO, &target },
            { MPV_RENDER_PARAM_FLIP_Y, &flipY },
            { MPV_RENDER_PARAM_INVALID, nullptr },
        };
        const uint64_t flags = api->render_context_update(m_context);
        api->render_context_render(m_context, params);
        QQuickOpenGLUtils::resetOpenGLState();
        if (flags & MPV_RENDER_UPDATE_FRAME)
            QMetaObject::invokeMethod(m_relay, "frameRendered", Qt::QueuedConnection);
    }

private:
    static void* getProcAddress(void*, const char* name)
    {
        QOpenGLContext* context = QOpenGLContext::currentContext();
        return context ? reinterpret_cast<void*>(context->getProcAddress(QByteArray(name))) : nullptr;
    }

    static void onUpdate(void* ctx)
    {
        // Any libmpv thread: only queue a repaint.
        QMetaObject::invokeMethod(static_cast<QObject*>(ctx), "requestUpdate", Qt::QueuedConnection);
    }

    void createContext(MpvEngine* engine)
    {
        const MpvApi* api = m_handle->api();
        mpv_opengl_init_params gl { &MpvVideoRenderer::getProcAddress, nullptr };
        char apiType[] = MPV_RENDER_API_TYPE_OPENGL;
        int advanced = 0;
        QList<mpv_render_param> params = {
            { MPV_RENDER_PARAM_API_TYPE, apiType },
            { MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl },
            { MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced },
        };
        // Hardware decoding interop on X11 needs the display connection.
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            if (x11->display())
                params.append({ MPV_RENDER_PARAM_X11_DISPLAY, x11->display() });
        }
        params.append({ MPV_RENDER_PARAM_INVALID, nullptr });
        const int rc = api->render_context_create(&m_context, m_handle->get(), params.data());
        if (rc < 0) {
            m_context = nullptr;
            debugLog(QStringLiteral("[PLAYER] Render context failed: ")
                + QString::fromUtf8(api->error_string(rc)));
            return;
        }
        api->render_context_set_update_callback(m_context, &MpvVideoRenderer::onUpdate, m_relay);
        QMetaObject::invokeMethod(engine, &MpvEngine::onRenderContextCreated, Qt::QueuedConnection);
    }

    void releaseContext()
    {
        if (m_context) {
            const MpvApi* api = m_handle->api();
            api->render_context_set_update_callback(m_context, nullptr, nullptr);
            api->render_context_free(m_context);
            m_context = nullptr;
        }
        // The instance may end here when the engine was disposed already.
        m_handle.reset();
    }

    MpvUpdateRelay* m_relay;
    std::shared_ptr<MpvHandle> m_handle;
    mpv_render_context* m_context = nullptr;
    QSize m_videoSize;
};

MpvVideoItem::MpvVideoItem(QQuickItem* parent)
    : QQuickFramebufferObject(parent)
{
    // The framebuffer follows the video's size, not the item's.
    setTextureFollowsItemSize(false);
    // The renderer draws the OpenGL way up (see render()).
    setMirrorVertically(false);
}

MpvVideoItem::~MpvVideoItem() = default;

QQuickFramebufferObject::Renderer* MpvVideoItem::createRenderer() const
{
    return new MpvVideoRenderer(const_cast<MpvVideoItem*>(this));
}

QObject* MpvVideoItem::engine() const
{
    return m_engine;
}

void MpvVideoItem::setEngine(QObject* engine)
{
    auto* mpv = qobject_cast<MpvEngine*>(engine);
    if (mpv == m_engine)
        return;
    if (m_engine)
        disconnect(m_engine, nullptr, this, nullptr);
    m_engine = mpv;
    if (m_engine) {
        // A disposed engine is released on the next synchronisation.
        connect(m_engine, &MpvEngine::disposed, this, &QQuickItem::update);
        connect(m_engine, &QObject::destroyed, this, &QQuickItem::update);
    }
    emit engineChanged();
    update();
}

void MpvVideoItem::setVideoSize(const QSize& size)
{
    if (size == m_videoSize)
        return;
    m_videoSize = size;
    emit videoSizeChanged();
    update();
}

void MpvVideoItem::addRenderedFrame()
{
    ++m_framesRendered;
    emit framesRenderedChanged();
}

} // namespace vexo

#include "mpv_video_item.moc"
