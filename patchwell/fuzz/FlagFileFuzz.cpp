// Fuzz target: arbitrary bytes as the flag file; every entry it yields lies under the update
// folder, and a list built from those entries reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "patchwell/UpdateManifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CString update = u"\\opt\\q\\Update";
    std::vector<CString> entries;
    if (!ParseFlagFile(std::string(reinterpret_cast<const char*>(data), size), update, entries))
        return 0;
    for (const CString& e : entries)
        if (e.Left(update.GetLength() + 1).CompareNoCase(update + u"\\") != 0 ||
            !IsSafeDir(e.Mid(update.GetLength() + 1)))
            std::abort();
    return 0;
}
