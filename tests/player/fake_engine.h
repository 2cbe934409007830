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
