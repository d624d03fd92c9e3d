// Fuzz target: arbitrary bytes as an archive entry's stored name; a name that passes never
// leaves its folder (no absolute start, no ".." part, no drive).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "patchwell/UpdateDownload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string name(reinterpret_cast<const char*>(data), size);
    if (!IsSafeEntryName(name))
        return 0;
    if (name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos)
        std::abort();
    std::string part;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/' || name[i] == '\\') {
            if (part == "..")
                std::abort();
            part.clear();
        } else {
            part.push_back(name[i]);
        }
    }
    return 0;
}
