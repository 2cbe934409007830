#pragma once
// Plain values that pass between the engine layer and the player screen.

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <optional>

namespace vexo {

// The answer of the engine to one asynchronous request.
struct EngineReply {
    int error = 0; // 0 on success, else the engine's (negative) error code
    QString errorText; // the engine's description of the error
    QString value; // property reads: the value as text
    bool unavailable = false; // the property exists but has no value now

    bool ok() const { return error == 0; }
};

// One track of the engine's track list. The pseudo-tracks "auto" and "no"
// carry only their id.
struct EngineTrack {
    QString id;
    QString type; // "video", "audio" or "sub"
    QString title;
    QString language;
    int width = 0;
    int height = 0;
    qint64 bitrate = 0;
    bool selected = false;
    bool external = false; // added from a file or text, not part of the media
};

struct EngineTracks {
    QList<EngineTrack> video;
    QList<EngineTrack> audio;
    QList<EngineTrack> subtitle;
};

struct VideoParams {
    std::optional<QString> pixelFormat;
    std::optional<int> width;
    std::optional<int> height;
};

using HttpHeaderList = QList<QPair<QString, QString>>;

} // namespace vexo

Q_DECLARE_METATYPE(vexo::EngineTracks)
Q_DECLARE_METATYPE(vexo::VideoParams)
