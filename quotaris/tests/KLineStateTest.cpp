// The chart panes' saved state and the unit's TechData.dat: record and archive round trips at
// the limits, what the writers cut, malformed records that change nothing, and the file's round
// trip, its damaged copies and a failed save that keeps the old file.
#include <filesystem>
#include <fstream>

#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/Log.h"
#include "quotaris/analysis/ATTLineViewInfo.h"
#include "quotaris/analysis/QVException.h"
#include "quotaris/tests/KLineFixture.h"
#include "testing/DiskSyncRecorder.h"
#include "testing/FileSizeLimit.h"

using namespace klinetest;

namespace {

// A pane with `figures` indicators and `tools` tools of kind 1 (and one of each mark kind).
void Fill(CATTLineView* p, int figures, int tools)
{
    p->DeleteAllFigures();
    for (int i = 0; i < figures; ++i)
        p->AddAnalysisTechnique(DWORD(i == 0 ? 10 : 10 + i));
    for (int i = 0; i < tools; ++i) {
        CBaseFigure* t = CreateDrawTool(1 + i % 10, p->m_arrFigures[i % figures], p);
        _VALUE_INDEX_CTRL_POINT pt {1000 + i, i, 0, 20260101, 0};
        t->m_arrPoints.Add(pt);
        p->m_arrDrawFigures.Add(t);
    }
    for (int kind : {11, 12, 13, 14}) {
        auto* mark = new TestTool;
        mark->m_nKind = kind;
        mark->m_pScaleFigure = p->m_arrFigures[0];
        p->m_arrDrawFigures.Add(mark);
    }
    p->m_nDataKind = 8;
    p->m_nPeriod = 30;
    p->m_strCode = u"600036";
    p->m_nMarket = short(MARKET_SH);
    p->m_crBack = 0x102030;
}

} // namespace

TEST_F(KLineTest, TheRecordRoundTripsAtTheLimitsAndTheWritersCut)
{
    MakeUnit();
    CATTLineView* p = unit->Pane(1);
    const struct
    {
        int figures, tools, keptFigures, keptTools;
    } cases[] = {{10, 32, 10, 32}, {11, 33, 10, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.figures << " figures, " << c.tools << " tools");
        Fill(p, c.figures, c.tools);
        auto info = std::make_unique<ATTLineViewInfo>();
        p->GetATTLineViewInfo(info.get());
        const int figures = info->nFigures, tools = info->nTools;
        EXPECT_EQ(c.keptFigures, figures);
        EXPECT_LE(tools, c.keptTools); // tools of an eleventh figure go with it
        for (int i = 0; i < info->nTools; ++i) {
            const LONG kind = info->tools[i].lFirst;
            EXPECT_LE(kind, 10) << "marks are placed again from the data";
        }
        p->DeleteAllFigures();
        p->m_nDataKind = 9;
        p->PutATTLineViewInfo(info.get());
        EXPECT_EQ(c.keptFigures, p->m_arrFigures.GetSize());
        EXPECT_EQ(tools, p->m_arrDrawFigures.GetSize());
        EXPECT_EQ(8, p->m_nDataKind);
        EXPECT_EQ(30, p->m_nPeriod);
        EXPECT_EQ(CString(u"600036"), p->m_strCode);
        EXPECT_EQ(COLORREF(0x102030), p->m_crBack);
        EXPECT_EQ(1000, p->m_arrDrawFigures[0]->m_arrPoints[0].value);
    }
    // A record without indicators restores a price chart only on the main pane.
    auto empty = std::make_unique<ATTLineViewInfo>();
    Main()->GetATTLineViewInfo(empty.get());
    empty->nFigures = 0;
    empty->nTools = 0;
    Main()->PutATTLineViewInfo(empty.get());
    ASSERT_EQ(1, Main()->m_arrFigures.GetSize());
    EXPECT_EQ(DWORD(10), Main()->m_arrFigures[0]->GetATT());
    p->PutATTLineViewInfo(empty.get());
    EXPECT_EQ(0, p->m_arrFigures.GetSize());
}

