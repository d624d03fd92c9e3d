// The F10 unit: cutting received texts by the category tables (numbered headings, the composite
// index's star marks in text order, title marks, the "发送☆☆☆" fallback), codes that cannot name
// a file, reading a category back, rows by height (61 and 62 pixels), paging through 95 lines,
// tabs and their clicks, and a picture of a growth-board stock.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/Conversions.h"
#include "platform/Input.h"
#include "quotaris/quotes/StockF10Wnd.h"
#include "quotaris/services/TextLines.h"
#include "quotaris/services/UnitCommands.h"
#include "quotaris/tests/WebUnitFixture.h"
#include "testing/WindowSnapshot.h"

namespace {

// Checks the F10 text unit from both ends: StoreText cutting a received text into category files,
// and the window turning such files back into lines, pages and tabs. The storing tests build a
// quote record, call StoreText and read the results back through File and Section. The window
// tests write their category files first, because the unit loads one when a security is set or a
// category is selected. A category file is a four-byte stamp followed by GBK text, so expected
// Chinese text goes through Gbk before it is compared.
std::string Gbk(const char16_t* text) { return std::string((const char*)WideToGbk(text)); }

// The record starts zeroed, so copying at most size - 1 bytes of the name leaves a terminating
// zero. snprintf likewise cuts a code that is too long for its field.
QUOTEREC Record(WORD market, const char* code, const char16_t* name = u"")
{
    QUOTEREC r {};
    r.market = market;
    snprintf(r.code, sizeof r.code, "%s", code);
    const std::string n = Gbk(name);
    strncpy(r.name, n.c_str(), sizeof r.name - 1);
    return r;
}

// Index i holds the numeral of category i + 1 and pairs with kStockTitles[i], so both arrays must
// keep the same order and length.
const char16_t* const kNumerals[] = {u"一", u"二", u"三",   u"四",   u"五",   u"六",   u"七",   u"八",
                                     u"九", u"十", u"十一", u"十二", u"十三", u"十四", u"十五", u"十六"};
const char16_t* const kStockTitles[] = {u"最新提示", u"公司概况", u"财务分析", u"股东研究", u"股本股改", u"风险因素",
                                        u"公司报道", u"行业分析", u"公司大事", u"港澳分析", u"经营分析", u"主力追踪",
                                        u"分红扩股", u"高层治理", u"业内点评", u"关联个股"};

class F10Test : public WebUnitTest
{
protected:
    // The category is padded to three digits: category 2 of 600036 in Shanghai is
    // data/info/Sh/600036.002.
    std::string File(const char* tag, const char* code, int category)
    {
        char name[64];
        snprintf(name, sizeof name, "data/info/%s/%s.%03d", tag, code, category);
        return PathOf(name);
    }
    // The section of a category file, after its stamp.
    std::string Section(const char* tag, const char* code, int category, int32_t* stamp = nullptr)
    {
        const std::string bytes = ReadBytes(File(tag, code, category));
        // Fewer than four bytes cannot hold a stamp, and substr(4) would throw on them. The
        // substitute text matches no expected section, so the comparison fails readably; *stamp
        // then keeps the caller's value.
        if (bytes.size() < 4)
            return "<missing>";
        if (stamp)
            memcpy(stamp, bytes.data(), 4);
        return bytes.substr(4);
    }
};

// Makes m_quote public so that the picture test can put a stock name into it.
class TestF10 : public CStockF10Wnd
{
public:
    using CStockF10Wnd::m_quote;
};

} // namespace

