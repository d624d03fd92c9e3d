// The keyboard wizard: the index (short codes, securities by every spelling, extra names), the
// matching of typed text to its first results, the result list's keys, the hand-over to the
// frame, and the popup's input line driven by real keys and the input method.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Input.h"
#include "quotaris/quotes/KeyBoardWnd.h"
#include "quotaris/tests/IntradayFixture.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"
#include "tickvault/CommonFun.h"

using namespace intraday;

namespace {

std::string Code(const KEYWIZARDREC& r) { return QvToUtf8(CString(r.szCode)); }

std::vector<std::string> Codes(CKeyWizardArray& a, int n)
{
    std::vector<std::string> out;
    KEYWIZARDREC r;
    for (int i = 0; i < n && a.GetAt(i, r); ++i)
        out.push_back(Code(r));
    return out;
}

} // namespace

class WizardTest : public MarketTest
{
protected:
    void SetUp() override
    {
        MarketTest::SetUp();
        // Polyphones (行 hang/xing, 长 chang/zhang), two securities of one name, one code in both
        // markets, a warrant in each market.
        AddMarket(SH, {{"000001", u"上证指数"},
                       {"580001", u"宝钢认购"},
                       {"600000", u"浦发银行"},
                       {"600036", u"招商银行"},
                       {"600600", u"青岛啤酒"},
                       {"601166", u"兴业银行"}});
        AddMarket(SZ, {{"000001", u"平安银行"},
                       {"000066", u"长城电脑"},
                       {"000600", u"浦发银行"},
                       {"031001", u"侨城认购"},
                       {"399001", u"深证成指"}});
    }
    void TearDown() override
    {
        theApp.m_pMainWnd = nullptr;
        MarketTest::TearDown();
    }
    CSmartKeyboardWnd wizard;
};

TEST_F(WizardTest, TheIndexStartsWithTheShortCodesThenEverySpellingOfEachSecurity)
{
    wizard.BuildIndex(mng.get());
    CKeyWizardArray& index = wizard.Index();
    KEYWIZARDREC r;
    ASSERT_TRUE(index.GetAt(0, r));
    EXPECT_EQ("1", Code(r));
    EXPECT_EQ(32, r.nType);
    ASSERT_TRUE(index.GetAt(96, r));
    EXPECT_EQ("QUIT", Code(r));
    ASSERT_TRUE(index.GetAt(97, r));
    EXPECT_EQ("000001", Code(r));
    EXPECT_EQ(SH, r.wMarket);
    EXPECT_EQ(-1, r.nImage);
    EXPECT_EQ(CString(u"000001"), CString(r.szKey));
    // 招商银行 reads two ways, 长城电脑 too; every other name one.
    int zsy = 0, cc = 0;
    for (int i = 97; index.GetAt(i, r); ++i) {
        zsy += Code(r) == "600036";
        cc += Code(r) == "000066";
    }
    EXPECT_EQ(2, zsy);
    EXPECT_GE(cc, 2);
    // Look-ups by key are right on the unsorted index.
    for (const char16_t* key : {u"day", u"600036", u"quit", u"1"}) {
        ASSERT_TRUE(index.FindByKey(key, r)) << QvToUtf8(CString(key));
        EXPECT_EQ(CString(key), CString(r.szKey));
    }
    EXPECT_FALSE(index.FindByKey(u"nosuchkey", r));
}

