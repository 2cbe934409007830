// Time to first frame: the player (PlayerScreen with MpvEngine and the
// MpvVideo item, as the application opens it) against bare libmpv driven
// directly through the MpvApi table with the same creation options and the
// same profile, in the same kind of window (a QQuickWindow with a framebuffer
// item under the OpenGL scene graph), on the same stream.
//
// Both sides go through one wrapped copy of the MpvApi table, so both are
// timed by the same code: the moment "loadfile" is handed to libmpv, and the
// moment the first render of a decoded picture into the item has returned
// (a render whose pending frame is a new picture, not a redraw).
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench_player_first_frame [--rounds N] [--vod] [URL]
//
// Without a URL the stream is made here with ffmpeg (a few seconds of test
// picture and tone as MPEG-TS) and served from a loopback HTTP server on its
// own thread.

#include "core/base/redact.h"
#include "platform/mpv_api.h"
#include "platform/mpv_loader.h"
#include "player/desktop_player_host.h"
#include "player/mpv_engine.h"
#include "player/mpv_names.h"
#include "player/mpv_video_item.h"
#include "player/player_helpers.h"
#include "player/player_profile.h"
#include "player/player_screen.h"
#include "support/fake_http_server.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickFramebufferObject>
#include <QQuickItem>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace vexo;

namespace {

// An odd count lets the median fall on a measured round: with 21 samples the position is 0.5 * 20
// = 10, so nothing is interpolated. The quartiles land on 5 and 15 in the same way.
constexpr int kDefaultRounds = 21;
constexpr int kWarmUpRounds = 1;
// Bounds two waits separately: the bare side's wait for its render context, and each side's wait
// for the first frame. A bare round can therefore use it twice.
constexpr int kFirstFrameTimeoutMs = 20000;
constexpr int kTeardownTimeoutMs = 5000;
// Compared with the ratio of the two medians, so a bare median of 80 ms allows the player up to 96
// ms. It only changes the printed verdict, not the exit code.
constexpr double kTargetRatio = 1.2;
// From the start of the open (the page built, the engine created) to the first
// frame, the player against bare libmpv doing the same steps.
constexpr double kOpenTargetRatio = 1.1;
const QSize kWindowSize(1280, 720);

// The steady clock does not jump with the wall clock, and its readings can be subtracted across
// threads, which matters because the stamps come from the UI thread, the render thread and
// libmpv's own threads.
qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ------------------------------------------------------------ the probe

// Timestamps of the current round, written from the UI thread (loadfile) and
// the render thread (first frame).
struct Probe {
    // In each of these stamps 0 means "has not happened in this round". The compare-exchange
    // writes and the wait in collect() depend on that.
    std::atomic<qint64> initializedNs { 0 }; // mpv_initialize returned
    std::atomic<qint64> renderContextNs { 0 }; // the render context exists
    std::atomic<qint64> loadfileNs { 0 };
    std::atomic<qint64> lastUpdateCallbackNs { 0 };
    std::atomic<qint64> pictureReadyNs { 0 }; // libmpv's call that offered the first picture
    std::atomic<qint64> firstFrameNs { 0 };
    std::atomic<bool> framePending { false };