TEST_F(F10Test, NumberedHeadingsCutSixteenFilesWithoutTheirHeadings)
{
    // This line stands before the first heading and must turn up in no section.
    std::string text = Gbk(u"本资料仅供参考\r\n");
    for (int i = 0; i < 16; ++i) {
        text += Gbk(kNumerals[i]) + Gbk(u"、========`") + Gbk(kStockTitles[i]) + Gbk(u"`========");
        text += "\r\nsection " + std::to_string(i + 1) + "\r\n";
    }
    const QUOTEREC r = Record(MARKET_WORD_SH, "600000");
    ASSERT_TRUE(CStockF10Wnd::StoreText(text.data(), text.size(), r, 20261214, true));
    for (int i = 1; i <= 16; ++i) {
        int32_t stamp = 0;
        // The heading is cut off but the line break after it stays, so category 2 reads
        // "\r\nsection 2\r\n" and ends right before the third heading.
        EXPECT_EQ(Section("Sh", "600000", i, &stamp), "\r\nsection " + std::to_string(i) + "\r\n") << i;
        EXPECT_EQ(stamp, 20261214);
    }
}

TEST_F(F10Test, StarMarksOfTheCompositeIndexAreCutInTextOrder)
{
    // Table order is 今日提示 (1), 证券要闻 (2), 市场分析 (3); the text has them the other way round.
    const std::string text =
        Gbk(u"☆市场分析☆ 大盘震荡。☆证券要闻☆ 要闻若干。☆今日提示☆ 今日无提示。") + std::string(60, ' ');
    const QUOTEREC r = Record(MARKET_WORD_SH, "000001");
    ASSERT_TRUE(CStockF10Wnd::StoreText(text.data(), text.size(), r, 7, true));
    // Each piece keeps its own mark and runs to the next mark in the text, whatever that one's
    // category. Taking the ends in table order would fail here: the mark of category 2 lies before
    // that of category 1.
    EXPECT_EQ(Section("Sh", "000001", 3), Gbk(u"☆市场分析☆ 大盘震荡。"));
    EXPECT_EQ(Section("Sh", "000001", 2), Gbk(u"☆证券要闻☆ 要闻若干。"));
    // The last piece runs to the end of the text, so the 60 spaces belong to it.
    EXPECT_EQ(Section("Sh", "000001", 1), Gbk(u"☆今日提示☆ 今日无提示。") + std::string(60, ' '));
}

TEST_F(F10Test, TitleMarksThenTheSendMarkerAsFallbacks)
{
    // No numbered headings: the titles between stars cut the text (only in the window's variant).
    const std::string marks = Gbk(u"开头☆公司概况☆概况文字☆财务分析☆财务文字");
    const QUOTEREC r = Record(MARKET_WORD_SH, "600036");
    // Exists is asked only if StoreText returned true; a false result alone satisfies the check.
    // This has to run before the call with true, which writes the very file looked for.
    EXPECT_FALSE(CStockF10Wnd::StoreText(marks.data(), marks.size(), r, 1, false) && Exists(File("Sh", "600036", 2)));
    ASSERT_TRUE(CStockF10Wnd::StoreText(marks.data(), marks.size(), r, 1, true));
    // Unlike a numbered heading, the title mark stays in its section. The text before the first
    // mark goes into neither file.
    EXPECT_EQ(Section("Sh", "600036", 2), Gbk(u"☆公司概况☆概况文字"));
    EXPECT_EQ(Section("Sh", "600036", 3), Gbk(u"☆财务分析☆财务文字"));
    // Neither: the text behind "发送☆☆☆" becomes category 1.
    const std::string sent = Gbk(u"路由信息发送☆☆☆最新提示：公司今日召开股东大会。");
    const QUOTEREC r2 = Record(MARKET_WORD_SH, "600037");
    ASSERT_TRUE(CStockF10Wnd::StoreText(sent.data(), sent.size(), r2, 1, true));
    // The marker goes too, along with everything before it.
    EXPECT_EQ(Section("Sh", "600037", 1), Gbk(u"最新提示：公司今日召开股东大会。"));
    // Nothing to cut by: nothing stored.
    const std::string plain = "plain text";
    EXPECT_FALSE(CStockF10Wnd::StoreText(plain.data(), plain.size(), Record(MARKET_WORD_SH, "600038"), 1, true));
}

