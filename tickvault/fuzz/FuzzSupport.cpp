/*
 * Gives fuzz targets a temporary folder, made on first use and deleted at exit, and points the
 * quote manager's work path at it. FuzzWriteFile asks for the folder itself, so a target can write
 * its input without any set-up.
 */
#include "tickvault/fuzz/FuzzSupport.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/FileSystem.h"
#include "tickvault/DataMng.h"
#include "tickvault/QuoteMng.h"

namespace {

std::string g_host;

void RemoveFolder()
{
    // With an error code remove_all reports failure without throwing a filesystem error, which
    // would end the process from inside an exit handler.
    std::error_code ec;
    std::filesystem::remove_all(g_host, ec);
}

} // namespace

const std::u16string& FuzzWorkFolder()
{
    static std::u16string folder;
    if (folder.empty()) {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/tvfuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            abort();
        g_host = pattern;
        atexit(RemoveFolder);
        folder = qv::SystemPath(g_host);
        CQuoteMng::m_strWorkPath = CString(folder.c_str());
        for (const char* sub : {"Data/Day/Sh", "Data/Min/Sh", "Data/Hismin/Sh", "Data/Tick/Sh", "Data/Hisrt/Sh/600000",
                                "Data/FinData", "Data/List", "config"})
            std::filesystem::create_directories(g_host + "/" + sub);
    }
    return folder;
}

void FuzzWriteFile(const std::string& relative, const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    std::ofstream out(g_host + "/" + relative, std::ios::binary | std::ios::trunc);
    out.write((const char*)data, (std::streamsize)size);
}
