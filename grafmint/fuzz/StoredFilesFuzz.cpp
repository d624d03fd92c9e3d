// The chart library's readers of stored files over any bytes: TechGroup.dat, the figure archive,
// the drawing-tool archive and the per-code colour and parameter files.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "grafmint/ATTFigure.h"
#include "grafmint/BaseFigure.h"
#include "grafmint/TechGroup.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "tickvault/QuoteMng.h"

namespace {

// Feeds one input to several file readers in turn, through real files in a temporary work folder
// made on first use and removed at exit. The archive readers may refuse the bytes by throwing a
// CException; the other loaders are called unguarded and must cope by themselves. The objects read
// into are new for each input.
std::string g_host;

// Runs from atexit, so errors go to ec instead of being thrown during exit.
void RemoveFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(g_host, ec);
}

const std::u16string& WorkFolder()
{
    static std::u16string folder;
    if (folder.empty()) {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/gmfuzz-XXXXXX";
        // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
        if (mkdtemp(pattern.data()) == nullptr)
            abort();
        g_host = pattern;
        atexit(RemoveFolder);
        std::filesystem::create_directories(g_host + "/profile/att");
        folder = qv::SystemPath(g_host);
        CQuoteMng::m_strWorkPath = CString(folder.c_str());
    }
    return folder;
}

// Truncating keeps the tail of a longer earlier input out of this one, and the temporary stream
// closes the file before a reader opens it.
void Write(const std::string& relative, const uint8_t* data, size_t size)
{
    WorkFolder();
    std::ofstream(g_host + "/" + relative, std::ios::binary | std::ios::trunc)
        .write((const char*)data, (std::streamsize)size);
}

class FuzzTool : public CBaseFigure
{
public:
    void Paint(CDC*, RECT*, LONG) override {}
    void TrackNewPoint(CPoint, CPoint) override {}
    bool HitTest(CPoint) override { return false; }
    bool GetTipText(CPoint, CString&) override { return false; }
    bool IsValid() override { return true; }
};

// Only CException is caught, so anything else thrown by a reader ends the run as a finding.
template <class Read> void ReadArchive(const CString& path, Read read)
{
    try {
        CFile file(path, CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        read(ar);
    } catch (CException* e) {
        e->Delete();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CString root(WorkFolder().c_str());
    Write("TechGroup.dat", data, size);
    CTechGroup groups;
    groups.Load(root + u"\\TechGroup.dat");

    ReadArchive(root + u"\\TechGroup.dat", [](CArchive& ar) {
        CATTFigure f(13, nullptr);
        f.Serialize(ar);
    });
    ReadArchive(root + u"\\TechGroup.dat", [](CArchive& ar) {
        FuzzTool t;
        t.Serialize(ar);
    });

    // The file names carry the codes of the figures built below, 12 and 10.
    Write("profile/att/12.pr", data, size);
    Write("profile/att/10.cr", data, size);
    CATTFigure macd(12, nullptr);
    macd.LoadParam(true);
    CATTFigure price(10, nullptr);
    price.LoadSettings(true);
    return 0;
}
