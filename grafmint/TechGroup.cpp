/*
 * Holds the process-wide indicator groups and moves them between memory and one file. Attach
 * creates the object and fills it through Load, which reads into a scratch object and takes its
 * groups over only after the whole file has parsed. Serialize works in both directions over nested
 * groups, panes and items, with a count ahead of each list. Save collects the archive's bytes in
 * memory before touching the file; detach calls it only when the change flag is set, then deletes
 * the object.
 */
#include "grafmint/TechGroup.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"

// Load and Save call Serialize directly, so this schema number does not go into the file and
// cannot tell an old layout from a new one.
IMPLEMENT_SERIAL(CTechGroup, CObject, 1)

namespace {

// The file is outside input: counts and lengths beyond these are damage.
constexpr int kMaxGroups = 1000;
// The limits are checked on loading only, so code that fills groups must respect them: 17 panes
// would be stored, then refused at the next load.
constexpr int kMaxPanes = 16;
constexpr int kMaxItems = 64;
constexpr int kMaxText = 1024;

// Uses the archive's own exception type, so Load needs one catch for bad data and read faults
// alike.
[[noreturn]] void Damaged() { AfxThrowArchiveException(CArchiveException::badIndex); }

int ReadCount(CArchive& ar, int limit)
{
    int n = 0;
    ar >> n;
    if (n > limit)
        Damaged();
    return n;
}

void ReadText(CArchive& ar, CString& s)
{
    ar >> s;
    if (s.GetLength() > kMaxText)
        Damaged();
}

void SerializeItem(CArchive& ar, CTechGroup::TECH_ITEM& item)
{
    SerializeLineParam(ar, item.param);
    for (DWORD& c : item.dwColor) {
        if (ar.IsStoring())
            ar << c;
        else
            ar >> c;
    }
    if (ar.IsLoading())
        item.dwReserved = 0;
}

CTechGroup* g_pTechGroup = nullptr;

} // namespace

CTechGroup::TECH_GROUP_ITEM::~TECH_GROUP_ITEM()
{
    for (INT_PTR i = 0; i < arrPanes.GetSize(); ++i)
        delete arrPanes[i];
}

CTechGroup::CTechGroup() : m_nCurGroup(0), m_bChanged(false) {}

CTechGroup::~CTechGroup() { RemoveAll(); }

void CTechGroup::RemoveAll()
{
    for (INT_PTR i = 0; i < m_arrGroups.GetSize(); ++i)
        delete m_arrGroups[i];
    m_arrGroups.RemoveAll();
}

void CTechGroup::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The cast fixes the count at the int that ReadCount extracts; INT_PTR is wider on 64-bit
        // builds.
        ar << m_nCurGroup << int(m_arrGroups.GetSize());
        for (INT_PTR g = 0; g < m_arrGroups.GetSize(); ++g) {
            TECH_GROUP_ITEM* group = m_arrGroups[g];
            ar << group->strName << group->strNote << group->time << int(group->arrPanes.GetSize());
            for (INT_PTR p = 0; p < group->arrPanes.GetSize(); ++p) {
                CArray<TECH_ITEM, TECH_ITEM>* items = group->arrPanes[p];
                ar << int(items->GetSize());
                for (INT_PTR i = 0; i < items->GetSize(); ++i)
                    SerializeItem(ar, (*items)[i]);
            }
        }
        return;
    }
    int current = 0;
    ar >> current;
    m_nCurGroup = current;
    const int groups = ReadCount(ar, kMaxGroups);
    for (int g = 0; g < groups; ++g) {
        // Owned here until its last pane is read, so a throw frees the unfinished group. Damage in
        // the third group still leaves the first two in m_arrGroups, which is why Load reads into
        // a separate object.
        auto group = std::make_unique<TECH_GROUP_ITEM>();
        ReadText(ar, group->strName);
        ReadText(ar, group->strNote);
        ar >> group->time;
        const int panes = ReadCount(ar, kMaxPanes);
        for (int p = 0; p < panes; ++p) {
            auto items = std::make_unique<CArray<TECH_ITEM, TECH_ITEM>>();
            const int count = ReadCount(ar, kMaxItems);
            for (int i = 0; i < count; ++i) {
                TECH_ITEM item {};
                SerializeItem(ar, item);
                items->Add(item);
            }
            group->arrPanes.Add(items.release());
        }
        m_arrGroups.Add(group.release());
    }
}