    // Clears the fields one after another, not as a unit, so it must run while no mpv instance is
    // alive to write them. Both round functions call it just before taking their start time.
    void reset()
    {
        initializedNs = 0;
        renderContextNs = 0;
        loadfileNs = 0;
        lastUpdateCallbackNs = 0;
        pictureReadyNs = 0;
        firstFrameNs = 0;
        framePending = false;
    }
};

Probe g_probe;
const MpvApi* g_realApi = nullptr;
// The table both sides call through. The player's engine is handed its address, so it has static
// storage and is filled once, before the first round.
MpvApi g_probedApi;

// Recognises only the named-argument form of a command, a map whose name entry is the string
// "loadfile". A command sent as an array is not seen, and such a round would never get a load time
// or a first frame.
bool isLoadfile(const mpv_node* args)
{
    if (!args || args->format != MPV_FORMAT_NODE_MAP || !args->u.list)
        return false;
    const mpv_node_list* list = args->u.list;
    for (int i = 0; i < list->num; ++i) {
        if (qstrcmp(list->keys[i], mpvname::kArgName) == 0)
            return list->values[i].format == MPV_FORMAT_STRING
                && qstrcmp(list->values[i].u.string, mpvname::kCmdLoadfile) == 0;
    }
    return false;
}

int probedCommandNodeAsync(mpv_handle* handle, uint64_t id, mpv_node* args)
{
    if (isLoadfile(args)) {
        qint64 unset = 0;
        // Stamped before the call is forwarded, so libmpv's own handling of the command is part of
        // the measured time. Only the first load of a round replaces the 0; a repeated one leaves
        // the original moment in place.
        g_probe.loadfileNs.compare_exchange_strong(unset, nowNs());
    }
    return g_realApi->command_node_async(handle, id, args);
}

uint64_t probedRenderUpdate(mpv_render_context* ctx)
{
    const uint64_t flags = g_realApi->render_context_update(ctx);
    // Looks at frames only between the load and the first drawn picture. Frames from before the
    // load cannot count, and once the first frame is recorded the extra query below is no longer
    // made.
    if ((flags & MPV_RENDER_UPDATE_FRAME) && g_probe.loadfileNs != 0 && g_probe.firstFrameNs == 0) {
        // A new decoded picture, not a redraw of what is already shown.
        mpv_render_frame_info info {};
        // Describes the frame that the next render call would draw, so it has to be asked before
        // that render; afterwards the picture would already be consumed.
        const int rc = g_realApi->render_context_get_info(ctx, { MPV_RENDER_PARAM_NEXT_FRAME_INFO, &info });
        if (rc >= 0 && (info.flags & MPV_RENDER_FRAME_INFO_PRESENT)
            && !(info.flags & MPV_RENDER_FRAME_INFO_REDRAW)) {
            qint64 unset = 0;
            // Prefers the time of libmpv's last update callback to the time of this call, so that
            // waiting for the scene graph counts as drawing. With the callback at 100 ms, this
            // call at 104 and the render done at 107, the split gives 7 ms to drawing, not 3.
            const qint64 offered = g_probe.lastUpdateCallbackNs;
            g_probe.pictureReadyNs.compare_exchange_strong(unset, offered ? offered : nowNs());
            g_probe.framePending = true;
        }
    }
    return flags;
}

int probedRender(mpv_render_context* ctx, mpv_render_param* params)
{
    const int rc = g_realApi->render_context_render(ctx, params);
    // The exchange comes first so that the flag is used up by this render even if it fails. A
    // failed render records nothing, and a later update has to find a new picture before a frame
    // can count.
    if (g_probe.framePending.exchange(false) && rc >= 0) {
        qint64 unset = 0;
        g_probe.firstFrameNs.compare_exchange_strong(unset, nowNs());
    }
    return rc;
}

int probedInitialize(mpv_handle* handle)
{
    const int rc = g_realApi->initialize(handle);
    // Stamped whatever the result. A plain store is enough because a round initialises one
    // instance, and a failed one yields no times.
    g_probe.initializedNs = nowNs();
    return rc;
}

int probedRenderContextCreate(mpv_render_context** res, mpv_handle* handle, mpv_render_param* params)
{
    const int rc = g_realApi->render_context_create(res, handle, params);
    g_probe.renderContextNs = nowNs();
    return rc;
}

// One render context exists at a time: the rounds never overlap.
std::atomic<mpv_render_update_fn> g_updateFn { nullptr };
std::atomic<void*> g_updateCtx { nullptr };

void probedUpdateCallback(void*)
{
    // Runs on whatever thread libmpv calls from, so it touches nothing but atomics. The stamp is
    // taken before forwarding, which keeps the receiver's own work out of libmpv's share.
    g_probe.lastUpdateCallbackNs = nowNs();
    if (mpv_render_update_fn fn = g_updateFn)
        fn(g_updateCtx);
}

void probedSetUpdateCallback(mpv_render_context* ctx, mpv_render_update_fn fn, void* fnCtx)
{
    if (!fn) {
        // Unregisters with libmpv before the saved target is dropped, so a callback that is still
        // arriving finds either a complete target or none.
        g_realApi->render_context_set_update_callback(ctx, nullptr, nullptr);
        g_updateFn = nullptr;
        g_updateCtx = nullptr;
        return;
    }
    // The context is stored before the function because probedUpdateCallback reads them in the
    // opposite order: once it sees the function, the matching context is already there.
    g_updateCtx = fnCtx;
    g_updateFn = fn;
    g_realApi->render_context_set_update_callback(ctx, &probedUpdateCallback, nullptr);
}

// Copies the whole table and then replaces six entries, so every other call goes straight to
// libmpv. It must run before either side uses g_probedApi, and the real table must stay valid for
// as long as the wrappers are called.
void installProbe(const MpvApi* real)
{
    g_realApi = real;
    g_probedApi = *real;
    g_probedApi.command_node_async = &probedCommandNodeAsync;
    g_probedApi.render_context_update = &probedRenderUpdate;
    g_probedApi.render_context_render = &probedRender;
    g_probedApi.render_context_set_update_callback = &probedSetUpdateCallback;
    g_probedApi.initialize = &probedInitialize;
    g_probedApi.render_context_create = &probedRenderContextCreate;
}

// ------------------------------------------------------------ helpers

bool spinUntil(const std::function<bool()>& pred, int timeoutMs)
{
    // The condition is tested before the clock, so one that has become true late still succeeds. A
    // condition that is always false turns the function into a plain wait that keeps events
    // running.
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        // The pause limits how soon the loop notices a change, not the accuracy of the results:
        // the times come from the probe's stamps, not from the moment this loop ends.
        QThread::usleep(500);
    }
    return true;
}