TEST_F(WizardTest, TypedTextGivesPrefixMatchesFirstEachGroupInIndexOrder)
{
    wizard.BuildIndex(mng.get());
    struct Case
    {
        const char16_t* text;
        std::vector<std::string> first;
        int count; // -1: not checked
    } cases[] = {
        {u"zsyh", {"600036"}, 1},
        {u"ZSYX", {"600036"}, 1},
        {u"zsy", {"EMA", "600036"}, 2},
        {u"pfyh", {"600000", "000600"}, 2},
        {u"day", {"DAY"}, -1},
        {u"rx", {"DAY"}, -1},
        {u"kline", {"K"}, 1},
        {u"000001", {"000001", "000001"}, 2},
        {u"6",
         {"6", "61", "62", "63", "64", "65", "66", "67", "68", "69", "MIN60", "600000", "600036", "600600", "601166"},
         -1},
        {u"qqqq", {}, 0},
    };
    for (const Case& c : cases) {
        wizard.Search(CString(c.text));
        const int n = wizard.Results().GetCount();
        SCOPED_TRACE(QvToUtf8(CString(c.text)));
        EXPECT_EQ(c.first, Codes(wizard.Results(), (int)c.first.size()));
        if (c.count >= 0) {
            EXPECT_EQ(c.count, n);
        }
    }
    // "6": every match that starts with it comes before every one that only contains it.
    wizard.Search(u"6");
    bool inner = false;
    KEYWIZARDREC r;
    for (int i = 0; wizard.Results().GetAt(i, r); ++i) {
        const bool prefix = r.szKey[0] == u'6' || r.szSpell[0] == u'6';
        EXPECT_FALSE(inner && prefix) << Code(r);
        inner = inner || !prefix;
    }
    // The empty text lists the whole index; the matcher of the folder editor is the same.
    wizard.Search(u"");
    EXPECT_EQ(wizard.Index().GetCount(), wizard.Results().GetCount());
    CKeyWizardArray into;
    wizard.SearchInto("ZSYH", into);
    EXPECT_EQ(std::vector<std::string> {"600036"}, Codes(into, 5));
}

TEST_F(WizardTest, ExtraNamesAreReadUpToTheFirstLineShortOfAField)
{
    std::filesystem::create_directories(PathOf("Data/FinData"));
    std::u16string text = u"\xFEFF";
    text += u"600000,a,浦发甲,b,PFJ\r\n"; // Shanghai A share
    text += u"000002,a,万科乙,b,wky\r\n"; // only in Shenzhen? not in either cache: skipped
    text += u"000066,a,长城乙,b,ccy\r\n"; // Shenzhen A share
    text += u"000001,a,平安,b\r\n";       // four fields: the reading ends here
    text += u"600036,a,招商乙,b,zsyz\r\n";
    std::ofstream(PathOf("Data/FinData/dname.dat"), std::ios::binary)
        .write(reinterpret_cast<const char*>(text.data()), (std::streamsize)(text.size() * 2));
    wizard.BuildIndex(mng.get());
    struct Case
    {
        const char16_t* text;
        const char* code;
        uint16_t market;
    } cases[] = {{u"pfj", "600000", SH}, {u"ccy", "000066", SZ}};
    for (const Case& c : cases) {
        wizard.Search(c.text);
        ASSERT_EQ(1, wizard.Results().GetCount()) << c.code;
        KEYWIZARDREC r;
        wizard.Results().GetAt(0, r);
        EXPECT_EQ(c.code, Code(r));
        EXPECT_EQ(c.market, r.wMarket);
        EXPECT_EQ(0, r.nImage);
    }
    for (const char16_t* none : {u"wky", u"zsyz"}) {
        wizard.Search(none);
        EXPECT_EQ(0, wizard.Results().GetCount()) << QvToUtf8(CString(none));
    }
}

