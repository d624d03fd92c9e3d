#pragma once
// Internal: start-up and shut-down of the GUI thread's link to the toolkit's event loop.
namespace qv {
// After the application object exists, on the GUI thread.
void StartGuiPump();
// Before the application object goes.
void StopGuiPump();
} // namespace qv