std::unique_ptr<QQuickWindow> showWindow()
{
    auto window = std::make_unique<QQuickWindow>();
    window->resize(kWindowSize);
    bool swapped = false;
    QObject::connect(
        window.get(), &QQuickWindow::frameSwapped, window.get(), [&swapped]() { swapped = true; },
        Qt::DirectConnection);
    window->show();
    // Waits for a swapped frame so that creating the window and its scene graph is over before a
    // round starts its clock. On timeout it only warns, and the round goes on with the window as
    // it is.
    if (!spinUntil([&] { return window->isExposed() && swapped; }, 10000))
        std::fprintf(stderr, "window was not exposed\n");
    // The slot holds a reference to the local flag, so it has to be disconnected before this
    // function returns and later frames are swapped.
    QObject::disconnect(window.get(), &QQuickWindow::frameSwapped, nullptr, nullptr);
    return window;
}

QList<QPair<QByteArray, QByteArray>> creationOptions(const char* vo)
{
    // The player engine's creation options, drawing at once, with the audio
    // output that works without a sound device.
    QList<QPair<QByteArray, QByteArray>> opts = mpvCreationOptions();
    for (auto& [name, value] : opts)
        if (name == mpvname::kVo)
            value = vo;
    // The player gets the same setting through extraOptions in runPlayerRound(). Change both
    // together, or the two sides no longer run with the same audio output.
    opts.append(qMakePair(QByteArray("ao"), QByteArray("null")));
    return opts;
}

// ------------------------------------------------------------ bare libmpv

// The bare side's framebuffer item: one render context on the handle it is
// given, drawing into a framebuffer of the item's size.
class BareMpvItem : public QQuickFramebufferObject {
    Q_OBJECT
public:
    std::shared_ptr<mpv_handle> handle; // read by the renderer while the UI thread waits
    // Set by the render thread and polled by runBareRound(). It is not cleared when the context
    // goes away, so an item serves one round only.
    std::atomic<bool> contextReady { false };

    Renderer* createRenderer() const override;
};

class BareMpvRenderer : public QQuickFramebufferObject::Renderer {
public:
    explicit BareMpvRenderer(const BareMpvItem* item)
        : m_item(const_cast<BareMpvItem*>(item))
    {
    }
    ~BareMpvRenderer() override { release(); }

    void synchronize(QQuickFramebufferObject* qitem) override
    {
        auto* item = static_cast<BareMpvItem*>(qitem);
        // Setting or clearing the item's handle is what drives the context's life. A new handle
        // frees the old context and makes another; a null one only frees. Qt calls this with the
        // OpenGL context current, which both steps need.
        if (item->handle != m_handle) {
            release();
            m_handle = item->handle;
            if (m_handle)
                create(item);
        }
    }

    QOpenGLFramebufferObject* createFramebufferObject(const QSize& size) override
    {
        // Raised to at least 1x1, since an item without a size would otherwise ask for an empty
        // framebuffer: 0x720 becomes 1x720. Qt's item takes ownership of the result.
        return new QOpenGLFramebufferObject(size.expandedTo(QSize(1, 1)));
    }

    void render() override
    {
        QOpenGLFramebufferObject* fbo = framebufferObject();
        // Before the handle arrives and after it is taken away there is nothing to play, so the
        // item is painted black without calling libmpv and without touching the probe.
        if (!m_context || !fbo) {
            QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
            f->glClearColor(0, 0, 0, 1);
            f->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        // The last field is the internal format; 0 tells libmpv that it is not known.
        mpv_opengl_fbo target { int(fbo->handle()), fbo->width(), fbo->height(), 0 };
        int flipY = 0; // drawn the way the player draws it
        mpv_render_param params[] = {
            { MPV_RENDER_PARAM_OPENGL_FBO, &target },
            { MPV_RENDER_PARAM_FLIP_Y, &flipY },
            { MPV_RENDER_PARAM_INVALID, nullptr },
        };
        // The update has to precede the render: its wrapper sees the waiting picture and sets
        // framePending, which the render's wrapper then turns into the first-frame time. Without
        // it the round would run into its timeout.
        g_probedApi.render_context_update(m_context);
        g_probedApi.render_context_render(m_context, params);
        // libmpv leaves its own OpenGL state behind, and the scene graph goes on drawing in the
        // same context, so the state Qt expects is restored after each render.
        QQuickOpenGLUtils::resetOpenGLState();
    }

private:
    static void* getProcAddress(void*, const char* name)
    {
        QOpenGLContext* context = QOpenGLContext::currentContext();
        return context ? reinterpret_cast<void*>(context->getProcAddress(QByteArray(name))) : nullptr;
    }

    static void onUpdate(void* ctx)
    {
        // libmpv may call from any of its threads, while an item's update() belongs to the UI
        // thread. The queued call moves it there and returns at once.
        QMetaObject::invokeMethod(static_cast<QQuickItem*>(ctx), "update", Qt::QueuedConnection);
    }

    void create(BareMpvItem* item)
    {
        mpv_opengl_init_params gl { &BareMpvRenderer::getProcAddress, nullptr };
        char apiType[] = MPV_RENDER_API_TYPE_OPENGL;
        int advanced = 0;
        QList<mpv_render_param> params = {
            { MPV_RENDER_PARAM_API_TYPE, apiType },
            { MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl },
            { MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced },
        };
        // The X11 display lets libmpv set up hardware decoding that needs it. On a platform
        // without X11 the interface is null and the parameter is left out; the terminator must
        // stay last either way.
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            if (x11->display())
                params.append({ MPV_RENDER_PARAM_X11_DISPLAY, x11->display() });
        }
        params.append({ MPV_RENDER_PARAM_INVALID, nullptr });
        // On failure contextReady stays false, so runBareRound() waits out its timeout and the
        // round ends without times.
        if (g_probedApi.render_context_create(&m_context, m_handle.get(), params.data()) < 0) {
            m_context = nullptr;
            std::fprintf(stderr, "bare: render context failed\n");
            return;
        }
        // Registered before contextReady is set, so the stream is loaded only when updates can
        // already reach the item. The item's address is held by libmpv from now on, so release()
        // must run before the item is deleted.
        g_probedApi.render_context_set_update_callback(m_context, &BareMpvRenderer::onUpdate, item);
        item->contextReady = true;
    }

