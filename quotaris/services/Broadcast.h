#pragma once
// The one way the program's shell broadcasts a command to the unit windows, so that the
// dispatcher and the library callbacks can be watched by tests.
#include <functional>

#include "platform/WinTypes.h"

using BroadcastSink = std::function<void(UINT id, LPARAM param)>;

void BroadcastUnitCommand(UINT id, LPARAM param);
// Replaces where broadcasts go (tests); an empty sink restores the layout framework's.
void SetBroadcastSink(BroadcastSink sink);
