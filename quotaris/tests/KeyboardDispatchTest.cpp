// The keyboard dispatcher: each wizard result type and short code as the pages it opens, the
// tabs it selects, the broadcasts it sends and the current, previous and index securities it
// leaves; the frame's function keys; Esc walking back through the page history.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quotaris/services/Broadcast.h"
#include "quotaris/services/KeyboardDispatch.h"
#include "quotaris/services/UnitCommands.h"
#include "platform/Conversions.h"
#include "platform/Input.h"

namespace {

// Everything the dispatcher did, one line each.
class RecordingDispatch : public CKeyboardDispatch
{
public:
    // The sink's lambda holds this object's address, so the destructor must take the sink down; a
    // broadcast after that would otherwise write into a dead log.
    RecordingDispatch()
    {
        SetBroadcastSink([this](UINT id, LPARAM p) { Broadcast(id, p); });
    }
    ~RecordingDispatch() override { SetBroadcastSink(nullptr); }

    std::vector<std::string> log;
    // Esc takes pages from the back, so "B" comes out first, then "A".
    std::vector<std::string> history {"A", "B"};

protected:
    // The overrides below replace the frame's actions with one log line each, in call order, so
    // comparing logs checks the order of the steps as well as their content.
    void OpenNamedPage(LPCWSTR name) override { log.push_back("open " + U8(name)); }
    void FocusActiveChild() override { log.push_back("focus"); }
    void SendHelperMessage(UINT m, WPARAM w, LPARAM) override
    {
        log.push_back("helper " + std::to_string(m) + " " + std::to_string(w));
    }
    void SendKeyToActiveView(UINT key) override { log.push_back("view key " + std::to_string(key)); }
    void RunCommand(UINT id) override { log.push_back("command " + std::to_string(id)); }
    void ForwardKeyToWizard(UINT key, LPARAM l) override
    {
        log.push_back("wizard " + std::to_string(key) + " " + std::to_string(l));
    }
    bool ActivatePage(const CString& name) override
    {
        log.push_back("activate " + U8(name));
        return true;
    }
    bool HasActiveChild() override { return true; }
    // An empty string stands for an exhausted history. FrameKeys relies on it: its third Esc
    // leaves no "activate" line.
    CString GetPrevPage() override
    {
        if (history.empty())
            return CString();
        const std::string page = history.back();
        history.pop_back();
        return CString(page.c_str());
    }

private:
    static std::string U8(const CString& s) { return QvToUtf8(s); }
    static std::string U8(LPCWSTR s) { return U8(CString(s)); }
    // The payload arrives as a bare LPARAM, so the id alone decides which structure it is read as;
    // each cast must match what the dispatcher sends for that id. The fields are turned into text
    // at once, so the log keeps no pointer to the sender's data. An id without a case logs its
    // number only.
    void Broadcast(UINT id, LPARAM p)
    {
        std::string line = "cmd " + std::to_string(id);
        switch (id) {
        case UCMD_SETSTOCK: {
            auto* r = (UNIT_SETSTOCK*)p;
            line += " " + U8(r->strCode) + " " + std::to_string(r->nMarket);
            break;
        }
        case UCMD_SETPERIOD:
        // Both ids carry two ints, so they share one reading: "cmd 3 9 1" is id 3 with the values
        // 9 and 1.
        case UCMD_SHOWINDICATOR: {
            auto* r = (int*)p;
            line += " " + std::to_string(r[0]) + " " + std::to_string(r[1]);
            break;
        }
        case UCMD_SHOWLIST: {
            auto* r = (UNIT_SHOWLIST*)p;
            line += " " + std::to_string(r->nKind) + " " + std::to_string(r->nListId) + " " +
                    std::to_string(r->nSortField) + " " + std::to_string(r->bOrder);
            break;
        }
        case UCMD_SELECTTAB: {
            auto* r = (UNIT_SELECTTAB*)p;
            line += " " + std::to_string(r->nMode) + " " + std::to_string(r->nPageId) + " " + U8(r->szName) + " " +
                    std::to_string(r->bSelect);
            break;
        }
        }
        log.push_back(line);
    }
};

using Log = std::vector<std::string>;
// The expected logs hold these words as plain numbers: SH appears as 18515 and SZ as 23123.
const int SH = MARKET_WORD_SH;
const int SZ = MARKET_WORD_SZ;

} // namespace