    // libmpv requires the render context to be freed before its instance is terminated, so the
    // handle is dropped last; if it was the final reference, this ends the instance. A second call
    // does nothing, which lets both synchronize() and the destructor use it.
    void release()
    {
        if (m_context) {
            g_probedApi.render_context_set_update_callback(m_context, nullptr, nullptr);
            g_probedApi.render_context_free(m_context);
            m_context = nullptr;
        }
        m_handle.reset();
    }

    BareMpvItem* m_item;
    std::shared_ptr<mpv_handle> m_handle;
    mpv_render_context* m_context = nullptr;
};

QQuickFramebufferObject::Renderer* BareMpvItem::createRenderer() const
{
    // The renderer starts without a handle and picks it up in its first synchronize(), so creating
    // it does no libmpv work.
    return new BareMpvRenderer(this);
}

// Drains the bare instance's event queue on the UI thread, as any embedder
// must.
class BareEvents : public QObject {
    Q_OBJECT
public:
    explicit BareEvents(mpv_handle* handle)
        : m_handle(handle)
    {
        g_probedApi.set_wakeup_callback(m_handle, &BareEvents::onWakeup, this);
    }
    // Keeps only a raw handle, so it must be destroyed while the instance is alive. Removing the
    // callback stops new calls into this object, and Qt discards a drain that is still queued for
    // it.
    ~BareEvents() override { g_probedApi.set_wakeup_callback(m_handle, nullptr, nullptr); }

private:
    static void onWakeup(void* ctx)
    {
        auto* self = static_cast<BareEvents*>(ctx);
        // Merges a burst of wakeups into one queued drain; only the call that turns the flag from
        // false to true posts one.
        if (!self->m_queued.exchange(true))
            QMetaObject::invokeMethod(self, &BareEvents::drain, Qt::QueuedConnection);
    }
    void drain()
    {
        // Cleared before reading, so a wakeup that arrives during the loop queues another drain.
        // Cleared afterwards, that wakeup would be swallowed and its events could sit unread.
        m_queued = false;
        while (true) {
            // A timeout of 0 makes this return at once with MPV_EVENT_NONE when the queue is
            // empty, so the UI thread does not block.
            mpv_event* event = g_probedApi.wait_event(m_handle, 0);
            if (!event || event->event_id == MPV_EVENT_NONE)
                break;
        }
    }

    mpv_handle* m_handle;
    std::atomic<bool> m_queued { false };
};

// The same named-argument "loadfile" with the same header fields as the player.
int bareLoadfile(mpv_handle* handle, const QString& url)
{
    // The headers become one comma-separated value, in the form "A: 1,B: 2".
    QStringList fields;
    for (const auto& [name, value] : streamHttpHeaders())
        fields.append(name + QStringLiteral(": ") + value);
    QByteArray headerText = fields.join(QLatin1Char(',')).toUtf8();
    // The nodes below only point into these byte arrays and local arrays, so all of them have to
    // live until the command call has returned.
    QByteArray urlBytes = url.toUtf8();

    char* optKeys[] = { const_cast<char*>(mpvname::kHttpHeaderFields) };
    mpv_node optValues[1];
    optValues[0].format = MPV_FORMAT_STRING;
    optValues[0].u.string = headerText.data();
    mpv_node_list optList { 1, optValues, optKeys };

    char* keys[] = { const_cast<char*>(mpvname::kArgName), const_cast<char*>(mpvname::kArgUrl),
        const_cast<char*>(mpvname::kArgFlags), const_cast<char*>(mpvname::kArgOptions) };
    mpv_node values[4];
    values[0].format = MPV_FORMAT_STRING;
    values[0].u.string = const_cast<char*>(mpvname::kCmdLoadfile);
    values[1].format = MPV_FORMAT_STRING;
    values[1].u.string = urlBytes.data();
    values[2].format = MPV_FORMAT_STRING;
    values[2].u.string = const_cast<char*>(mpvname::kFlagReplace);
    // The fourth argument is itself a map. It carries options for this one file, so the header
    // fields are not set on the instance as a whole.
    values[3].format = MPV_FORMAT_NODE_MAP;
    values[3].u.list = &optList;
    mpv_node_list list { 4, values, keys };
    mpv_node root;
    root.format = MPV_FORMAT_NODE_MAP;
    root.u.list = &list;
    // A result of 0 or more says only that the command was queued. A stream that cannot be opened
    // shows up later, as a round without a first frame.
    return g_probedApi.command_node_async(handle, 1, &root);
}

