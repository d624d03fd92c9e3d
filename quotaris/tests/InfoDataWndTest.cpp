// The information text unit: the one line splitter (columns, double-byte characters, tabs, line
// ends), the provider banner, its rows by window height (none below 44 pixels, without dividing
// by zero), paging by keys and a picture of a text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Input.h"
#include "quotaris/shell/InfoDataWnd.h"
#include "quotaris/services/TextLines.h"
#include "quotaris/tests/WebUnitFixture.h"
#include "testing/WindowSnapshot.h"

namespace {

// Tests the line splitter alone and then the information window that shows its lines. Helpers
// build GBK text and pack it into the binary record that SetText reads. From there the tests
// follow the text through banner removal and splitting to the line count, the first visible line
// and the painted pixels. The row count comes from the window's height, so the paging tests size
// the window before they send keys.
std::vector<std::string> Lines(const std::string& text)
{
    CTextLines lines;
    lines.Split(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    std::vector<std::string> out;
    for (int i = 0; i < lines.GetCount(); ++i)
        out.push_back(lines.GetLine(i));
    return out;
}

// The std::string takes its own copy, so the bytes outlive the temporary result of the conversion.
std::string Gbk(const char16_t* text) { return std::string((const char*)WideToGbk(text)); }

// Lays out a record: the heading at the start, cut at 127 bytes, the text's byte length in four
// bytes at INFOTEXT_HEADER, and the text itself from INFOTEXT_TEXT on. Unused header bytes are
// zero.
std::string Record(const std::string& heading, const std::string& text)
{
    std::string r(INFOTEXT_TEXT, '\0');
    memcpy(&r[0], heading.data(), std::min<size_t>(heading.size(), 127));
    const uint32_t n = (uint32_t)text.size();
    memcpy(&r[INFOTEXT_HEADER], &n, 4);
    return r + text;
}

} // namespace

TEST(TextLines, SplitsByColumnsCharactersTabsAndLineEnds)
{
    const std::string zhong = Gbk(u"中");
    struct Row
    {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    // Limits are counted in bytes: 250 split into 100, 100 and 50. A double-byte character that
    // begins as byte 100 is kept whole, so its line grows to 101. A tab after one column becomes
    // four spaces, where a stop at column 4 would give three. The strings with an explicit length
    // need it for the zero byte, at which the plain constructor would stop.
    const std::vector<Row> rows = {
        {"250 columns", std::string(250, 'a'), {std::string(100, 'a'), std::string(100, 'a'), std::string(50, 'a')}},
        {"a character at column 100 stays whole",
         std::string(99, 'b') + zhong + "c",
         {std::string(99, 'b') + zhong, "c"}},
        {"tab", "A\tB", {"A    B"}},
        {"CR LF", "X\r\n\r\nY", {"X", "", "Y"}},
        {"control bytes", std::string("a\x01\x1F", 3) + "b", {"a..b"}},
        {"a zero byte", std::string("a\0b", 3), {"a.b"}},
        {"a last line feed adds no line", "x\n", {"x"}},
        {"nothing", "", {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Lines(row.text), row.lines) << row.name;
    // 101 columns on the line that holds the character.
    EXPECT_EQ(Lines(std::string(99, 'b') + zhong + "c")[0].size(), 101u);
}

TEST_F(WebUnitTest, TheTextStartsBehindTheProviderBanner)
{
    CInfoDataWnd unit;
    const std::string banner = (const char*)CInfoDataWnd::GetBanner();
    ASSERT_EQ(banner.size(), 59u);
    const std::string body = Gbk(u"上交所公告：某公司股票停牌一天。");
    // Everything up to the end of the banner is dropped, including the header line, so one line
    // remains. The body's 16 characters take 32 bytes and fit on it.
    std::string r = Record(Gbk(u"停牌公告"), "header line\n" + banner + body);
    unit.SetText(reinterpret_cast<const BYTE*>(r.data()));
    ASSERT_EQ(unit.GetLineCount(), 1);
    EXPECT_EQ(std::string(unit.GetLine(0)), body);
    EXPECT_EQ(unit.GetHeading(), CString(u"停牌公告"));
    // Without a banner nothing is cut, so the header line counts as well.
    r = Record("", "header line\n" + body);
    unit.SetText(reinterpret_cast<const BYTE*>(r.data()));
    EXPECT_EQ(unit.GetLineCount(), 2);
    unit.SetText(nullptr); // ignored
    EXPECT_EQ(unit.GetLineCount(), 2);
}

TEST_F(WebUnitTest, RowsFollowTheHeightAndKeysPage)
{
    CInfoDataWnd unit;
    Place(unit, 800, 500);
    // The height gives (500 - 22) / 22 = 21 whole rows, and there is one row rectangle more than
    // that.
    EXPECT_EQ(unit.GetRowsPerPage(), 21);
    ASSERT_EQ(unit.GetRowRectCount(), 22);
    // The rows share the 468 pixels below y = 32; 468 / 21 is 22 in whole pixels, so the first row
    // ends at 54.
    EXPECT_EQ(unit.GetRowRect(0), CRect(40, 32, 800 - 12, 32 + 468 / 21));
    std::string text;
    for (int i = 1; i <= 95; ++i)
        text += "line " + std::to_string(i) + "\n";
    std::string r = Record("t", text);
    unit.SetText(reinterpret_cast<const BYTE*>(r.data()));
    struct Step
    {
        UINT key;
        int first;
    };
    // 95 lines, 21 rows: the last page starts at 84.
    for (Step s : {Step {VK_END, 84}, Step {VK_HOME, 0}, Step {VK_NEXT, 21}, Step {VK_DOWN, 24}, Step {VK_PRIOR, 3},
                   Step {VK_UP, 0}, Step {VK_UP, 0}}) {
        unit.SendMessage(WM_KEYDOWN, s.key, 1);
        EXPECT_EQ(unit.GetFirstLine(), s.first) << s.key;
    }
    for (int i = 0; i < 40; ++i)
        unit.SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(unit.GetFirstLine(), 94); // at most the last line
    // Paging down from beyond the last page's start goes back to that start.
    unit.SendMessage(WM_KEYDOWN, VK_NEXT, 1);
    EXPECT_EQ(unit.GetFirstLine(), 84);

    // Too low for a row: nothing laid out, and paging divides by nothing.
    unit.MoveWindow(0, 0, 800, 40);
    EXPECT_EQ(unit.GetRowsPerPage(), 0);
    EXPECT_EQ(unit.GetRowRectCount(), 0);
    for (UINT key : {VK_NEXT, VK_PRIOR, VK_END, VK_DOWN})
        unit.SendMessage(WM_KEYDOWN, key, 1);
    // Painting must also cope with having no rows.
    unit.RedrawWindow();
    // A tall window gets as many rows as it holds.
    unit.MoveWindow(0, 0, 800, 2000);
    // This is 1978 / 22 = 89 whole rows plus the additional rectangle, 90 in all.
    EXPECT_EQ(unit.GetRowRectCount(), (2000 - 22) / 22 + 1);
}

TEST_F(WebUnitTest, PictureOfAnAnnouncement)
{
    CInfoDataWnd unit;
    Place(unit, 900, 400);
    std::string text = Gbk(
        u"关于某某股份有限公司股票交易异常波动的公告\r\n\r\n\t本公司及董事会全体成员保证公告内容的真实、准确和完整，"
        u"没有虚假记载、误导性陈述或者重大遗漏。本公司股票于近三个交易日内收盘价格涨幅偏离值累计达到百分之二十，"
        u"属于股票交易异常波动的情况。\r\n\r\n\t经核实，本公司目前生产经营正常，不存在应披露而未披露的重大信息。\r\n");
    std::string r = Record(Gbk(u"股票交易异常波动公告"), text);
    unit.SetText(reinterpret_cast<const BYTE*>(r.data()));
    unit.RedrawWindow();
    qvtest::PumpMessages();
    const std::vector<uint32_t> px = qvtest::ClientPixels(unit.m_hWnd);
    // The size is checked first because the next lines index the pixels as 900 to a row.
    ASSERT_EQ(px.size(), 900u * 400);
    // Column 5 of row 10; the mask drops the top byte, so only the colour is compared.
    EXPECT_EQ(px[10 * 900 + 5] & 0xFFFFFF, 0x303030u); // the title bar
    int yellow = 0;
    for (uint32_t p : px)
        yellow += (p & 0xFFFFFF) == 0xFFFF00;
    // Only pure yellow pixels count, and the loose lower bound leaves room for different fonts and
    // smoothing.
    EXPECT_GT(yellow, 500); // the text
    qvtest::SaveWindowPng(unit.m_hWnd, "InfoDataWnd_announcement");
}