TEST_F(KLineTest, AMalformedRecordThrowsAndLeavesThePaneAsItWas)
{
    MakeUnit();
    CATTLineView* p = unit->Pane(1);
    Fill(p, 3, 4);
    auto good = std::make_unique<ATTLineViewInfo>();
    p->GetATTLineViewInfo(good.get());
    const struct
    {
        const char* what;
        void (*damage)(ATTLineViewInfo&);
    } cases[] = {
        {"11 figures", [](ATTLineViewInfo& r) { r.nFigures = 11; }},
        {"period 0", [](ATTLineViewInfo& r) { r.nPeriod = 0; }},
        {"minute length 7", [](ATTLineViewInfo& r) { r.nPeriod = 7; }},
        {"code 89", [](ATTLineViewInfo& r) { r.figures[1].dwATT = 89; }},
        {"unterminated code", [](ATTLineViewInfo& r) { memset(r.szCode, '6', sizeof r.szCode); }},
        {"span 0", [](ATTLineViewInfo& r) { r.nSpan = 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto bad = std::make_unique<ATTLineViewInfo>(*good);
        c.damage(*bad);
        Fill(p, 2, 1);
        p->m_nPeriod = 15;
        bool thrown = false;
        try {
            p->PutATTLineViewInfo(bad.get());
        } catch (CQVException* e) {
            thrown = true;
            e->Delete();
        }
        EXPECT_TRUE(thrown);
        EXPECT_EQ(2, p->m_arrFigures.GetSize());
        EXPECT_EQ(15, p->m_nPeriod);
    }
    // A bad tool snapshot throws with the indicators and the tools before it placed, the
    // colours not taken.
    const struct
    {
        const char* what;
        void (*damage)(ATTLineViewInfo&);
        int toolsKept;
    } tools[] = {
        {"33 tools", [](ATTLineViewInfo& r) { r.nTools = 33; }, 0},
        {"kind 15 third", [](ATTLineViewInfo& r) { r.tools[2].lFirst = 15; }, 2},
        {"host outside the list second", [](ATTLineViewInfo& r) { r.tools[1].lSecond = 3; }, 1},
    };
    for (const auto& c : tools) {
        SCOPED_TRACE(c.what);
        auto bad = std::make_unique<ATTLineViewInfo>(*good);
        c.damage(*bad);
        Fill(p, 2, 1);
        p->m_crBack = 0;
        bool thrown = false;
        try {
            p->PutATTLineViewInfo(bad.get());
        } catch (CQVException* e) {
            thrown = true;
            e->Delete();
        }
        EXPECT_TRUE(thrown);
        EXPECT_EQ(3, p->m_arrFigures.GetSize());
        EXPECT_EQ(c.toolsKept, p->m_arrDrawFigures.GetSize());
        EXPECT_EQ(COLORREF(0), p->m_crBack);
    }
    // Kinds 0 and 11 to 13 are passed over without error.
    auto marks = std::make_unique<ATTLineViewInfo>(*good);
    marks->tools[0].lFirst = 12;
    marks->tools[1].lFirst = 0;
    p->PutATTLineViewInfo(marks.get());
    const int goodTools = good->nTools;
    EXPECT_EQ(goodTools - 2, p->m_arrDrawFigures.GetSize());
}

TEST_F(KLineTest, TheArchiveRoundTripsAndCountsWhatItWrites)
{
    MakeUnit();
    CATTLineView* p = unit->Pane(1);
    Fill(p, 10, 32);
    // A tool whose host is not among the written figures is left out, and counted out.
    auto* orphan = new TestTool;
    orphan->m_nKind = 2;
    p->m_arrDrawFigures.InsertAt(0, orphan);
    const CString path = WinPath() + u"\\pane.arc";
    {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        p->Serialize(ar);
        ar.Close();
    }
    p->DeleteAllFigures();
    {
        CFile file(path, CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        p->Serialize(ar);
    }
    EXPECT_EQ(10, p->m_arrFigures.GetSize());
    EXPECT_EQ(32, p->m_arrDrawFigures.GetSize());
    EXPECT_EQ(30, p->m_nPeriod);
    EXPECT_EQ(COLORREF(0x102030), p->m_crBack);
    EXPECT_EQ(p->m_arrFigures[3], p->m_arrDrawFigures[3]->m_pScaleFigure);
}

class KLineTechDataTest : public KLineTest
{
protected:
    std::string File() { return PathOf("TechData.dat"); }
    CString WinFile() { return WinPath() + u"\\TechData.dat"; }
    void Layout()
    {
        unit->Init(u"TECHLIST=11|12|13|;");
        Fill(unit->Pane(2), 2, 3);
        unit->Pane(2)->m_nRow = 2;
    }
};

TEST_F(KLineTechDataTest, TheLayoutRoundTripsThroughTheFile)
{
    MakeUnit();
    Layout();
    ASSERT_TRUE(unit->SaveTechData(WinFile()));
    EXPECT_EQ(180256u, std::filesystem::file_size(File()));
    EXPECT_FALSE(std::filesystem::exists(File() + ".tmp"));
    unit.reset();
    MakeUnit();
    EXPECT_EQ(1, unit->GetShownRowCount());
    EXPECT_EQ(1, unit->LoadTechData(WinFile()));
    EXPECT_EQ(4, unit->GetShownRowCount());
    EXPECT_EQ(DWORD(11), unit->Pane(1)->m_arrFigures[0]->GetATT());
    EXPECT_EQ(2, unit->Pane(2)->m_arrFigures.GetSize());
    EXPECT_EQ(3, unit->Pane(2)->m_arrDrawFigures.GetSize());
    EXPECT_EQ(DWORD(13), unit->Pane(3)->m_arrFigures[0]->GetATT());
}

// A damaged file restores what it can: a wrong header nothing, a short file its missing part as
// zeros, a malformed record the rows before it (and the indicators and tools before a bad tool).
// What was not read whole is kept as TechData.dat.bad, which the save at the close leaves alone.
TEST_F(KLineTechDataTest, ADamagedFileRestoresTheRowsBeforeTheFaultAndIsKeptAside)
{
    MakeUnit();
    Layout();
    ASSERT_TRUE(unit->SaveTechData(WinFile()));
    const std::string whole = ReadBytes(File());
    const size_t record = 25747;
    auto changed = [&](size_t at, char value) {
        std::string b = whole;
        b[at] = value;
        return b;
    };
    const struct
    {
        const char* what;
        std::string bytes;
        int result;
        int shown;     // rows shown after the restore
        int row2Tools; // tools restored in row 2 (-1: row 2 not restored)
        bool keptAside;
    } cases[] = {
        {"empty", std::string(), 0, 1, -1, false},
        {"bad header", std::string("\x04") + whole.substr(1), 0, 1, -1, true},
        {"cut after row 3", whole.substr(0, 20 + 4 * record), 1, 4, 3, true},
        {"one bad record (row 3's period)", changed(20 + 3 * record + 34, 7), 1, 3, 3, true},
        {"row 2's second tool of kind 15", changed(20 + 2 * record + 1367 + 761, 15), 1, 3, 1, true},
        {"row 0 flagged hidden (ignored)", changed(20 + 7 * record, 1), 1, 4, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(File() + ".bad");
        WriteBytes(File(), c.bytes);
        unit.reset();
        MakeUnit();
        EXPECT_EQ(c.result, unit->LoadTechData(WinFile()));
        EXPECT_EQ(c.shown, unit->GetShownRowCount());
        if (c.row2Tools >= 0) {
            EXPECT_EQ(DWORD(11), unit->Pane(1)->m_arrFigures[0]->GetATT());
            EXPECT_EQ(2, unit->Pane(2)->m_arrFigures.GetSize());
            EXPECT_EQ(c.row2Tools, unit->Pane(2)->m_arrDrawFigures.GetSize());
        } else {
            EXPECT_EQ(1, Main()->m_arrFigures.GetSize());
        }
        EXPECT_EQ(c.bytes, ReadBytes(File())) << "the load only reads";
        ASSERT_EQ(c.keptAside, std::filesystem::exists(File() + ".bad"));
        if (c.keptAside) {
            EXPECT_EQ(c.bytes, ReadBytes(File() + ".bad"));
            ASSERT_TRUE(unit->SaveTechData(WinFile()));
            EXPECT_EQ(c.bytes, ReadBytes(File() + ".bad")) << "the save leaves the kept copy";
        }
    }
}

// The save is flushed to the disk before it replaces the old file. A save that cannot be written
// whole (a file-size limit here, as a full disk) keeps the old file, leaves no temporary file and
// names the file in the log: at the exit's save nobody else would hear of it.
TEST_F(KLineTechDataTest, ASaveIsFlushedAndAFailedOneKeepsTheOldFileAndIsLogged)
{
    MakeUnit();
    Layout();
    {
        qvtest::DiskSyncRecorder disk;
        ASSERT_TRUE(unit->SaveTechData(WinFile()));
        EXPECT_EQ(disk.EventsAbout(File()),
                  (std::vector<std::string> {"sync <tmp>", "rename <tmp> -> <file>", "sync <folder>"}));
    }
    const std::string old = ReadBytes(File());
    unit->SetSubRowCount(1);
    QvSetLogFile(PathOf("test.log").c_str());
    bool ok = true;
    {
        qvtest::FileSizeLimit limit(100000);
        ok = unit->SaveTechData(WinFile());
    }
    QvSetLogFile(nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(old, ReadBytes(File()));
    for (const auto& entry : std::filesystem::directory_iterator(PathOf("")))
        EXPECT_FALSE(entry.path().filename().string().find("TechData.dat") != std::string::npos &&
                     entry.path().filename() != "TechData.dat")
            << entry.path();
    const std::string log = ReadBytes(PathOf("test.log"));
    EXPECT_NE(std::string::npos, log.find("TechData.dat could not be saved")) << log;
}

TEST_F(KLineTest, TheFactoryMakesEachToolKindAndTheirRecordsRoundTrip)
{
    for (int k = 1; k <= 10; ++k)
        SetDrawToolMaker(k, m_oldMakers[k]);
    WriteDays(u"600000", 200);
    MakeUnit();
    unit->SetStock(u"600000", MARKET_SH);
    CATTLineView* p = Main();
    CATTFigure* host = p->GetKLine();
    ASSERT_NE(nullptr, host);
    for (int kind = 1; kind <= 10; ++kind) {
        CBaseFigure* t = CreateDrawTool(kind, host, p);
        ASSERT_NE(nullptr, t) << kind;
        EXPECT_EQ(kind, t->m_nKind);
        EXPECT_EQ(host, t->m_pScaleFigure);
        t->m_arrPoints.RemoveAll();
        t->m_arrPoints.Add(_VALUE_INDEX_CTRL_POINT {100000 + kind, 10 + kind, 0, 0, 0});
        t->m_arrPoints.Add(_VALUE_INDEX_CTRL_POINT {110000 + kind, 20 + kind, 0, 0, 0});
        p->m_arrDrawFigures.Add(t);
    }
    EXPECT_EQ(nullptr, CreateDrawTool(11, host, p)) << "marks are placed from the data";
    auto info = std::make_unique<ATTLineViewInfo>();
    p->GetATTLineViewInfo(info.get());
    const int tools = info->nTools;
    EXPECT_EQ(10, tools);
    p->PutATTLineViewInfo(info.get());
    ASSERT_EQ(10, p->m_arrDrawFigures.GetSize());
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(i + 1, p->m_arrDrawFigures[i]->m_nKind);
        ASSERT_GE(p->m_arrDrawFigures[i]->m_arrPoints.GetSize(), 1);
        EXPECT_EQ(100000 + i + 1, p->m_arrDrawFigures[i]->m_arrPoints[0].value);
    }
    p->Invalidate(FALSE);
    p->UpdateWindow();
}