// ------------------------------------------------------------ rounds

struct RoundTimes {
    double openToLoadfileMs = 0; // from the start of the open to "loadfile"
    double openToInitializedMs = 0;
    double openToRenderContextMs = 0;
    double loadfileToFrameMs = 0;
    double openToFrameMs = 0;
    // The first-frame time split at the render call that found the picture:
    // libmpv's part (open, demux, decode) and the item's (until drawn).
    double loadfileToPictureMs = 0;
    double pictureToFrameMs = 0;
};

std::optional<RoundTimes> collect(qint64 startNs)
{
    // A first frame implies the other stamps: probedRenderUpdate() needs a load time and stores
    // the picture time before it marks a frame as pending. The values below are therefore set once
    // this wait succeeds.
    if (!spinUntil([] { return g_probe.firstFrameNs != 0; }, kFirstFrameTimeoutMs))
        return std::nullopt;
    const qint64 load = g_probe.loadfileNs;
    const qint64 frame = g_probe.firstFrameNs;
    // With the start at 0, the load at 30 ms, the picture at 110 and the frame at 118, this gives
    // 30 to the load, 88 from load to frame (80 + 8) and 118 overall.
    RoundTimes t;
    t.openToLoadfileMs = double(load - startNs) / 1e6;
    t.openToInitializedMs = double(g_probe.initializedNs - startNs) / 1e6;
    t.openToRenderContextMs = double(g_probe.renderContextNs - startNs) / 1e6;
    t.loadfileToFrameMs = double(frame - load) / 1e6;
    t.openToFrameMs = double(frame - startNs) / 1e6;
    const qint64 picture = g_probe.pictureReadyNs;
    t.loadfileToPictureMs = double(picture - load) / 1e6;
    t.pictureToFrameMs = double(frame - picture) / 1e6;
    return t;
}

std::optional<RoundTimes> runBareRound(const QString& url, bool live)
{
    auto window = showWindow();
    auto* item = new BareMpvItem;
    item->setParentItem(window->contentItem());
    item->setSize(window->contentItem()->size());
    // Done before the clock starts, so creating the item's renderer does not count against the
    // bare side.
    spinUntil([] { return false; }, 50); // let the item reach the scene graph

    g_probe.reset();
    const qint64 start = nowNs();
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* raw = g_probedApi.create();
    if (!raw) {
        std::fprintf(stderr, "bare: mpv_create failed\n");
        return std::nullopt;
    }
    // These have to be set before initialize(), since some options are read only at start-up. The
    // profile follows as properties on the running instance.
    for (const auto& [name, value] : creationOptions("libmpv"))
        g_probedApi.set_option_string(raw, name.constData(), value.constData());
    if (g_probedApi.initialize(raw) < 0) {
        std::fprintf(stderr, "bare: mpv_initialize failed\n");
        g_probedApi.terminate_destroy(raw);
        return std::nullopt;
    }
    const PlayerProfileSets sets = playerProfileSets(live);
    // Applied in this order, so a name found in two sets keeps the value from the later one. A
    // refused property is reported but does not end the round.
    for (const PropertyList* set : { &sets.fastStart, &sets.stream, &sets.picture }) {
        for (const auto& [name, value] : *set) {
            const int rc
                = g_probedApi.set_property_string(raw, name.toUtf8().constData(), value.toUtf8().constData());
            if (rc < 0)
                std::fprintf(stderr, "bare: %s refused\n", qPrintable(name));
        }
    }
    // From this point the instance is terminated by whoever drops the last reference; the failure
    // path above had to do it by hand. The item and its renderer hold further references.
    std::shared_ptr<mpv_handle> handle(raw, [](mpv_handle* h) { g_probedApi.terminate_destroy(h); });
    std::weak_ptr<mpv_handle> watch = handle;
    auto events = std::make_unique<BareEvents>(raw);
    // Setting the handle does nothing by itself; the update makes the scene graph call
    // synchronize(), which creates the render context.
    item->handle = handle;
    item->update();

    std::optional<RoundTimes> times;
    // Loading waits for the context because the libmpv video output needs one when it opens.
    if (spinUntil([item] { return item->contextReady.load(); }, kFirstFrameTimeoutMs)) {
        if (bareLoadfile(raw, url) >= 0)
            times = collect(start);
    }

    // The render context goes first (render thread), then the instance.
    events.reset();
    // Dropping these two references leaves the renderer's. The update then brings it the null
    // handle, and it frees the context and ends the instance on the render thread.
    handle.reset();
    item->handle.reset();
    item->update();
    // The weak reference expires when the instance's last owner lets go. Waiting for that keeps
    // rounds apart, since the probe and the saved callback are shared by all of them.
    if (!spinUntil([&] { return watch.expired(); }, kTeardownTimeoutMs))
        std::fprintf(stderr, "bare: instance outlived the round\n");
    // setParentItem() sets only the visual parent and gives no ownership, so the item is deleted
    // by hand, while its window still exists.
    delete item;
    window.reset();
    return times;
}