TEST_F(WizardTest, ListKeysMoveTheFirstVisibleResultAndTheSelection)
{
    std::vector<KEYWIZARDREC> thirty(30);
    for (int i = 0; i < 30; ++i) {
        std::memset(&thirty[i], 0, sizeof(KEYWIZARDREC));
        thirty[i].szCode[0] = (WCHAR)(u'A' + i);
    }
    struct Case
    {
        int first, selected;
        UINT key;
        int wantFirst, wantSelected;
    } cases[] = {
        {0, 0, VK_END, 19, 10}, // results 20..30 on screen... see below
        {0, 3, VK_HOME, 0, 0},    {0, 10, VK_DOWN, 1, 10}, {0, 4, VK_DOWN, 0, 5},
        {1, 0, VK_UP, 0, 0},      {0, 3, VK_NEXT, 11, 3},  {22, 2, VK_NEXT, 22, 7},
        {22, 0, VK_PRIOR, 11, 0}, {0, 5, VK_PRIOR, 0, 0},  {19, 10, VK_DOWN, 19, 10},
    };
    wizard.Results().Assign(thirty.data(), 30);
    // With 30 results and 11 rows End shows results 23 to 30 with the last one selected.
    cases[0] = {0, 0, VK_END, 22, 7};
    for (const Case& c : cases) {
        wizard.SetScrollState(c.first, c.selected);
        wizard.NavigateKey(c.key);
        EXPECT_EQ(c.wantFirst, wizard.GetFirstVisible()) << c.key << " from " << c.first << "," << c.selected;
        EXPECT_EQ(c.wantSelected, wizard.GetSelectedRow()) << c.key << " from " << c.first << "," << c.selected;
    }
    // End without results selects nothing.
    wizard.Results().Clear();
    wizard.SetScrollState(0, 0);
    wizard.NavigateKey(VK_END);
    EXPECT_EQ(0, wizard.GetFirstVisible());
    EXPECT_EQ(0, wizard.GetSelectedRow());
    EXPECT_FALSE(wizard.RunSelection());
}

TEST_F(WizardTest, ChosenResultsReachTheDispatcherAndSetTheCurrentList)
{
    FakeFrame frame;
    theApp.m_pMainWnd = &frame;
    wizard.BuildIndex(mng.get());
    struct Case
    {
        const char16_t* text;
        int listParam;
        std::vector<std::string> log;
    } cases[] = {
        {u"zsyh", CCommonFun::TranslateStockType(STOCKTYPE_SH_A), {"open 个股分析", "broadcast 1 600036"}},
        {u"bgrg", 5, {"open 个股分析", "broadcast 1 580001"}},
        {u"qcrg", 16, {"open 个股分析", "broadcast 1 031001"}},
        {u"day", 16, {"broadcast 3"}},
        {u"szzs", CCommonFun::TranslateStockType(STOCKTYPE_SH_INDEX), {"open 大盘分析", "broadcast 1 000001"}},
    };
    for (const Case& c : cases) {
        frame.log.clear();
        wizard.Search(c.text);
        EXPECT_TRUE(wizard.RunSelection()) << QvToUtf8(CString(c.text));
        EXPECT_EQ(c.log, frame.log) << QvToUtf8(CString(c.text));
        EXPECT_EQ(c.listParam, frame.m_nListParam) << QvToUtf8(CString(c.text));
    }
}

