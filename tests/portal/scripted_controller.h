#pragma once
// A ContentController whose stored load is scripted by the test.
#include "catalogue/content/content_controller.h"

#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vexo::test {

// A controller whose stored load publishes ContentLoading and then the
// answer set by the test (nothing more while none is set), as the stored
// load does, and counts the stored loads.
class ScriptedController : public ContentController {
public:
    explicit ScriptedController(StorageService* storage)
        : ContentController(options(storage))
    {
    }
    std::optional<ContentState> answer = ContentState(ContentLoaded {});
    int storedLoads = 0;
    // Every load in arrival order; a stored load as the active playlist's id
    // at the time it ran ("stored:<id>").
    QStringList loads;
    QList<ContentEvent> sourceEvents;

protected:
    QCoro::Task<void> m3uSourceWork(LoadM3uPlaylist e, SourceLoad&) override
    {
        loads << QStringLiteral("m3u:") + e.playlistId.value_or(QString());
        sourceEvents << e;
        co_return;
    }
    QCoro::Task<void> xtreamSourceWork(LoadXtreamPlaylist e, SourceLoad&) override
    {
        loads << QStringLiteral("xtream:") + e.playlistId.value_or(QString());
        sourceEvents << e;
        co_return;
    }
    QCoro::Task<void> storedLoad(LoadStoredPlaylist, LoadTicket ticket) override
    {
        ++storedLoads;
        const std::optional<PlaylistEntry> active = storage().activePlaylist();
        loads << QStringLiteral("stored:") + (active ? active->id : QString());
        publishFor(ticket, ContentLoading {});
        if (answer)
            publishFor(ticket, *answer);
        co_return;
    }

private:
    static Options options(StorageService* storage)
    {
        Options o;
        o.storage = storage;
        o.stageHook = [](const QString&) {};
        o.videoModeActive = [] { return false; };
        return o;
    }
};

} // namespace vexo::test