std::optional<RoundTimes> runPlayerRound(QQmlEngine& qml, const QString& url, bool live)
{
    auto window = showWindow();
    DesktopPlayerHost host;
    host.videoModeSink = [](bool) {};
    host.subtitleStyleSource = [] { return PlayerSubtitleStyle {}; };

    ContentItem item;
    item.id = QStringLiteral("1");
    item.name = QStringLiteral("Benchmark stream");
    // The live flag reaches the player through the item's type, while the bare side passes it to
    // playerProfileSets(). The two must agree for the comparison to hold.
    item.type = live ? QStringLiteral("live") : QStringLiteral("movie");
    item.streamUrl = url;
    auto items = std::make_shared<const ItemVector>(ItemVector { item });

    PlayerScreenDeps deps;
    deps.host = &host;
    // Passes the wrapped table to the engine, which is what makes the player's calls visible to
    // the probe. If creation fails, the reason is printed and a null engine is returned.
    deps.createEngine = [] {
        MpvEngineOptions options;
        options.extraOptions = { { "ao", "null" } };
        QString error;
        auto engine = MpvEngine::create(options, &error, &g_probedApi);
        if (!engine)
            std::fprintf(stderr, "player: %s\n", qPrintable(error));
        return std::unique_ptr<PlayerEngine>(std::move(engine));
    };

    g_probe.reset();
    // The window is already on screen, so the time covers building the page and creating the
    // engine, but not opening a window.
    const qint64 start = nowNs();
    QString error;
    QQuickItem* view = PlayerScreen(items, 0).build(qml, window->contentItem(), std::move(deps), &error);
    if (!view) {
        std::fprintf(stderr, "player: %s\n", qPrintable(error));
        return std::nullopt;
    }
    std::optional<RoundTimes> times = collect(start);
    if (!times) {
        if (PlayerScreenState* state = PlayerScreen::stateOf(view))
            std::fprintf(stderr, "player: no frame (error \"%s\")\n",
                qPrintable(redactStreamUrl(state->errorMessage())));
    }

    delete view;
    // Deleting the view need not end the instance at once. The next round resets the shared probe,
    // so it waits until no handle is left.
    if (!spinUntil([] { return MpvHandle::liveCount() == 0; }, kTeardownTimeoutMs))
        std::fprintf(stderr, "player: instance outlived the round\n");
    window.reset();
    return times;
}

// The q-quantile (0..1) with linear interpolation.
double quantile(std::vector<double> v, double q)
{
    // An empty set gives 0, and it also keeps v.size() - 1 from wrapping around.
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // For 10, 20, 30, 40 and q = 0.25 the position is 0.75, so the result lies three quarters of
    // the way from 10 to 20: 17.5. The upper index is capped for q = 1, where the position is the
    // last element.
    const double pos = q * double(v.size() - 1);
    const std::size_t lo = std::size_t(pos);
    const std::size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (pos - double(lo));
}

double median(const std::vector<double>& v)
{
    return quantile(v, 0.5);
}

// ------------------------------------------------------------ the stream

// The loopback server on its own thread, so that serving never waits for the
// UI thread of the side being measured.
class StreamServer {
public:
    ~StreamServer() { stop(); }

    bool start(const QByteArray& body, const QByteArray& target)
    {
        // The blocking call below is answered by this thread's event loop, so the thread is
        // started and the context object moved to it first. Call this from another thread than the
        // server's, or it would wait for itself.
        m_thread.start();
        m_context.moveToThread(&m_thread);
        bool ok = false;
        QMetaObject::invokeMethod(
            &m_context,
            [&]() {
                // Created inside the call so that the server and its sockets belong to the server
                // thread; stop() deletes it there for the same reason.
                m_server = new test::FakeHttpServer;
                ok = m_server->listen();
                test::FakeResponse stream;
                stream.headers = { { "Content-Type", "video/mp2t" } };
                stream.body = body;
                stream.honourRange = true;
                m_server->route(target, stream);
                // Written on the server thread but read only after the blocking call has returned,
                // so url() needs no lock.
                m_url = m_server->urlString(target);
            },
            Qt::BlockingQueuedConnection);
        return ok;
    }

