// The ranking units on the layout's "综合排名" page (a 3x3 grid): a ranking reply fills every
// unit's own table (kind k reads table k - 1) and the cache file; the arrow keys move the
// selection and hand it across the grid, wrapping its rows and columns; Enter makes the unit's
// items the current list (kind 8) and opens the security; the row chosen by a click or by Up and
// Down is drawn selected. The cache files are read only when whole; value texts by kind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <tuple>

#include "quotaris/quotes/StockRankWnd.h"
#include "quotaris/services/UnitCommands.h"
#include "quotaris/tests/PanelFixture.h"
#include "testing/ShownPixels.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"
#include "tickvault/EngineKinds.h"

using namespace panel;

namespace {

const char* const kCodes[6] = {"600000", "600036", "000001", "010107", "201000", "900901"};
const char* const kNames[6] = {"浦发银行", "招商银行", "上证指数", "21国债⑺", "R003", "云赛B股"};

// A ranking reply: fifteen head bytes, then ten blocks of ten items; block b's item i is stock
// (b + i) % 6 with a value that tells block and row apart.
Bytes RankReply()
{
    Bytes b;
    b.u16(0x2304).u8(1).i32(0).i32(1).i32(2);
    for (int block = 0; block < 10; ++block)
        for (int row = 0; row < 10; ++row) {
            const char* code = kCodes[(block + row) % 6];
            std::string c(code);
            c.resize(10, '\0');
            std::string name(CStringA(CString(QvFromUtf8(kNames[(block + row) % 6]))));
            name.resize(32, '\0');
            b.u16(SH);
            b.s += c;
            b.s += name;
            const float prev = 10.0f + row;
            b.f32(prev).f32(row % 3 == 2 ? prev : prev * (block % 2 == 0 ? 1.05f : 0.95f)).i32(1000 * row);
            // Change ratios as fractions, amounts in 10,000s, the others in percent or plain.
            b.f32(block == 0   ? 0.1f - 0.01f * row
                  : block == 1 ? -0.1f + 0.01f * row
                  : block == 9 ? 52000.0f - 3000.0f * row
                               : (float)(block + 1) * 1.1f - 0.1f * row);
        }
    return b;
}

std::string ActivePage(CMainFrame* frame)
{
    WCHAR name[260] = {};
    frame->GetCurrentPanehostName(name, 260);
    return QvToUtf8(CString(name));
}

} // namespace

class RankPageTest : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        frame->OnPanehostOpen(u"综合排名");
        qvtest::PumpMessages();
        CFrameWnd* child = frame->GetActiveFrame();
        ASSERT_NE(nullptr, child);
        auto* doc = DYNAMIC_DOWNCAST(CPanehostDoc, child->GetActiveDocument());
        ASSERT_NE(nullptr, doc);
        for (int i = 0; i < 9; ++i) {
            CString name;
            name.Format(u"排名%d", i + 1);
            units[i] = dynamic_cast<CStockRankWnd*>(doc->GetBaseUnitWnd(name));
            ASSERT_NE(nullptr, units[i]) << i;
        }
    }
    // The unit at a grid place.
    CStockRankWnd* At(int row, int col) { return units[row * 3 + col]; }
    void Reply()
    {
        const Bytes b = RankReply();
        frame->OnEngineData(NOTIFY_RANKDATA, b.data(), b.size());
        units[0]->OnEngineData(REQTYPE_RANKDATA, 0);
        qvtest::PumpMessages();
    }
    // Where the selection is: the one unit with a selected row.
    std::pair<int, int> Selected(int& row)
    {
        std::pair<int, int> at {-1, -1};
        int found = 0;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (At(r, c)->GetSelectedRow() >= 0) {
                    at = {r, c};
                    row = At(r, c)->GetSelectedRow();
                    ++found;
                }
        EXPECT_LE(found, 1);
        return at;
    }

    CStockRankWnd* units[9] = {};
};

