#pragma once
// The running executable's own path in the system's form. GetModuleFileName answers as living in
// the program folder when QUOTARIS_HOME names one; a program that must start this executable
// again from elsewhere (the update program) needs where it really is.
#include <string>

#include "platform/PlatformApi.h"

namespace qv {
PLATFORM_API std::u16string ExecutablePath();
} // namespace qv