// Each case starts from a fresh dispatcher, whose current security is 600000 and whose previous
// one is empty. Opening 600010 with type 0 therefore leaves 600010 as current and 600000 as
// previous, while the index 000001 leaves both alone and only sets the index page flag. The same
// code with type 5 is treated as a stock and does become the current one.
TEST(KeyboardDispatch, SecuritiesOpenTheirPageAndMoveTheCurrentOne)
{
    struct Case
    {
        const char* name;
        UINT type;
        // May carry bits above the market word: SZ | 0x10000 goes in, and the broadcast still says
        // 23123.
        int market;
        const char16_t* code;
        Log log;
        const char* cur;
        const char* prev;
        int indexPage;
    } cases[] = {
        {"type 0 stock", 0, SH, u"600010", {"open 个股分析", "cmd 1 600010 18515"}, "600010", "600000", 0},
        {"type 0 index", 0, SH, u"000001", {"open 大盘分析", "cmd 1 000001 18515"}, "600000", "", 1},
        {"type 5 index code as a stock",
         5,
         SH,
         u"000001",
         {"open 个股分析", "cmd 1 000001 18515"},
         "000001",
         "600000",
         0},
        {"type 17 keeps the previous one",
         17,
         SZ | 0x10000,
         u"000002",
         {"open 个股分析", "cmd 11 1 -1 分时走势 0", "focus", "cmd 1 000002 23123"},
         "000002",
         "",
         0},
        {"type 39 technical analysis",
         39,
         SH,
         u"600003",
         {"open 个股分析", "cmd 11 1 -1 技术分析 0", "focus", "cmd 1 600003 18515"},
         "600003",
         "",
         0},
        {"type 13 does nothing", 13, SH, u"600009", {}, "600000", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDispatch d;
        // The result is false for each type here, whether it opened a page or, like 13, did
        // nothing.
        EXPECT_FALSE(d.ExecuteKeyboardCommand(c.type, c.market, c.code, nullptr));
        EXPECT_EQ(c.log, d.log);
        EXPECT_EQ(CString(c.cur), d.m_strCurCode);
        EXPECT_EQ(CString(c.prev), d.m_strPrevCode);
        EXPECT_EQ(c.indexPage, d.m_bIndexPage);
    }
}

// Types 412 to 611 become indicators 0 to 199 by their distance from 412, so 611 gives 199; the
// neighbours 411 and 612 must send nothing. With type 39 the keyword adds one more broadcast after
// the security's own, and an unknown keyword adds none.
TEST(KeyboardDispatch, PeriodsIndicatorsAndKeywords)
{
    struct Case
    {
        UINT type;
        const char16_t* keyword;
        Log tail;
    } cases[] = {
        {20, nullptr, {"cmd 3 9 1"}},
        {24, nullptr, {"cmd 3 9 5"}},
        {26, nullptr, {"cmd 3 8 5"}},
        {30, nullptr, {"cmd 3 8 120"}},
        {412, nullptr, {"cmd 4 0 0"}},
        {611, nullptr, {"cmd 4 0 199"}},
        {612, nullptr, {}},
        {411, nullptr, {}},
        {39, u"SMX", {"cmd 1 600000 18515", "cmd 4 0 45"}},
        {39, u"PDMM", {"cmd 1 600000 18515", "cmd 3 9 1"}},
        {39, u"DXMM", {"cmd 1 600000 18515", "cmd 3 9 1"}},
        {39, u"OTHER", {"cmd 1 600000 18515"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        RecordingDispatch d;
        d.ExecuteKeyboardCommand(c.type, SH, u"600000", c.keyword);
        // Takes the last lines of the log, as many as expected. The min keeps the start iterator
        // inside the log when fewer lines were written, so a short log fails the comparison
        // instead of reading before its beginning.
        const Log tail(d.log.end() - std::min(d.log.size(), c.tail.size()), d.log.end());
        EXPECT_EQ(c.tail, tail);
        // An empty expected tail matches whatever was logged, so the size check is what proves
        // that 411 and 612 did nothing. Type 39 is exempt because its page and tab lines come
        // before the tail.
        if (c.type != 39) {
            EXPECT_EQ(c.tail.size(), d.log.size());
        }
    }
}

// The market passed is 0, so the one in the broadcast comes from the code itself or from the
// current security: "03" sends 000001 with 18515, "04" sends 399001 with 23123, and "01" stays on
// 600000. "1" and type 16's "61" open the same list 2 but differ in sort field and order, 7 0
// against 0 1.
TEST(KeyboardDispatch, ShortCodes)
{
    struct Case
    {
        UINT type;
        const char16_t* code;
        Log log;
    } cases[] = {
        {32, u"01", {"open 个股分析", "cmd 11 1 -1 逐笔明细 0", "focus", "cmd 1 600000 18515"}},
        {32, u"10", {"open 个股分析", "cmd 11 1 -1 基本资料 0", "focus", "cmd 1 600000 18515"}},
        {32, u"03", {"open 大盘分析", "cmd 11 1 -1 分时走势 0", "focus", "cmd 1 000001 18515"}},
        {32, u"04", {"open 大盘分析", "cmd 11 1 -1 分时走势 0", "focus", "cmd 1 399001 23123"}},
        {32, u"05", {"cmd 11 1 -1 分时走势 0", "focus"}},
        {32, u"06", {"open 分类报价", "cmd 11 1 1 自选股 1", "cmd 7 4 0 0 1"}},
        {32, u"08", {"view key 119"}},
        {32, u"m", {"command 33121"}},
        {32, u"X", {"command 33123"}},
        {32, u"71", {"command 33502"}},
        {32, u"1", {"open 分类报价", "cmd 11 1 2 上证A 股 1", "cmd 7 0 2 7 0"}},
        {32, u"9", {"open 分类报价", "cmd 11 1 3 深证中小板 1", "cmd 7 0 38 7 0"}},
        {16, u"61", {"open 分类报价", "cmd 11 1 2 上证A 股 1", "cmd 7 0 2 0 1"}},
        {16, u"65", {"open 分类报价", "cmd 11 1 2 上证基金 1", "cmd 7 0 4 0 1"}},
        {40, u"83", {"open 综合排名", "cmd 7 0 13 0 0"}},
        {41, u"25", {"open 3x3股同列", "cmd 11 1 -1 多股同列 0", "helper 1160 0", "helper 256 34"}},
        {41, u"99", {"open 3x3股同列", "cmd 11 1 -1 多股同列 0", "helper 1160 0", "helper 256 34"}},
        {32, u"07", {}},
        {16, u"60", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QvToUtf8(CString(c.code)));
        RecordingDispatch d;
        d.ExecuteKeyboardCommand(c.type, 0, c.code, nullptr);
        EXPECT_EQ(c.log, d.log);
    }
    // "25" and "99" leave identical logs, so the list parameter is checked apart. One dispatcher
    // runs both, and the value must still be 6 after "99".
    RecordingDispatch d;
    d.ExecuteKeyboardCommand(41, 0, u"25", nullptr);
    EXPECT_EQ(6, d.m_nListParam);
    d.ExecuteKeyboardCommand(41, 0, u"99", nullptr);
    EXPECT_EQ(6, d.m_nListParam);
    // "05" twice returns to the tab it started from, opening no page.
    d.log.clear();
    // The 41 calls before this selected the tab 多股同列, yet the first "05" still goes to 分时走势 and
    // the second to 技术分析.
    d.ExecuteKeyboardCommand(32, 0, u"05", nullptr);
    d.ExecuteKeyboardCommand(32, 0, u"05", nullptr);
    EXPECT_EQ(CString(u"技术分析"), d.m_strCurTab);
    EXPECT_EQ((Log {"cmd 11 1 -1 分时走势 0", "focus", "cmd 11 1 -1 技术分析 0", "focus"}), d.log);
}

// One dispatcher takes the whole sequence, so the Esc presses share one history. F9 and the third
// Esc must add no line.
TEST(KeyboardDispatch, FrameKeys)
{
    RecordingDispatch d;
    d.HandleKeyDown(VK_F10, 1, 0);
    d.HandleKeyDown(VK_F1, 1, 0);
    d.HandleKeyDown(VK_ESCAPE, 1, 0);
    d.HandleKeyDown(VK_ESCAPE, 1, 0);
    d.HandleKeyDown(VK_ESCAPE, 1, 0);
    // The wizard gets repeat count and flags packed into one LPARAM, flags in the high word: 7 *
    // 65536 + 1 = 458753. The next key has count 2 and flags 0, which gives plain 2.
    d.HandleKeyDown('6', 1, 7);
    d.HandleKeyDown(VK_NUMPAD0 + 3, 2, 0);
    d.HandleKeyDown(VK_F9, 1, 0);
    const Log expect = {
        "open 个股分析",
        "cmd 11 1 -1 基本资料 0",
        "focus",
        "cmd 1 600000 18515",
        "open 个股分析",
        "cmd 11 1 -1 逐笔明细 0",
        "focus",
        "cmd 1 600000 18515",
        "activate B",
        "activate A",
        "wizard 54 458753",
        "wizard 99 2",
    };
    EXPECT_EQ(expect, d.log);
}