    void stop()
    {
        // Makes a second stop, or one without a start, do nothing. The destructor relies on it.
        if (!m_thread.isRunning())
            return;
        QMetaObject::invokeMethod(
            &m_context,
            [this]() {
                delete m_server;
                m_server = nullptr;
            },
            Qt::BlockingQueuedConnection);
        // The server is gone before the event loop is told to quit, because the blocking deletion
        // above needs that loop. The wait ensures the thread has ended before its QThread is
        // destroyed.
        m_thread.quit();
        m_thread.wait();
    }

    QString url() const { return m_url; }

private:
    QThread m_thread;
    QObject m_context;
    test::FakeHttpServer* m_server = nullptr;
    QString m_url;
};

std::optional<QByteArray> makeStream(const QTemporaryDir& dir)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        std::fprintf(stderr, "ffmpeg is not installed; give a stream URL instead\n");
        return std::nullopt;
    }
    const QString path = dir.filePath(QStringLiteral("bench.ts"));
    QProcess p;
    // Six seconds at 25 frames per second are 150 frames, with a keyframe at least every 25, that
    // is once a second. The ultrafast preset keeps the preparation short.
    p.start(ffmpeg,
        { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=1280x720:rate=25", "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=48000", "-t", "6", "-c:v", "libx264", "-preset", "ultrafast",
            "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac", "-f", "mpegts", path });
    // False both when ffmpeg cannot be started and when it takes longer than two minutes.
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", p.readAllStandardError().constData());
        return std::nullopt;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The whole stream is held in memory and served from there, so no disk reads fall into the
    // measured time.
    return f.readAll();
}

void usage()
{
    std::fprintf(stderr,
        "usage: bench_player_first_frame [--rounds N] [--vod] [URL]\n"
        "  Time from \"loadfile\" to the first rendered frame, the player against bare\n"
        "  libmpv with the same profile. Without URL a generated MPEG-TS is served on\n"
        "  loopback. --vod uses the on-demand profile (default: live). Run under an X\n"
        "  server (xvfb-run).\n");
}

} // namespace

