#pragma once
// An engine for tests of the player screen: records every property write,
// read and command in order, answers on the next event-loop turn, can refuse
// named properties, and emits the engine's events on demand.

#include "player/pending_reply.h"
#include "player/player_engine.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <algorithm>

namespace vexo::test {

class FakeEngine : public PlayerEngine {
    Q_OBJECT
public:
    struct Write {
        QString name;
        QString value;
    };

    QList<Write> writes; // property writes in order (with and without reply)
    QStringList reads; // property names read, in order
    QStringList commands; // "loadfile <url>", "stop", "seek <s>", "cycle pause", "vid <id>"
    QList<HttpHeaderList> loadHeaders;
    QSet<QString> refused; // property names whose writes fail
    QHash<QString, QString> values; // answers of reads; missing means unavailable
    QSet<QString> failingReads; // property names whose reads fail
    bool videoOutputAttached = false;
    bool readyOnAttach = true;
    bool disposedCalled = false;
    int loadFileError = 0;
    // While set, reads wait until releaseReads() (or the engine's end).
    bool holdReads = false;

    QCoro::Task<EngineReply> writeProperty(const QString& name, const QString& value) override
    {
        writes.append({ name, value });
        EngineReply r;
        if (refused.contains(name)) {
            r.error = -8;
            r.errorText = QStringLiteral("property not found");
        }
        return later(r);
    }
    void writePropertyNoReply(const QString& name, const QString& value) override
    {
        writes.append({ name, value });
        if (name == QLatin1String("sid")) {
            selectedSubtitle = value;
            emitSubtitleTracks();
        }
    }
    QCoro::Task<EngineReply> readProperty(const QString& name) override
    {
        reads.append(name);
        EngineReply r;
        if (failingReads.contains(name)) {
            r.error = -10;
            r.errorText = QStringLiteral("error accessing property");
        } else if (values.contains(name)) {
            r.value = values.value(name);
        } else {
            r.unavailable = true;
        }
        if (holdReads) {
            auto pending = std::make_shared<PendingReply>();
            m_heldReads.append({ pending, r });
            return awaitReply(pending);
        }
        return later(r);
    }
    int heldReadCount() const { return int(m_heldReads.size()); }
    // Answers the held reads with the values they had when they were made.
    void releaseReads()
    {
        for (const auto& [pending, reply] : std::exchange(m_heldReads, {}))
            pending->resolve(reply);
    }
    QCoro::Task<EngineReply> loadFile(const QString& url, const HttpHeaderList& headers) override
    {
        commands.append(QStringLiteral("loadfile ") + url);
        // Text tracks go with the media they were added to.
        textTracks.clear();
        selectedSubtitle = QStringLiteral("no");
        loadHeaders.append(headers);
        EngineReply r;
        r.error = loadFileError;
        if (r.error)
            r.errorText = QStringLiteral("loading failed");
        return later(r);
    }
    QCoro::Task<EngineReply> stop() override
    {
        commands.append(QStringLiteral("stop"));
        return later({});
    }
    QCoro::Task<EngineReply> seek(double seconds) override
    {
        commands.append(QStringLiteral("seek ") + QString::number(seconds, 'f', 3));
        return later({});
    }
    QCoro::Task<EngineReply> togglePause() override
    {
        commands.append(QStringLiteral("cycle pause"));
        return later({});
    }
    void selectVideoTrack(const QString& id) override { commands.append(QStringLiteral("vid ") + id); }

    // Commands given as argument arrays, each as it was sent.
    QList<QStringList> commandArgs;
    // Subtitle text tracks added with "sub-add" (id -> arguments), in order.
    QList<std::pair<QString, QStringList>> textTracks;
    int nextTrackId = 1;
    bool refuseSubAdd = false;
    QCoro::Task<EngineReply> runCommand(QStringList args) override
    {
        commandArgs.append(args);
        commands.append(args.value(0));
        EngineReply r;
        if (args.value(0) == QLatin1String("sub-add")) {
            if (refuseSubAdd) {
                r.error = -12;
                r.errorText = QStringLiteral("unsupported");
                return later(r);
            }
            r.value = QString::number(nextTrackId++);
            textTracks.append({ r.value, args });
            selectedSubtitle = r.value;
            emitSubtitleTracks();
        } else if (args.value(0) == QLatin1String("sub-remove")) {
            textTracks.erase(std::remove_if(textTracks.begin(), textTracks.end(),
                                 [&](const auto& t) { return t.first == args.value(1); }),
                textTracks.end());
            emitSubtitleTracks();
        }
        return later(r);
    }
    // The selected subtitle track ("no" for none), as the track list reports it.
    QString selectedSubtitle = QStringLiteral("no");
    // The last retimed text given to the engine.
    QString lastSubtitleText() const
    {
        return textTracks.isEmpty() ? QString() : textTracks.last().second.value(1).mid(9);
    }
    void emitSubtitleTracks()
    {
        EngineTracks tracks;
        for (const char* id : { "auto", "no" }) {
            EngineTrack t;
            t.id = QString::fromLatin1(id);
            t.type = QStringLiteral("sub");
            tracks.subtitle.append(t);
        }
        for (const auto& [id, args] : textTracks) {
            EngineTrack t;
            t.id = id;
            t.type = QStringLiteral("sub");
            t.title = args.value(3);
            t.language = args.value(4);
            t.external = true;
            t.selected = id == selectedSubtitle;
            tracks.subtitle.append(t);
        }
        for (const EngineTrack& e : embeddedSubtitles) {
            EngineTrack t = e;
            t.selected = t.id == selectedSubtitle;
            tracks.subtitle.append(t);
        }
        QTimer::singleShot(0, this, [this, tracks]() { emit tracksChanged(tracks); });
    }
    QList<EngineTrack> embeddedSubtitles;
    void attachVideoOutput() override
    {
        videoOutputAttached = true;
        if (readyOnAttach)
            m_ready = true;
    }
    bool isVideoOutputReady() const override { return m_ready; }
    void makeVideoOutputReady()
    {
        m_ready = true;
        emit videoOutputReady();
    }
    void dispose() override
    {
        if (disposedCalled)
            return;
        disposedCalled = true;
        EngineReply gone;
        gone.error = -1;
        gone.errorText = QStringLiteral("engine disposed");
        for (const auto& held : std::exchange(m_heldReads, {}))
            held.first->resolve(gone);
        emit disposed();
    }
    bool isDisposed() const override { return disposedCalled; }

    // Names written, in order.
    QStringList writtenNames() const
    {
        QStringList out;
        for (const Write& w : writes)
            out.append(w.name);
        return out;
    }

private:
    QCoro::Task<EngineReply> later(EngineReply r)
    {
        auto pending = std::make_shared<PendingReply>();
        QTimer::singleShot(0, [pending, r]() { pending->resolve(r); });
        return awaitReply(pending);
    }

    bool m_ready = false;
    QList<QPair<std::shared_ptr<PendingReply>, EngineReply>> m_heldReads;
};

} // namespace vexo::test