TEST_F(F10Test, ACodeThatCannotNameAFileStoresNothing)
{
    const std::string sent = Gbk(u"发送☆☆☆正文");
    for (const char* code : {"../x", "", "a/b", "0123456789"}) {
        EXPECT_TRUE(CStockF10Wnd::CategoryPath(MARKET_WORD_SH, CString(QvFromUtf8(code)), 1).IsEmpty()) << code;
        CStockF10Wnd::StoreText(sent.data(), sent.size(), Record(MARKET_WORD_SH, code), 1, true);
    }
    // From data/info/Sh, "../x" would lead to exactly this file.
    EXPECT_FALSE(Exists(PathOf("data/info/x.001")));
    EXPECT_FALSE(Exists(PathOf("data/x.001")));
}

TEST_F(F10Test, ACategoryReadBackEndsWithTheEndMarkAndAShortFileHasStampZero)
{
    std::filesystem::create_directories(PathOf("data/info/Sh"));
    // The explicit length 4 keeps the zero bytes, at which a plain literal would end. The 250
    // letters have no line break, so they are split after every 100 bytes.
    WriteBytes(File("Sh", "600000", 1), std::string("\x05\x00\x00\x00", 4) + std::string(250, 'a'));
    WriteBytes(File("Sh", "600000", 2), "ab");
    TestF10 unit;
    unit.ProcessActivate2(true);
    unit.SetStock(u"600000", MARKET_WORD_SH);
    ASSERT_EQ(unit.GetLineCount(), 5); // 100, 100, 50, "", the end mark
    EXPECT_EQ(std::string(unit.GetLine(2)), std::string(50, 'a'));
    EXPECT_EQ(std::string(unit.GetLine(4)), Gbk(u"【 完 】"));
    EXPECT_EQ(unit.GetStamp(), 5);
    unit.SelectCategory(2, MARKET_WORD_SH, u"600000");
    ASSERT_EQ(unit.GetLineCount(), 2);
    EXPECT_EQ(std::string(unit.GetLine(0)), "");
    // The stamp drops from 5 to 0, so the previous category's value is not carried over.
    EXPECT_EQ(unit.GetStamp(), 0);
    // No file: the reading line stays.
    unit.SelectCategory(9, MARKET_WORD_SH, u"600000");
    ASSERT_EQ(unit.GetLineCount(), 1);
    EXPECT_EQ(std::string(unit.GetLine(0)), Gbk(u"正在读取数据..."));
}

TEST_F(F10Test, AnInactiveUnitTakesItsSecurityWhenActivated)
{
    TestF10 unit;
    UNIT_SETSTOCK s;
    s.strCode = u"600000";
    s.nMarket = MARKET_WORD_SH;
    EXPECT_EQ(unit.ProcessCommand(UCMD_SETSTOCK, (LPARAM)&s), 1);
    // The command was answered with 1, yet the code is not taken over before activation.
    EXPECT_TRUE(unit.GetCode().IsEmpty());
    unit.ProcessActivate2(true);
    EXPECT_EQ(unit.GetCode(), CString(u"600000"));
    BYTE state = 0;
    EXPECT_EQ(unit.ProcessCommand(UCMD_QUERYSTATE, (LPARAM)&state), 1);
    EXPECT_EQ(state, 1);
}

