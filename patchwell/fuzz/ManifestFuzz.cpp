// Fuzz target: arbitrary bytes as the server's manifest, through the section reader, the
// sequence rule and the download list; whatever enters the list must be a confined name with a
// valid hash, and the lists must stay within their capacities.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "patchwell/UpdateManifest.h"
#include "platform/Conversions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string path = [] {
        char name[] = "/tmp/patchwell-fuzz-XXXXXX";
        int fd = mkstemp(name);
        close(fd);
        return std::string(name);
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    WCHAR urls[2600], dirs[2600];
    int urlLength = 2600, dirLength = 2600;
    CString ini = QvFromUtf8(path);
    if (BuildDownloadList(ini, u"/nonexistent/Patchwell.ini", u"http://h/Patchwell", urls, urlLength, dirs,
                          dirLength)) {
        if (urlLength > 2600 || dirLength > 2600)
            std::abort();
        uint8_t digest[32];
        for (size_t i = 0; i < g_UpdateFiles.size(); ++i)
            if (!IsSafeComponent(g_UpdateFiles[i]) || !IsSafeDir(g_UpdateDirs[i]) ||
                !ParseSha256(g_UpdateHashes[i], digest))
                std::abort();
    }
    return 0;
}