int main(int argc, char** argv)
{
    // Qt Quick fixes its graphics API when the first window is made, so the choice comes before
    // anything else.
    usePlayerGraphicsApi();
    QGuiApplication app(argc, argv);
    // libmpv refuses to start under a numeric locale other than "C".
    std::setlocale(LC_NUMERIC, "C");

    int rounds = kDefaultRounds;
    bool live = true;
    QString url;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--rounds") && i + 1 < args.size()) {
            // Text that is not a number converts to 0 and is raised to one round, as are negative
            // counts. "--rounds" as the last argument has no value and ends in the usage text with
            // exit code 2.
            rounds = std::max(1, args[++i].toInt());
        } else if (a == QLatin1String("--vod")) {
            live = false;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            usage();
            return 0;
        } else if (!a.startsWith(QLatin1String("--")) && url.isEmpty()) {
            url = a;
        } else {
            usage();
            return 2;
        }
    }

    const MpvLoadResult loaded = loadMpvLibrary();
    if (!loaded.api) {
        std::fprintf(stderr, "libmpv not available: %s\n", qPrintable(loaded.error));
        return 1;
    }
    installProbe(loaded.api);

    QTemporaryDir dir;
    StreamServer server;
    if (url.isEmpty()) {
        const std::optional<QByteArray> stream = makeStream(dir);
        if (!stream)
            return 1;
        if (!server.start(*stream, "/live/bench/1.ts")) {
            std::fprintf(stderr, "loopback server did not start\n");
            return 1;
        }
        url = server.url();
        std::printf("stream: generated 1280x720 25 fps H.264/AAC MPEG-TS, %lld bytes, %s\n",
            static_cast<long long>(stream->size()), qPrintable(url));
    } else {
        std::printf("stream: %s\n", qPrintable(redactStreamUrl(url)));
    }
    std::printf("profile: %s; %d warm-up round(s) each, then %d measured rounds each, alternating\n",
        live ? "live" : "on demand", kWarmUpRounds, rounds);
    std::fflush(stdout);

    // One engine serves all player rounds, so QML loaded in the warm-up round can be reused later.
    // The measured rounds show a repeated open, not the first one after start-up.
    QQmlEngine qml;
    qml.addImportPath(QStringLiteral("qrc:/qt/qml"));

    std::vector<double> playerLoad, bareLoad, playerOpen, bareOpen, playerSetup, bareSetup;
    std::vector<double> playerPicture, barePicture, playerDraw, bareDraw;
    std::vector<double> playerInit, bareInit, playerContext, bareContext;
    int failures = 0;
    for (int i = 0; i < kWarmUpRounds + rounds; ++i) {
        const bool measured = i >= kWarmUpRounds;
        // Alternate which side goes first, so neither always runs warm.
        std::optional<RoundTimes> p;
        std::optional<RoundTimes> b;
        // With the defaults, round 0 is the warm-up, and of the 21 measured ones 11 start with the
        // bare side and 10 with the player.
        if (i % 2 == 0) {
            p = runPlayerRound(qml, url, live);
            b = runBareRound(url, live);
        } else {
            b = runBareRound(url, live);
            p = runPlayerRound(qml, url, live);
        }
        // If either side has no frame, the round is dropped for both, so the two sets of samples
        // always cover the same rounds. Warm-up failures count too, and the third failure ends the
        // run.
        if (!p || !b) {
            ++failures;
            std::printf(
                "round %d: %s%s\n", i + 1, p ? "" : "player had no frame ", b ? "" : "bare had no frame");
            std::fflush(stdout);
            if (failures > 2)
                return 1;
            continue;
        }
        std::printf(
            "%s %2d: loadfile->first frame  player %6.1f (%6.1f + %5.1f) ms  bare %6.1f (%6.1f + %5.1f) ms"
            "   open->first frame  player %6.1f ms  bare %6.1f ms\n",
            measured ? "round  " : "warm-up", measured ? i - kWarmUpRounds + 1 : i + 1, p->loadfileToFrameMs,
            p->loadfileToPictureMs, p->pictureToFrameMs, b->loadfileToFrameMs, b->loadfileToPictureMs,
            b->pictureToFrameMs, p->openToFrameMs, b->openToFrameMs);
        std::fflush(stdout);
        if (!measured)
            continue;
        playerLoad.push_back(p->loadfileToFrameMs);
        bareLoad.push_back(b->loadfileToFrameMs);
        playerOpen.push_back(p->openToFrameMs);
        bareOpen.push_back(b->openToFrameMs);
        playerSetup.push_back(p->openToLoadfileMs);
        bareSetup.push_back(b->openToLoadfileMs);
        playerInit.push_back(p->openToInitializedMs);
        bareInit.push_back(b->openToInitializedMs);
        playerContext.push_back(p->openToRenderContextMs);
        bareContext.push_back(b->openToRenderContextMs);
        playerPicture.push_back(p->loadfileToPictureMs);
        barePicture.push_back(b->loadfileToPictureMs);
        playerDraw.push_back(p->pictureToFrameMs);
        bareDraw.push_back(b->pictureToFrameMs);
    }
    // Reached without samples when every measured round failed but there were too few of them to
    // hit the limit above, as with "--rounds 1".
    if (playerLoad.empty())
        return 1;

    const double pl = median(playerLoad), bl = median(bareLoad);
    const double po = median(playerOpen), bo = median(bareOpen);
    // The ratio of the medians, not the median of each round's ratio: 88 ms against 80 ms gives
    // 1.10.
    const double ratio = bl > 0 ? pl / bl : 0;
    std::printf("\nmedian of %zu rounds\n", playerLoad.size());
    std::printf(
        "  loadfile -> first frame: player %.1f ms, bare libmpv %.1f ms, ratio %.2f (target <= %.2f: %s)\n",
        pl, bl, ratio, kTargetRatio, ratio <= kTargetRatio ? "met" : "NOT met");
    std::printf("    quartiles: player %.1f-%.1f ms, bare %.1f-%.1f ms\n", quantile(playerLoad, 0.25),
        quantile(playerLoad, 0.75), quantile(bareLoad, 0.25), quantile(bareLoad, 0.75));
    // Each part has its own median, so the two parts need not add up exactly to the median of the
    // whole.
    std::printf("    of which libmpv until the picture is offered: player %.1f ms, bare %.1f ms;"
                " offered -> drawn: player %.1f ms, bare %.1f ms\n",
        median(playerPicture), median(barePicture), median(playerDraw), median(bareDraw));
    std::printf("  open -> loadfile:        player %.1f ms, bare libmpv %.1f ms\n", median(playerSetup),
        median(bareSetup));
    std::printf(
        "    instance initialised at: player %.1f ms, bare %.1f ms; render context at: player %.1f ms,"
        " bare %.1f ms\n",
        median(playerInit), median(bareInit), median(playerContext), median(bareContext));
    const double openRatio = bo > 0 ? po / bo : 0;
    std::printf(
        "  open -> first frame:     player %.1f ms, bare libmpv %.1f ms, ratio %.2f (target <= %.2f: %s)\n",
        po, bo, openRatio, kOpenTargetRatio, openRatio <= kOpenTargetRatio ? "met" : "NOT met");
    std::printf("    quartiles: player %.1f-%.1f ms, bare %.1f-%.1f ms\n", quantile(playerOpen, 0.25),
        quantile(playerOpen, 0.75), quantile(bareOpen, 0.25), quantile(bareOpen, 0.75));
    // The run counts as successful even when a target is missed; a script has to read the printed
    // verdict.
    return 0;
}

#include "bench_player_first_frame.moc"