TEST_F(F10Test, RowsByHeightKeysAndTabs)
{
    {
        TestF10 low;
        Place(low, 600, 61);
        // A row takes 22 pixels and 40 are reserved: 61 - 40 = 21 holds no row, 62 - 40 = 22 holds
        // one.
        EXPECT_EQ(low.GetRowsPerPage(), 0);
        EXPECT_EQ(low.GetRowRectCount(), 0);
        low.MoveWindow(0, 0, 600, 62);
        EXPECT_EQ(low.GetRowsPerPage(), 1);
        low.DestroyWindow();
    }
    std::filesystem::create_directories(PathOf("data/info/Sz"));
    std::string text;
    for (int i = 1; i <= 93; ++i)
        text += "line " + std::to_string(i) + "\n";
    WriteBytes(File("Sz", "300001", 1), std::string(4, '\0') + text); // 93 lines, "", the end mark: 95
    WriteBytes(File("Sz", "300001", 2), std::string(4, '\0') + "category two");
    TestF10 unit;
    Place(unit, 1000, 40 + 30 * 22);
    ASSERT_EQ(unit.GetRowsPerPage(), 30);
    unit.ProcessActivate2(true);
    unit.SetStock(u"300001", MARKET_WORD_SZ);
    ASSERT_EQ(unit.GetLineCount(), 95);
    unit.SendMessage(WM_KEYDOWN, VK_END, 1);
    EXPECT_EQ(unit.GetFirstLine(), 90);
    unit.SendMessage(WM_VSCROLLBAR2, 6, 80);
    EXPECT_EQ(unit.GetFirstLine(), 80);
    unit.SendMessage(WM_KEYDOWN, VK_NEXT, 1);
    // A full page from 80 would reach 110, past the 95 lines; the view stops at 90, where End also
    // leads.
    EXPECT_EQ(unit.GetFirstLine(), 90);
    unit.SendMessage(WM_VSCROLLBAR2, 6, 93);
    unit.SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    // Single steps may pass the last page's start: 93 + 1 = 94 is the index of the last line.
    EXPECT_EQ(unit.GetFirstLine(), 94);
    unit.SendMessage(WM_KEYDOWN, VK_HOME, 1);
    EXPECT_EQ(unit.GetFirstLine(), 0);

    // The growth board has fifteen tabs: a click on the sixteenth does nothing.
    const CRect t16 = unit.GetTabRect(15);
    unit.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(t16.CenterPoint().x, t16.CenterPoint().y));
    EXPECT_EQ(unit.GetCategory(), 1);
    // Tab indexes count from 0 and categories from 1, so index 1 selects category 2.
    const CRect t2 = unit.GetTabRect(1);
    unit.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(t2.CenterPoint().x, t2.CenterPoint().y));
    EXPECT_EQ(unit.GetCategory(), 2);
    EXPECT_EQ(std::string(unit.GetLine(0)), "category two");
    unit.SendMessage(WM_LBUTTONUP, 0, 0);
}

TEST_F(F10Test, PictureOfAGrowthBoardStock)
{
    std::filesystem::create_directories(PathOf("data/info/Sz"));
    std::string text = Gbk(u"【最新提示】\r\n\t公司主营业务为锂电池材料的研发、生产和销售。\r\n\t2026年前三季度营业收入"
                           u"同比增长百分之二十三，"
                           u"净利润同比增长百分之十八，经营活动现金流量净额为正。\r\n\r\n【机构评级】\r\n\t近六个月内共"
                           u"有十二家机构给予买入评级。\r\n");
    WriteBytes(File("Sz", "300750", 1), std::string(4, '\0') + text);
    TestF10 unit;
    Place(unit, 1000, 400);
    unit.m_quote = Record(MARKET_WORD_SZ, "300750", u"宁德锂能");
    unit.ProcessActivate2(true);
    unit.SetStock(u"300750", MARKET_WORD_SZ);
    // Assigned again after SetStock, so the picture has this name whatever SetStock left in the
    // record.
    unit.m_quote = Record(MARKET_WORD_SZ, "300750", u"宁德锂能");
    unit.RedrawWindow();
    qvtest::PumpMessages();
    const std::vector<uint32_t> px = qvtest::ClientPixels(unit.m_hWnd);
    const CRect t1 = unit.GetTabRect(0), t16 = unit.GetTabRect(15);
    // Pixels lie row by row, so the index is y * 1000 + x; the 1000 must match the width given to
    // Place. The mask drops the top byte, leaving the colour.
    EXPECT_EQ(px[(t1.top + 3) * 1000 + t1.left + 3] & 0xFFFFFF, 0x000080u);   // the current tab
    EXPECT_EQ(px[(t16.top + 3) * 1000 + t16.left + 3] & 0xFFFFFF, 0x000000u); // no sixteenth
    qvtest::SaveWindowPng(unit.m_hWnd, "StockF10Wnd_growth_board");
}
