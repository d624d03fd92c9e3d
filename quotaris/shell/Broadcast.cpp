#include "quotaris/shell/Broadcast.h"

#include "platform/Log.h"

namespace {

BroadcastSink& Sink()
{
    static BroadcastSink sink;
    return sink;
}

}  // namespace

void SetBroadcastSink(BroadcastSink sink)
{
    Sink() = std::move(sink);
}

void BroadcastUnitCommand(UINT id, LPARAM param)
{
    if (Sink())
    {
        Sink()(id, param);
        return;
    }
    // The layout framework's broadcast joins here when its frame window is part of the build.
    QvLog("broadcast: command %u has no unit windows to reach yet", id);
}
