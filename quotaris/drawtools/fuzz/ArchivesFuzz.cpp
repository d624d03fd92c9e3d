// Each drawing tool's archive and snapshot loading over any bytes. The first byte chooses the
// kind (1 to 14) and the form: below 128 the archive after the kind, from 128 the 761-byte
// snapshot record. A loaded tool is then stored again and asked for its tip and a hit.
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "quotaris/drawtools/FigureProperties.h"
#include "quotaris/drawtools/FigureSignalMarks.h"
#include "quotaris/drawtools/FigureTradeArrow.h"

namespace {

// Empty until the first call of Folder(), then the one scratch folder of this process.
std::string g_folder;

// Runs at exit, where an exception would end the process, hence the overload that reports through
// an error code.
void RemoveFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(g_folder, ec);
}

const std::string& Folder()
{
    if (g_folder.empty()) {
        const char* tmp = getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the six X in place, so it
        // needs the string's own writable buffer.
        std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/dtfuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            abort();
        g_folder = pattern;
        // Reached once per process. Registered after g_folder was constructed, the handler runs
        // before that string is destroyed.
        atexit(RemoveFolder);
    }
    return g_folder;
}

// The tools get neither host nor pane, so whatever is called on them later has to cope with null
// for both. The result can be null, which the caller checks.
std::unique_ptr<CDrawFigure> MakeTool(int kind)
{
    const _VALUE_INDEX_CTRL_POINT p {100000, 10, 1, 20240105, 0};
    switch (kind) {
    case 11:
        return std::make_unique<CFigureTradeArrow>(p, 0, 1, 1, 0, 0, 0, 1, 3, 100000, 20240105, 0, nullptr, nullptr,
                                                   CString());
    case 12: return std::make_unique<CFigureSplitSig>(p, nullptr, nullptr, CString(u"10送3"));
    case 13: return std::make_unique<CMinSigFigure>(p, 0, 1, 0, 0, 20240105, 0, nullptr, nullptr, CString());
    case 14: return std::make_unique<CFigureExchSig>(p, nullptr, nullptr, CString());
    default: return std::unique_ptr<CDrawFigure>(NewDrawingFigure(kind, 10, 10, nullptr, nullptr, 7));
    }
}

// The results are ignored; what counts is that the calls survive whatever was loaded. No exception
// is caught around them, so one thrown here ends the run.
void Exercise(CDrawFigure& tool)
{
    CString tip;
    tool.GetTipText(CPoint(5, 5), tip);
    tool.HitTest(CPoint(5, 5));
    BaseFigure_Info info {};
    tool.GetBaseFigureInfo(&info, tool.m_nKind, 0);
    const std::string out = Folder() + "/out.bin";
    CFile file(qv::SystemPath(out).c_str(), CFile::modeCreate | CFile::modeWrite);
    // Declared after the file, the archive is closed first and can still flush into it.
    CArchive ar(&file, CArchive::store);
    tool.Serialize(ar);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // Byte 200 gives 1 + 200 % 14 = kind 5 in the snapshot form; byte 13 gives kind 14 in the
    // archive form.
    const int kind = 1 + data[0] % 14;
    std::unique_ptr<CDrawFigure> tool = MakeTool(kind);
    if (!tool)
        return 0;
    if (data[0] >= 128) {
        BaseFigure_Info info {};
        // A short input fills the front of the record and leaves the rest zero; bytes beyond the
        // record are ignored.
        memcpy(&info, data + 1, std::min(size - 1, sizeof info));
        tool->PutBaseFigureInfo(&info);
        Exercise(*tool);
        return 0;
    }
    const std::string in = Folder() + "/in.bin";
    // The temporary stream is closed at the end of this statement, so the bytes are on file before
    // CFile opens it.
    std::ofstream(in, std::ios::binary | std::ios::trunc).write((const char*)data + 1, (std::streamsize)size - 1);
    try {
        CFile file(qv::SystemPath(in).c_str(), CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        tool->Serialize(ar);
    } catch (CArchiveException* e) {
        // A refused archive is an expected outcome. The exception arrives as a pointer and is
        // released with Delete, and the half-loaded tool is not exercised.
        e->Delete();
        return 0;
    } catch (CFileException* e) {
        e->Delete();
        return 0;
    }
    Exercise(*tool);
    return 0;
}