TEST_F(RankPageTest, AReplyFillsEveryUnitsTableAndTheCache)
{
    ASSERT_EQ(1, units[0]->GetMainRole());
    Reply();
    for (int i = 0; i < 9; ++i) {
        const int table = units[i]->GetKind() - 1;
        EXPECT_EQ(0, std::memcmp(&units[i]->GetItem(0), frame->m_RankTables[table], sizeof(RANKITEM)))
            << "unit " << i + 1 << " kind " << units[i]->GetKind();
    }
    EXPECT_STREQ("600000", units[0]->GetItem(0).code);
    EXPECT_FLOAT_EQ(0.1f, (float)units[0]->GetItem(0).value);

    // rk2.dat: date, 5, stock type, then the ten tables; the tenth stays zero.
    std::ifstream in(PathOf("Data/DpInfo/rk2.dat"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ((size_t)RANK_CACHE_BYTES, bytes.size());
    int32_t head[3];
    std::memcpy(head, bytes.data(), 12);
    EXPECT_EQ(kDay, head[0]);
    EXPECT_EQ(5, head[1]);
    EXPECT_EQ(2, head[2]);
    for (int t = 0; t < 9; ++t)
        EXPECT_EQ(0, std::memcmp(bytes.data() + 12 + 600 * t, frame->m_RankTables[t], 600)) << t;
    EXPECT_EQ(std::string(600, '\0'), bytes.substr(12 + 5400));

    EXPECT_FALSE(qvtest::SaveWindowPng(frame->GetSafeHwnd(), "RankPage_3x3").empty());
}

TEST_F(RankPageTest, TheCacheFileIsWrittenAgainOnlyWhenATableChanged)
{
    Reply();
    const std::string path = PathOf("Data/DpInfo/rk2.dat");
    // A write replaces the file by a new one: its inode and time tell whether it was written.
    auto inode = [&] {
        struct stat st;
        std::memset(&st, 0, sizeof(st));
        EXPECT_EQ(0, ::stat(path.c_str(), &st));
        return std::make_tuple(st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    };
    const auto first = inode();
    Reply();
    EXPECT_EQ(first, inode());

    frame->m_RankTables[0][0].value = 0.25f;
    units[0]->OnEngineData(REQTYPE_RANKDATA, 0);
    qvtest::PumpMessages();
    EXPECT_NE(first, inode());
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ((size_t)RANK_CACHE_BYTES, bytes.size());
    EXPECT_EQ(0, std::memcmp(bytes.data() + 12, frame->m_RankTables[0], 600));
    // The unit showing that table shows the new value.
    for (CStockRankWnd* u : units) {
        if (u->GetKind() == 1) {
            EXPECT_FLOAT_EQ(0.25f, (float)u->GetItem(0).value);
        }
    }
}

TEST_F(RankPageTest, ArrowKeysMoveAndHandTheSelectionAcrossTheGrid)
{
    Reply();
    const int last = units[0]->GetRowCount() - 1;
    ASSERT_GE(last, 3);
    struct Case
    {
        int row, col, sel; // where the selection starts
        UINT key;
        int toRow, toCol, toSel;
    } cases[] = {
        {0, 0, 2, VK_UP, 0, 0, 1}, // a move inside the unit
        {0, 0, 2, VK_DOWN, 0, 0, 3},
        {0, 0, 1, VK_UP, 2, 0, last},   // Up at the first item row: the unit above, wrapping
        {2, 1, last, VK_DOWN, 0, 1, 1}, // Down at the last: the unit below, wrapping
        {1, 1, last, VK_DOWN, 2, 1, 1},
        {1, 0, 4, VK_LEFT, 1, 2, 4}, // Left and Right wrap the columns and keep the row
        {1, 2, 4, VK_RIGHT, 1, 0, 4},
        {0, 1, 3, VK_RIGHT, 0, 2, 3},
    };
    for (const Case& c : cases) {
        UNIT_RANKSELECT start;
        start.nGridRow = c.row;
        start.nGridCol = c.col;
        start.nRow = c.sel;
        CBaseUnitWnd::BroadcastCommand(UCMD_RANKSELECT, (LPARAM)&start);
        int row = -1;
        ASSERT_EQ(std::make_pair(c.row, c.col), Selected(row));
        ASSERT_EQ(c.sel, row);
        At(c.row, c.col)->SendMessage(WM_KEYDOWN, c.key, 1);
        EXPECT_EQ(std::make_pair(c.toRow, c.toCol), Selected(row)) << c.row << c.col << " key " << c.key;
        EXPECT_EQ(c.toSel, row) << c.row << c.col << " key " << c.key;
    }
    // Down with nothing selected selects the first item row; a click on the title selects nothing.
    CBaseUnitWnd::BroadcastCommand(UCMD_CLEARSELECT, 0);
    units[4]->SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(1, units[4]->GetSelectedRow());
    const CRect title = units[4]->GetRowRect(0);
    units[4]->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(title.left + 5, title.top + 5));
    units[4]->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(title.left + 5, title.top + 5));
    EXPECT_EQ(1, units[4]->GetSelectedRow());
}

TEST_F(RankPageTest, EnterOpensTheSecurityWithTheUnitsItemsAsTheList)
{
    Reply();
    UNIT_RANKSELECT start;
    start.nGridRow = 0;
    start.nGridCol = 0;
    start.nRow = 2; // the second item: 600036
    CBaseUnitWnd::BroadcastCommand(UCMD_RANKSELECT, (LPARAM)&start);
    At(0, 0)->SendMessage(WM_KEYDOWN, VK_RETURN, 1);
    EXPECT_EQ(LISTKIND_DEFINED, frame->m_nListKind);
    EXPECT_EQ("个股分析", ActivePage(frame));
    EXPECT_EQ(CString(u"600036"), frame->m_strCurCode);
    EXPECT_EQ(SH, frame->m_nCurMarket);
    CArray<stockDefine>* list = frame->GetDefineList();
    ASSERT_EQ(units[0]->GetRowCount() - 1, (int)list->GetCount());
    EXPECT_STREQ("600000", list->GetAt(0).code);
    EXPECT_EQ(-1, (int)list->GetAt(0).index);
    EXPECT_EQ((int)SH, (int)list->GetAt(0).market);
}

class RankCacheTest : public PanelTest
{
protected:
    void TearDown() override
    {
        unit.reset();
        host.reset();
        PanelTest::TearDown();
    }
    CStockRankWnd* Make(const char16_t* param)
    {
        unit.reset();
        host = std::make_unique<PanelHost>(300, 240);
        unit = std::make_unique<CStockRankWnd>();
        unit->Create(host.get(), nullptr);
        unit->MoveWindow(0, 0, 300, 240);
        unit->Init(param);
        return unit.get();
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        std::filesystem::create_directories(PathOf("Data/DpInfo"));
        std::ofstream(PathOf("Data/DpInfo/" + name), std::ios::binary) << bytes;
    }
    // A cache image whose table t, item 0 has the code "60000t".
    static std::string Image(size_t size, int headBytes)
    {
        std::string s(size, '\0');
        for (int t = 0; headBytes + (t + 1) * 600 <= (int)size; ++t) {
            const std::string code = "60000" + std::to_string(t);
            std::memcpy(&s[headBytes + 600 * t + 2], code.data(), code.size());
        }
        return s;
    }

    std::unique_ptr<PanelHost> host;
    std::unique_ptr<CStockRankWnd> unit;
};

TEST_F(RankCacheTest, CachesAreReadOnlyWhole)
{
    struct Case
    {
        const char* what;
        const char16_t* param;
        std::string file;
        std::string bytes;
        const char* first; // code of the first item shown
    } cases[] = {
        {"a whole ranking cache", u"STOCKTYPE=5;COLUMN=3;", "rk5.dat", Image(6012, 12), "600002"},
        {"kind 10 reads the tenth table", u"STOCKTYPE=5;COLUMN=10;", "rk5.dat", Image(6012, 12), "600009"},
        {"one byte short", u"STOCKTYPE=5;COLUMN=3;", "rk5.dat", Image(6011, 12), ""},
        {"one byte over", u"STOCKTYPE=5;COLUMN=3;", "rk5.dat", Image(6013, 12), ""},
        {"an extra cache: rise for types up to 4", u"STOCKTYPE=2;MAINROLE=2;COLUMN=1;", "rkpd_2.dat", Image(2408, 8),
         "600000"},
        {"fall for the others; role 4 reads rkpd_2", u"STOCKTYPE=5;MAINROLE=4;COLUMN=2;", "rkpd_2.dat", Image(2408, 8),
         "600003"},
        {"an extra cache shows only kinds 1 and 2", u"STOCKTYPE=5;MAINROLE=3;COLUMN=5;", "rkpd_3.dat", Image(2408, 8),
         ""},
        {"a short extra cache", u"STOCKTYPE=2;MAINROLE=2;COLUMN=1;", "rkpd_2.dat", Image(2407, 8), ""},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(PathOf("Data/DpInfo"));
        Write(c.file, c.bytes);
        CStockRankWnd* u = Make(c.param);
        EXPECT_STREQ(c.first, u->GetItem(0).code) << c.what;
    }
}

TEST_F(RankCacheTest, SavedCachesComeBackAndReplaceTheOldFileWhole)
{
    for (int t = 0; t < 9; ++t) {
        const std::string code = "60003" + std::to_string(t);
        std::strcpy(frame->m_RankTables[t][0].code, code.c_str());
    }
    CStockRankWnd* u = Make(u"STOCKTYPE=2;MAINROLE=1;COLUMN=4;");
    EXPECT_STREQ("", u->GetItem(0).code);
    ASSERT_TRUE(u->SaveRankCache());
    EXPECT_FALSE(std::filesystem::exists(PathOf("Data/DpInfo/rk2.dat.tmp")));
    u = Make(u"STOCKTYPE=2;COLUMN=4;");
    EXPECT_STREQ("600033", u->GetItem(0).code);
    EXPECT_EQ(0, u->GetMainRole());
}

TEST(RankValues, TextsAndColoursByKind)
{
    struct Case
    {
        int kind;
        float value;
        const char* text;
        COLORREF colour;
    } cases[] = {
        {1, 0.0523f, "5.23%", RGB(255, 63, 64)}, {2, -0.031f, "-3.10%", RGB(0, 255, 0)},
        {3, 1.5f, "1.50%", RGB(255, 63, 64)},    {5, 0.0f, "0.00%", RGB(225, 225, 225)},
        {6, 2.345f, "2.35", RGB(255, 255, 0)},   {7, 123456.0f, "12.35亿", RGB(255, 255, 0)},
        {9, -12.5f, "-12.50%", RGB(0, 255, 0)},  {10, 98765.4f, "98765", RGB(255, 255, 0)},
    };
    for (const Case& c : cases) {
        COLORREF colour = 0;
        EXPECT_EQ(c.text, QvToUtf8(CStockRankWnd::ValueText(c.kind, c.value, colour))) << c.kind;
        EXPECT_EQ(c.colour, colour) << c.kind;
    }
}

TEST_F(RankPageTest, TheChosenRowIsDrawnSelectedAfterAClickAndAfterUpAndDown)
{
    Reply();
    CStockRankWnd* unit = At(1, 1);
    // The unit's picture: how many pixels of a row show the selection's dark blue.
    auto selectedPixels = [&](int row) {
        qvtest::PumpMessages();
        const qvtest::ShownImage img = qvtest::ShownPixels(unit->GetSafeHwnd());
        // Inside its edges: neighbouring rows share a line.
        const CRect r = unit->GetRowRect(row);
        int n = 0;
        for (int y = r.top + 1; y < r.bottom - 1; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += img.At(x, y) == 0x000080u;
        return n;
    };
    const CRect third = unit->GetRowRect(3);
    qvtest::Click(unit->GetSafeHwnd(), third.left + 10, third.CenterPoint().y);
    ASSERT_EQ(3, unit->GetSelectedRow());
    EXPECT_GT(selectedPixels(3), third.Width() * third.Height() / 4) << "the clicked row";
    qvtest::SaveWindowPng(unit->GetSafeHwnd(), "RankUnit_ClickedRow");
    qvtest::Key(unit->GetSafeHwnd(), VK_DOWN);
    ASSERT_EQ(4, unit->GetSelectedRow());
    EXPECT_GT(selectedPixels(4), third.Width() * third.Height() / 4) << "the row Down moved to";
    EXPECT_EQ(0, selectedPixels(3)) << "the row left";
    qvtest::Key(unit->GetSafeHwnd(), VK_UP);
    qvtest::Key(unit->GetSafeHwnd(), VK_UP);
    ASSERT_EQ(2, unit->GetSelectedRow());
    EXPECT_GT(selectedPixels(2), third.Width() * third.Height() / 4) << "the row Up moved to";
    EXPECT_EQ(0, selectedPixels(4));
}
