#pragma once
// A ContentController whose stored load is scripted by the test.
#include "catalogue/content/content_controller.h"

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

protected:
    QCoro::Task<void> storedLoad(LoadStoredPlaylist, LoadTicket ticket) override
    {
        ++storedLoads;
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