TEST_F(WizardTest, TheInputLineByRealKeys)
{
    FakeFrame frame;
    LPCWSTR cls = AfxRegisterWndClass(0, 0, (HBRUSH)::GetStockObject(WHITE_BRUSH), 0);
    ASSERT_TRUE(frame.CreateEx(0, cls, u"main", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 800, 0, 0));
    theApp.m_pMainWnd = &frame;
    CKeyBoardWnd popup;
    ASSERT_TRUE(popup.Create(&frame));
    CSmartKeyboardWnd& list = popup.m_wndSmart;
    list.BuildIndex(mng.get());
    CInputEdit& input = popup.m_wndInput;
    HWND h = input.GetSafeHwnd();
    input.SetFocus();

    // Digits up to six; a seventh leaves the line as it is.
    for (UINT k : {u'6', u'0', u'0', u'0', u'3', u'6', u'7'})
        qvtest::Key(h, k);
    EXPECT_EQ(CString(u"600036"), input.GetText());
    EXPECT_TRUE(popup.IsWindowVisible());
    EXPECT_TRUE(list.IsWindowVisible());
    EXPECT_EQ(1, list.Results().GetCount());
    // Backspace down to nothing hides the popup.
    for (int i = 0; i < 6; ++i)
        qvtest::Key(h, VK_BACK);
    EXPECT_TRUE(input.GetText().IsEmpty());
    EXPECT_FALSE(popup.IsWindowVisible());

    // The frame hands the first key to the hidden popup's line; the popup shows with it.
    const auto type = [&](std::initializer_list<UINT> keys) {
        bool first = true;
        for (UINT k : keys) {
            if (first && !popup.IsWindowVisible()) {
                input.SetFocus();
                input.SendMessage(WM_KEYDOWN, k, 1);
            } else
                qvtest::Key(h, k);
            first = false;
        }
    };
    // No match: the list says so and Enter runs nothing.
    type({u'Q', u'Q', u'Q'});
    EXPECT_EQ(0, list.Results().GetCount());
    popup.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    qvtest::SaveWindowPng(popup.GetSafeHwnd(), "KeyboardWizard_NoMatch");
    frame.log.clear();
    qvtest::Key(h, VK_RETURN);
    EXPECT_TRUE(frame.log.empty());
    EXPECT_FALSE(popup.IsWindowVisible());

    // Initials under the input method, then Escape clears and hides.
    input.SetFocus();
    popup.ShowPopup();
    qvtest::ImeCompose(h, u"z", nullptr);
    qvtest::ImeCompose(h, u"zs", nullptr);
    EXPECT_EQ(CString(u"ZS"), input.GetText());
    EXPECT_TRUE(popup.IsWindowVisible());
    popup.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    qvtest::SaveWindowPng(popup.GetSafeHwnd(), "KeyboardWizard_Initials");
    qvtest::ImeCompose(h, nullptr, u"");
    qvtest::Key(h, VK_ESCAPE);
    EXPECT_TRUE(input.GetText().IsEmpty());
    EXPECT_FALSE(popup.IsWindowVisible());

    // Initials and Enter open the security.
    input.SetFocus();
    type({u'Z', u'S', u'Y', u'H'});
    frame.log.clear();
    qvtest::Key(h, VK_RETURN);
    EXPECT_EQ((std::vector<std::string> {"open 个股分析", "broadcast 1 600036"}), frame.log);
    EXPECT_FALSE(popup.IsWindowVisible());
    popup.DestroyWindow();
    frame.DestroyWindow();
}

TEST_F(WizardTest, TheCaretBlinksOnlyWhileThePopupShows)
{
    FakeFrame frame;
    LPCWSTR cls = AfxRegisterWndClass(0, 0, (HBRUSH)::GetStockObject(WHITE_BRUSH), 0);
    ASSERT_TRUE(frame.CreateEx(0, cls, u"main", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 800, 0, 0));
    theApp.m_pMainWnd = &frame;
    CKeyBoardWnd popup;
    ASSERT_TRUE(popup.Create(&frame));
    const HWND h = popup.m_wndInput.GetSafeHwnd();
    // A tick due for the input line stays in its queue until read.
    const auto tickDue = [h] {
        Sleep(260);
        MSG msg;
        return PeekMessageW(&msg, h, WM_TIMER, WM_TIMER, PM_NOREMOVE) != FALSE;
    };
    // Hidden: the first tick ends the blink.
    EXPECT_TRUE(tickDue());
    qvtest::PumpMessages();
    EXPECT_FALSE(tickDue());
    // Shown: it blinks; hidden again, its next tick is its last.
    popup.ShowPopup();
    EXPECT_TRUE(tickDue());
    qvtest::PumpMessages();
    EXPECT_TRUE(tickDue());
    popup.ShowWindow(SW_HIDE);
    qvtest::PumpMessages();
    EXPECT_FALSE(tickDue());
    popup.DestroyWindow();
    frame.DestroyWindow();
}
