#pragma once
// What the tests with the real libmpv share: the check that libmpv and
// ffmpeg are there, a test video made by ffmpeg, an engine without an audio
// device (run_task.h runs its tasks to their end).

#include "platform/mpv_loader.h"
#include "player/mpv_engine.h"
#include "run_task.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <memory>

namespace vexo::test {

// Why the test cannot run here (libmpv or ffmpeg missing), or empty.
inline QString mpvTestSkipReason()
{
    const MpvLoadResult loaded = loadMpvLibrary();
    if (!loaded.api)
        return QStringLiteral("libmpv not available: ") + loaded.error;
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        return QStringLiteral("ffmpeg is not installed");
    return QString();
}

// The ffmpeg test pattern as an H.264 video.
struct TestVideo {
    QString size = QStringLiteral("320x180");
    int rate = 25;
    int seconds = 6;
    int keyFrameEvery = 25; // frames
    QStringList outputOptions; // before the output path (container, flags)
};

// Writes the video to path; false with ffmpeg's words in *error.
inline bool makeTestVideo(const QString& path, const TestVideo& video, QString* error, int timeoutMs = 120000)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    QStringList args { "-v", "error", "-y", "-f", "lavfi", "-i",
        QStringLiteral("testsrc=size=%1:rate=%2").arg(video.size).arg(video.rate), "-t",
        QString::number(video.seconds), "-c:v", "libx264", "-preset", "ultrafast", "-g",
        QString::number(video.keyFrameEvery), "-pix_fmt", "yuv420p" };
    args << video.outputOptions << path;
    QProcess p;
    p.start(ffmpeg, args);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QStringLiteral("ffmpeg failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    return true;
}

// The real engine with audio sent nowhere (no audio device here).
inline std::unique_ptr<PlayerEngine> makeSilentEngine()
{
    MpvEngineOptions options;
    options.extraOptions = { { "ao", "null" } };
    QString error;
    auto engine = MpvEngine::create(options, &error);
    if (!engine)
        qWarning("engine: %s", qPrintable(error));
    return engine;
}

} // namespace vexo::test