bool CTechGroup::Load(const CString& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeReadWrite))
        return false;
    CTechGroup read;
    try {
        CArchive ar(&file, CArchive::load, 512);
        read.Serialize(ar);
    } catch (CException* e) {
        e->Delete();
        QvLog("grafmint: TechGroup.dat is damaged; the indicator groups start empty");
        return false;
    }
    RemoveAll();
    m_nCurGroup = read.m_nCurGroup;
    for (INT_PTR g = 0; g < read.m_arrGroups.GetSize(); ++g)
        m_arrGroups.Add(read.m_arrGroups[g]);
    // Empties the array without deleting the groups, which now belong to this object; otherwise
    // the destructor of read would free them.
    read.m_arrGroups.RemoveAll();
    return true;
}

namespace {
// The archive's bytes kept in memory, so the file is written whole by the one replace.
class CBytesFile : public CFile
{
public:
    std::vector<BYTE> m_bytes;
    void Write(const void* data, UINT count) override
    {
        const BYTE* p = static_cast<const BYTE*>(data);
        m_bytes.insert(m_bytes.end(), p, p + count);
    }
    ULONGLONG GetPosition() const override { return m_bytes.size(); }
    ULONGLONG GetLength() const override { return m_bytes.size(); }
    void Flush() override {}
    void Close() override {}
};
} // namespace

bool CTechGroup::Save(const CString& path)
{
    CBytesFile file;
    try {
        CArchive ar(&file, CArchive::store, 512);
        Serialize(ar);
        // Pushes the rest of the 512-byte buffer into m_bytes while the catch still covers it; the
        // bytes are complete only after this.
        ar.Close();
    } catch (CException* e) {
        e->Delete();
        QvLog("grafmint: TechGroup.dat not written; the old groups are kept");
        return false;
    }
    const qv::FilePiece piece {file.m_bytes.data(), file.m_bytes.size()};
    if (!qv::ReplaceFileContents(path, &piece, 1)) {
        QvLog("grafmint: TechGroup.dat not replaced (error %u); the old groups are kept", (unsigned)GetLastError());
        return false;
    }
    // Cleared only after the replace has succeeded, so a failed save leaves the groups marked as
    // changed.
    m_bChanged = false;
    return true;
}

CString CTechGroup::DefaultPath()
{
    WCHAR module[MAX_PATH] = {};
    GetModuleFileNameW(0, module, MAX_PATH);
    CString path(module);
    int cut = path.ReverseFind(u'\\');
    // For C:\apps\chart.exe cut is 7, and Left(8) keeps the folder with its backslash. Without a
    // backslash the bare name is used, relative to the current directory.
    return cut < 0 ? CString(u"TechGroup.dat") : path.Left(cut + 1) + u"TechGroup.dat";
}

CTechGroup* GetGlobalTechGroup() { return g_pTechGroup; }

void GrafmintProcessAttach()
{
    if (!g_pTechGroup)
        g_pTechGroup = new CTechGroup;
    // The result is ignored: with no readable file a new object simply stays empty.
    g_pTechGroup->Load(CTechGroup::DefaultPath());
}

void GrafmintProcessDetach()
{
    // Lets detach run twice, as when a test calls it before the library unloads.
    if (!g_pTechGroup)
        return;
    if (g_pTechGroup->GetChangeFlag())
        g_pTechGroup->Save(CTechGroup::DefaultPath());
    delete g_pTechGroup;
    g_pTechGroup = nullptr;
}

// The library's load and unload stand in for the class library's entry point.
__attribute__((constructor)) static void GrafmintOnLoad() { GrafmintProcessAttach(); }
__attribute__((destructor)) static void GrafmintOnUnload() { GrafmintProcessDetach(); }
