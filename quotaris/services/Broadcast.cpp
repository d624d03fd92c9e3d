/*
 * Sends a unit command to the one process-wide sink if that holds a callable, otherwise to
 * CBaseUnitWnd, never both.
 */
#include "quotaris/services/Broadcast.h"

#include "panehost/BaseUnitWnd.h"

namespace {

BroadcastSink& Sink()
{
    static BroadcastSink sink;
    return sink;
}

} // namespace

void SetBroadcastSink(BroadcastSink sink) { Sink() = std::move(sink); }

void BroadcastUnitCommand(UINT id, LPARAM param)
{
    if (Sink()) {
        Sink()(id, param);
        return;
    }
    CBaseUnitWnd::BroadcastCommand(id, param);
}
