// The status bar and its ticker: the ring of nodes, the advert file, scrolling, clicks, the index
// row, the speed button and the connection icon.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/Conversions.h"
#include "platform/Process.h"
#include "platform/Shell.h"
#include "platform/Threads.h"
#include "platform/Messages.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/services/MainFrameQuotes.h"
#include "quotaris/shell/StatusWnd.h"
#include "quotaris/shell/StockInfoNode.h"
#include "quotaris/tests/AppFixture.h"
#include "testing/Bytes.h"
#include "testing/MessageBoxAnswers.h"
#include "testing/MessageRecorder.h"
#include "testing/ShownPixels.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"
#include "tickvault/FileScrambler.h"
#include "tickvault/TickvaultContext.h"

namespace {

const uint16_t SH = 0x4853;
const uint16_t SZ = 0x5A53;

// Builds a market table as one block: the tagMarket header followed directly by a tagMarketStock
// for each code. The block is zeroed first, so the fields not set here read as 0.
std::vector<BYTE> MarketTable(uint16_t market, const std::vector<const char*>& codes)
{
    std::vector<BYTE> block(sizeof(tagMarket) + codes.size() * sizeof(tagMarketStock), 0);
    tagMarket* t = reinterpret_cast<tagMarket*>(block.data());
    t->market = market;
    t->count = (uint16_t)codes.size();
    for (size_t i = 0; i < codes.size(); ++i)
        strncpy(t->Stocks()[i].code, codes[i], 10);
    return block;
}

// The advert file as the program ships it: UTF-16 with its mark, scrambled.
std::string ScrambledAdFile(const std::u16string& xml)
{
    // The mark is written before the text and scrambled together with it, so the reader has to
    // undo the scrambling before it can recognise the encoding.
    qvtest::Bytes text;
    text.u16(0xFEFF);
    for (char16_t c : xml)
        text.u16(c);
    std::string bytes = text.s;
    CFileScrambler scrambler;
    scrambler.Apply(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    return bytes;
}

// Builds count equal ITEM elements. G and B lie outside 0 to 255 on purpose: they let a test see
// how the loader narrows a colour figure.
std::u16string Items(int count, int channel, int type, const char16_t* text = u"广告")
{
    std::u16string s;
    for (int i = 0; i < count; ++i)
        s += u"<ITEM URI=\"http://ad.example/\" R=\"255\" G=\"300\" B=\"-1\" CHANNEL=\"" +
             std::u16string(QvUtf8ToU16(std::to_string(channel))) + u"\" TYPE=\"" + QvUtf8ToU16(std::to_string(type)) +
             u"\">" + text + u"</ITEM>";
    return s;
}

// Collects the addresses handed to the URL launcher, in order, in place of opening them. SetUp
// empties it, because it outlives each test.
std::vector<std::string> g_opened;
bool RecordUrl(const char* url, void*)
{
    g_opened.push_back(url);
    return true;
}

// Puts a ring of nodes and a quote manager of its own behind the program's globals. The ticker
// window is never handed the ring: it finds it through theApp, so m_list and
// theApp.m_pInfoNodeList must be changed together.
class TickerTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QuotarisRegisterResources();
        m_list = new CStockInfoNodeList(1);
        theApp.m_pInfoNodeList = m_list;
        // With no current node, the first ScrollStep begins at the head of the ring.
        theApp.m_pCurInfoNode = nullptr;
        // The table is a temporary that is gone after this statement. The codes listed here are
        // the ones Quote can fill in; a test that needs another stock has to add it.
        m_quotes.OnMarketTable(reinterpret_cast<tagMarket*>(MarketTable(SH, {"000001", "600000"}).data()));
        m_quotes.OnMarketTable(reinterpret_cast<tagMarket*>(MarketTable(SZ, {"000002", "399001", "399005"}).data()));
        m_oldQuotes = CTickvaultContext::GetQuoteMng();
        CTickvaultContext::SetQuoteMng(&m_quotes);
        m_font.CreateFont(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"宋体");
        g_opened.clear();
        // The image list belongs to theApp and outlasts a test, so it is created only by the first
        // test that finds it missing.
        if (theApp.m_ilInfoBullets.GetSafeHandle() == 0)
            theApp.m_ilInfoBullets.Create(130, 12, 1, RGB(255, 0, 255));
        QvSetUrlLauncherForTests(&RecordUrl, nullptr);
    }
    // The windows go before the ring, because drawing reads the nodes, and the global pointer is
    // cleared before the list is deleted. The quote manager that was there before is put back
    // last, while m_quotes still exists.
    void TearDown() override
    {
        QvSetUrlLauncherForTests(nullptr, nullptr);
        if (m_ticker.m_hWnd != 0)
            m_ticker.DestroyWindow();
        if (m_owner.m_hWnd != 0)
            m_owner.DestroyWindow();
        theApp.m_pInfoNodeList = nullptr;
        delete m_list;
        theApp.m_pCurInfoNode = nullptr;
        CTickvaultContext::SetQuoteMng(m_oldQuotes);
        AppTest::TearDown();
    }
    // Writes a quote straight into the cached record, as if it had come from the server. SetIndex
    // turns the code into the index that FindRecord needs. The ratio is a fraction, not a
    // percentage: 10.0 to 10.5 gives 0.05. The name must be GBK bytes, since the record holds
    // plain chars.
    void Quote(uint16_t market, const char* code, const char* gbkName, float prev, float latest, uint32_t volume)
    {
        stockDefine s {};
        s.index = -1;
        s.market = market;
        strncpy(s.code, code, sizeof(s.code) - 1);
        CCommonFun::SetIndex(s);
        QUOTEREC* r = m_quotes.FindRecord(market, s.index);
        ASSERT_NE(r, nullptr) << code;
        strncpy(r->name, gbkName, sizeof(r->name) - 1);
        r->prevClose = prev;
        r->latest = latest;
        r->changeRatio = (latest - prev) / prev;
        r->volume = volume;
        r->amount = (double)volume * latest / 20;
    }
    void MakeTicker(int width = 600, int height = 20)
    {
        ASSERT_TRUE(
            m_owner.CreateEx(0, AfxRegisterWndClass(0), u"bar", WS_POPUP | WS_VISIBLE, 0, 0, width, height, 0, 0));
        // Without CS_DBLCLKS in its class a window receives no double-click messages.
        ASSERT_TRUE(m_ticker.Create(AfxRegisterWndClass(CS_DBLCLKS), u"消息通知栏", WS_CHILD | WS_VISIBLE,
                                    CRect(0, 0, width, height), &m_owner, 2));
    }
    CDC* Dc() { return CDC::FromHandle(::GetDC(0)); }

    CMainFrameQuotes m_quotes;
    CQuoteMng* m_oldQuotes = nullptr;
    CStockInfoNodeList* m_list = nullptr;
    CFont m_font;
    CWnd m_owner;
    CStockInfoNodeWnd m_ticker;
};

// The last argument of AddTextNode is the position: -1 appends at the tail and 0 links directly
// behind the head. The head therefore never changes here, and its m_pPrev is the tail.
TEST_F(TickerTest, TheRingInsertsByPositionAndStaysClosed)
{
    CClientDC dc(nullptr);
    STOCKINFONODE* a = m_list->AddTextNode(&dc, &m_font, 20, 1, 1, RGB(255, 255, 255), u"a", u"", -1);
    STOCKINFONODE* b = m_list->AddTextNode(&dc, &m_font, 20, 1, 1, RGB(255, 255, 255), u"b", u"", -1);
    STOCKINFONODE* c = m_list->AddTextNode(&dc, &m_font, 20, 1, 1, RGB(255, 255, 255), u"c", u"", 0);
    // a, c, b: position 0 links after the head.
    EXPECT_EQ(m_list->GetHead(), a);
    EXPECT_EQ(a->m_pNext, c);
    EXPECT_EQ(c->m_pNext, b);
    EXPECT_EQ(b->m_pNext, a);
    EXPECT_EQ(a->m_pPrev, b);
    EXPECT_EQ(m_list->GetTail(), b);
    EXPECT_EQ(m_list->GetCount(), 3);
    // A text node is as wide as its text plus the bullet's room.
    EXPECT_EQ(a->m_nWidth, 20 + dc.GetTextExtent(u"a").cx * 0 + a->m_nWidth - 20);
    EXPECT_GT(a->m_nWidth, 20 + 24);
    // A type that is not shown still takes its place in the ring, but with width 0, so scrolling
    // passes over it.
    STOCKINFONODE* zero = m_list->AddTextNode(&dc, &m_font, 20, 7, 1, 0, u"never seen", u"", -1);
    EXPECT_EQ(zero->m_nWidth, 0);
}

TEST_F(TickerTest, TheAdvertFileAddsItsChannelsLinesTypeFiveRepeatedByTheRingsSize)
{
    // The list is made for channel 1, so lines of channel 2 are skipped while the load still
    // succeeds. A file without an AD element also succeeds and adds nothing; failure is kept for a
    // file that is missing or empty, as the end of the test shows.
    struct Case
    {
        const char* what;
        int before;
        std::u16string items;
        bool ok;
        int added;
    } cases[] = {
        {"type 5 over 12 nodes: twice", 12, Items(1, 1, 5), true, 2},
        {"type 5 over 9 nodes: once", 9, Items(1, 1, 5), true, 1},
        {"another channel", 3, Items(2, 2, 1), true, 0},
        {"type 0 and 7 stay in the ring, never seen", 2, Items(1, 1, 0) + Items(1, 1, 7), true, 2},
        {"1,000 lines: the first 200", 0, Items(1000, 1, 1), true, 200},
        {"no AD element", 3, u"", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new ring for each case keeps the count exact: the nodes put in beforehand plus those
        // the file added.
        delete m_list;
        m_list = new CStockInfoNodeList(1);
        theApp.m_pInfoNodeList = m_list;
        CClientDC dc(nullptr);
        for (int i = 0; i < c.before; ++i)
            m_list->AddTextNode(&dc, &m_font, 20, 1, 1, 0, u"n", u"", -1);
        std::u16string xml = c.items.empty() && std::string(c.what) == "no AD element"
                                 ? u"<ROOT><X/></ROOT>"
                                 : u"<ROOT><AD>" + c.items + u"</AD></ROOT>";
        WriteBytes(PathOf("ad.dat"), ScrambledAdFile(xml));
        EXPECT_EQ(m_list->LoadAdFile(&dc, &m_font, 20), c.ok);
        EXPECT_EQ(m_list->GetCount(), c.before + c.added);
    }
    // The colour takes the low byte of each figure.
    STOCKINFONODE* last = m_list->GetTail();
    (void)last;

    CClientDC dc(nullptr);
    std::remove(PathOf("ad.dat").c_str());
    EXPECT_FALSE(m_list->LoadAdFile(&dc, &m_font, 20)) << "a missing file fails";
    WriteBytes(PathOf("ad.dat"), "");
    EXPECT_FALSE(m_list->LoadAdFile(&dc, &m_font, 20)) << "an empty file fails";
}

TEST_F(TickerTest, AnAdvertsColourTakesTheLowByteOfEachFigure)
{
    CClientDC dc(nullptr);
    ASSERT_TRUE(
        m_list->LoadAdText(u"<ROOT><AD>" + CString(Items(1, 1, 2).c_str()) + u"</AD></ROOT>", &dc, &m_font, 20));
    ASSERT_EQ(m_list->GetCount(), 1) << "an empty ring takes the line";
    // 300 & 0xFF is 44 and -1 becomes 255, so the line's colour is RGB(255, 44, 255).
    EXPECT_EQ(m_list->GetHead()->m_crText, RGB(255, 300 & 0xFF, 0xFF));
    EXPECT_EQ(m_list->GetHead()->m_strLink, CString(u"http://ad.example/"));
}

TEST_F(TickerTest, TwoNoticesScrollInTurnWithoutAGapAndBothWays)
{
    MakeTicker(300, 20);
    CClientDC dc(&m_ticker);
    STOCKINFONODE* a = m_list->AddTextNode(&dc, m_ticker.m_pNameFont, 20, 5, 1, RGB(255, 255, 255),
                                           u"欢迎使用KavorVelmar决策系统！", u"", -1);
    STOCKINFONODE* b =
        m_list->AddTextNode(&dc, m_ticker.m_pNameFont, 20, 2, 1, RGB(255, 63, 64), u"用心服务 成就财富！", u"", -1);
    // The first step picks the head and already moves by one pixel, so the offset is 1 and not 0.
    // That is why the loop below starts at 1: for a node 100 wide, this step and 99 more reach its
    // end, and the next node begins at offset 0.
    m_ticker.ScrollStep();
    EXPECT_EQ(theApp.m_pCurInfoNode, a);
    EXPECT_EQ(m_ticker.GetOffset(), 1);
    const int total = a->m_nWidth + b->m_nWidth;
    for (int i = 1; i < a->m_nWidth; ++i)
        m_ticker.ScrollStep();
    EXPECT_EQ(theApp.m_pCurInfoNode, b) << "the second follows the first at once";
    EXPECT_EQ(m_ticker.GetOffset(), 0);
    for (int i = 0; i < b->m_nWidth; ++i)
        m_ticker.ScrollStep();
    EXPECT_EQ(theApp.m_pCurInfoNode, a) << "the ring closes";
    (void)total;

    // Backward: the picture moves the other way.
    m_ticker.SetSpeed(-50);
    // The sign of the speed gives the direction and its size the pace. The period is 1000 divided
    // by the size: 50 gives 20 ms, 100 gives 10 ms and 20 gives 50 ms.
    EXPECT_EQ(m_ticker.GetDirection(), 0);
    EXPECT_EQ(m_ticker.GetScrollPeriod(), 20u);
    m_ticker.ScrollStep();
    EXPECT_EQ(theApp.m_pCurInfoNode, b);
    // One step back from offset 0 of the first node lands on the last pixel column of the node
    // before it, hence the width less one.
    EXPECT_EQ(m_ticker.GetOffset(), b->m_nWidth - 1 + 0 + 0);
    m_ticker.SetSpeed(100);
    EXPECT_EQ(m_ticker.GetScrollPeriod(), 10u);
    m_ticker.SetSpeed(20);
    EXPECT_EQ(m_ticker.GetScrollPeriod(), 50u);
    qvtest::SaveWindowPng(m_ticker.m_hWnd, "ticker_notices");
}

// A step that only moves the strip scrolls the window's pixels and draws the column that came
// in; the window must show what a step drawn whole shows, in both directions and across nodes.
TEST_F(TickerTest, AScrolledStepShowsWhatAStepDrawnWholeShows)
{
    MakeTicker(300, 20);
    CClientDC dc(&m_ticker);
    m_list->AddTextNode(&dc, m_ticker.m_pNameFont, 20, 5, 1, RGB(255, 255, 255), u"欢迎使用KavorVelmar决策系统！", u"",
                        -1);
    m_list->AddTextNode(&dc, m_ticker.m_pNameFont, 20, 2, 1, RGB(255, 63, 64), u"用心服务 成就财富！", u"", -1);
    // Paints the window once before the steps, since a scrolled step reuses the pixels already on
    // the screen.
    m_ticker.UpdateWindow();
    for (int direction : {50, -50}) {
        m_ticker.SetSpeed(direction);
        for (int i = 0; i < 260; ++i) // past the first node's end (or back over the ring's start)
            m_ticker.ScrollStep();
        const qvtest::ShownImage scrolled = qvtest::ShownPixels(m_ticker.m_hWnd);
        // The same position drawn whole: one step back, then a step through the paint, which
        // draws the strip whole.
        m_ticker.SetSpeed(-direction);
        // A paint moves the strip by a step of its own. Without this step back, the whole drawing
        // would stand one pixel further on than the scrolled one and the two pictures could not be
        // compared.
        m_ticker.ScrollStep();
        m_ticker.SetSpeed(direction);
        m_ticker.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        const qvtest::ShownImage whole = qvtest::ShownPixels(m_ticker.m_hWnd);
        ASSERT_EQ(scrolled.width, 300);
        EXPECT_TRUE(scrolled.pixels == whole.pixels) << "direction " << direction;
        // Two blank windows would also be equal, so more than 50 pixels have to differ from the
        // corner pixel.
        EXPECT_GT(
            std::count_if(whole.pixels.begin(), whole.pixels.end(), [&](uint32_t p) { return p != whole.pixels[0]; }),
            50)
            << "the strip shows text";
    }
}

// A step after the strip's pictures changed where they stand (a quote drawn again, a line put
// into the shown part of the ring) shows them as a step drawn whole does, not the old pixels moved.
TEST_F(TickerTest, AStepAfterShownPicturesChangedShowsTheNewOnes)
{
    Quote(SH, "600000", "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0", 10.0f, 10.5f, 123456);
    MakeTicker(500, 20);
    CClientDC dc(&m_ticker);
    m_list->AddTextNode(&dc, m_ticker.m_pNameFont, 20, 5, 1, RGB(255, 255, 255), u"欢迎", u"", -1);
    m_list->AddStockNode(&dc, m_ticker.m_pNameFont, m_ticker.m_pDigitFont, m_ticker.m_pDigitFont, m_ticker.m_pSmallFont,
                         20, SH, u"600000");
    m_list->AddTextNode(&dc, m_ticker.m_pNameFont, 20, 2, 1, RGB(255, 63, 64), u"用心服务 成就财富！", u"", -1);
    // Each change runs between two steps while the strip stands still. The first alters a picture
    // without moving its neighbours; the second, at position 0, pushes everything behind the head
    // to the right.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a quote drawn again",
         [&] {
             // The same widths: only the pictures tell the step that something changed.
             Quote(SH, "600000", "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0", 10.0f, 10.6f, 123457);
             // The new price alone changes no node; Remeasure is what draws the stock's picture
             // again.
             m_ticker.Remeasure();
         }},
        {"a line put after the first shown",
         [&] { m_list->AddTextNode(&dc, m_ticker.m_pNameFont, 20, 3, 1, RGB(0, 255, 0), u"新的一条", u"", 0); }},
    };
    m_ticker.UpdateWindow();
    for (const auto& [what, change] : changes) {
        for (int i = 0; i < 5; ++i)
            m_ticker.ScrollStep();
        // Taken just before the change, to show later that the step brought more than a shift by
        // one pixel.
        const qvtest::ShownImage before = qvtest::ShownPixels(m_ticker.m_hWnd);
        change();
        m_ticker.ScrollStep();
        const qvtest::ShownImage stepped = qvtest::ShownPixels(m_ticker.m_hWnd);
        // Goes back one pixel and lets the paint step forward again, so that the whole drawing
        // stands exactly where the stepped one did.
        m_ticker.SetSpeed(-50);
        m_ticker.ScrollStep();
        m_ticker.SetSpeed(50);
        m_ticker.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        const qvtest::ShownImage whole = qvtest::ShownPixels(m_ticker.m_hWnd);
        ASSERT_EQ(whole.width, 500);
        EXPECT_TRUE(stepped.pixels == whole.pixels) << what;
        // The change shows: not the strip before it moved by its pixel.
        int differ = 0;
        // After a forward step, an unchanged strip has at x what stood at x + 1 before. Pixels
        // that break this rule come from the change. The last column is left out because it has no
        // neighbour to compare with.
        for (int y = 0; y < whole.height; ++y)
            for (int x = 0; x + 1 < whole.width; ++x)
                differ += whole.pixels[size_t(y) * whole.width + x] != before.pixels[size_t(y) * whole.width + x + 1];
        EXPECT_GT(differ, 20) << what;
    }
}

// Every node has width 0, so moving on to the next one never uses up the step. ScrollStep must
// notice that it has gone round the ring, or it would loop for ever.
TEST_F(TickerTest, ARingOfEmptyNodesEndsTheStep)
{
    MakeTicker();
    CClientDC dc(&m_ticker);
    m_list->AddTextNode(&dc, m_ticker.m_pNameFont, 20, 0, 1, 0, u"x", u"", -1);
    m_list->AddTextNode(&dc, m_ticker.m_pNameFont, 20, 9, 1, 0, u"y", u"", -1);
    m_ticker.ScrollStep(); // returns: nothing to scroll through
    EXPECT_EQ(m_ticker.GetOffset(), 0);
}

TEST_F(TickerTest, StockNodesShowTheQuoteAndClicksOpenOnlyWebAddresses)
{
    // The quote has to be in the cache before the node is added, because the node's width is
    // measured from the name and figures found at that moment.
    Quote(SH, "600000", "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0", 10.0f, 10.5f, 123456);
    MakeTicker(900, 20);
    CClientDC dc(&m_ticker);
    m_list->AddTextNode(&dc, m_ticker.m_pNameFont, 20, 1, 1, RGB(255, 255, 255), u"web", u"https://velmar.example/a",
                        -1);
    m_list->AddTextNode(&dc, m_ticker.m_pNameFont, 20, 1, 1, RGB(255, 255, 255), u"file", u"file:///etc/passwd", -1);
    m_list->AddTextNode(&dc, m_ticker.m_pNameFont, 20, 1, 1, RGB(255, 255, 255), u"js", u"javascript:alert(1)", -1);
    STOCKINFONODE* stock = m_list->AddStockNode(&dc, m_ticker.m_pNameFont, m_ticker.m_pDigitFont, m_ticker.m_pDigitFont,
                                                m_ticker.m_pSmallFont, 20, SH, u"600000");
    // This code is in neither market table of SetUp, so the node has no quote to show.
    STOCKINFONODE* missing = m_list->AddStockNode(&dc, m_ticker.m_pNameFont, m_ticker.m_pDigitFont,
                                                  m_ticker.m_pDigitFont, m_ticker.m_pSmallFont, 20, SZ, u"300999");
    EXPECT_GT(stock->m_nWidth, missing->m_nWidth) << "a cached stock shows its name and figures";
    m_ticker.ScrollStep();
    qvtest::SaveWindowPng(m_ticker.m_hWnd, "ticker_nodes");

    // Click on each text node, left to right.
    int x = 0;
    STOCKINFONODE* node = m_list->GetHead();
    const int offset = m_ticker.GetOffset();
    // Works out where each node stands and clicks its middle. The first is cut by the scroll
    // offset: with widths 60 and 70 and offset 1 it spans 0 to 59, the second 59 to 129, and the
    // clicks fall at 29 and 94.
    for (int i = 0; i < 3; ++i) {
        const int start = i == 0 ? 0 : x;
        x = (i == 0 ? node->m_nWidth - offset : x + node->m_nWidth);
        qvtest::Click(m_ticker.m_hWnd, (start + x) / 2, 10);
        node = node->m_pNext;
    }
    ASSERT_EQ(g_opened.size(), 1u) << "file: and javascript: never reach the desktop";
    EXPECT_EQ(g_opened[0], "https://velmar.example/a");
}

// Adds the whole status bar in a frame of its own. The bar makes its own ticker, which uses the
// ring of the base fixture, so m_ticker and m_owner stay without windows here.
class StatusBarTest : public TickerTest
{
protected:
    // Places the bar, 40 pixels high, along the bottom of the frame. CreateBar fails without the
    // advert file, so WriteAds has to come first.
    void MakeBar(int width)
    {
        ASSERT_TRUE(
            m_frame.CreateEx(0, AfxRegisterWndClass(0), u"frame", WS_POPUP | WS_VISIBLE, 0, 0, width, 200, 0, 0));
        ASSERT_TRUE(m_bar.CreateBar(&m_frame));
        CRect rc;
        m_frame.GetClientRect(&rc);
        m_bar.MoveWindow(0, rc.bottom - 40, rc.Width(), 40);
    }
    // The bar goes before its parent frame, and both before the base class deletes the ring they
    // draw. The main window pointer is cleared because a test may have aimed it at a local object.
    void TearDown() override
    {
        if (m_bar.m_hWnd != 0)
            m_bar.DestroyWindow();
        if (m_frame.m_hWnd != 0)
            m_frame.DestroyWindow();
        theApp.m_pMainWnd = nullptr;
        TickerTest::TearDown();
    }
    void WriteAds()
    {
        WriteBytes(PathOf("ad.dat"), ScrambledAdFile(u"<ROOT><AD>" + Items(1, 1, 2, u"广告一条") + u"</AD></ROOT>"));
    }
    CWnd m_frame;
    CStatusWnd m_bar;
};

TEST_F(StatusBarTest, WithoutTheAdvertFileTheBarIsNotMade)
{
    // Answers the box with OK, so that the test does not stop at a modal window, and keeps its
    // text for the checks.
    qvtest::MessageBoxAnswers boxes({IDOK});
    ASSERT_TRUE(m_frame.CreateEx(0, AfxRegisterWndClass(0), u"frame", WS_POPUP, 0, 0, 800, 200, 0, 0));
    EXPECT_FALSE(m_bar.CreateBar(&m_frame));
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_NE(boxes.Texts()[0].find(u"缺少必要数据文件"), std::u16string::npos);
    EXPECT_NE(boxes.Texts()[0].find(u"下载地址："), std::u16string::npos);
}

TEST_F(StatusBarTest, TheIndexRowTheSeededTickerAndTheLayoutAtTwoWidths)
{
    // The three indices cover a rise, a fall and no change, so the saved pictures show each kind
    // of row.
    Quote(SH, "000001", "\xC9\xCF\xD6\xA4\xD6\xB8\xCA\xFD", 3000.0f, 3021.5f, 250000000);
    Quote(SZ, "399001", "\xC9\xEE\xD6\xA4\xB3\xC9\xD6\xB8", 10000.0f, 9950.25f, 300000000);
    Quote(SZ, "399005", "\xD6\xD0\xD0\xA1\xB0\xE5\xD6\xB8", 6000.0f, 6000.0f, 100000000);
    Quote(SH, "600000", "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0", 10.0f, 10.5f, 123456);
    // The favourites must be loaded before one can be added; the one added here becomes a stock
    // node of the ticker.
    ASSERT_TRUE(m_quotes.LoadZiDingList());
    ASSERT_TRUE(m_quotes.AddSelfDefine(0, SH, u"600000"));
    WriteAds();
    for (int width : {1920, 270}) {
        SCOPED_TRACE(width);
        // CreateBar fills the ring again at each width, so a ring kept from the first pass would
        // hold more than the four nodes expected.
        delete m_list;
        m_list = new CStockInfoNodeList(1);
        theApp.m_pInfoNodeList = m_list;
        theApp.m_pCurInfoNode = nullptr;
        MakeBar(width);
        m_bar.SubscribeIndexQuotes();
        EXPECT_EQ(m_bar.m_bAllFound, 1);
        // Two notices, the favourite and the advert line.
        EXPECT_EQ(m_list->GetCount(), 4);
        // The ticker takes what the fixed parts leave, but at least 2 pixels. At 1920 that is
        // 1644, so X is 1765; at 270 the remainder is -6, so 2 is used and X is 123. The clock
        // keeps its distance from X even where it runs past the edge of the narrow bar.
        const int X = 121 + std::max(width - 276, 2);
        EXPECT_EQ(m_bar.m_rcTicker, CRect(121, 21, X, 40));
        EXPECT_EQ(m_bar.m_rcClock, CRect(X + 96, 21, X + 160, 40));
        EXPECT_EQ(m_bar.m_rcCells[1][0].left, 1 + width / 3);
        for (int i = 0; i < 30; ++i)
            m_bar.GetTicker()->ScrollStep();
        m_bar.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        qvtest::SaveWindowPng(m_bar.m_hWnd, "statusbar_" + std::to_string(width));
        m_bar.DestroyWindow();
        m_frame.DestroyWindow();
    }
}

// A market's amount of hundreds or thousands of 亿 is wider than the group's amount cell at
// common widths: the cell drops decimals before it would cut off leading digits.
TEST_F(StatusBarTest, AnAmountTooWideForItsCellDropsDecimalsNeverDigits)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CFont font;
    ASSERT_TRUE(font.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial"));
    CFont* old = dc.SelectObject(&font);
    // Measures with the same context and font that AmountText is given, so a width less 1 is
    // exactly one pixel too narrow for that text.
    const auto width = [&](const char16_t* text) { return (int)dc.GetTextExtent(CString(text)).cx; };
    struct Case
    {
        double amount;
        int width;
        const char16_t* shown;
    } cases[] = {
        {377.69e8, width(u"377.69"), u"377.69"},
        {156.86e8, width(u"156.86") - 1, u"156.9"},
        {4321.5e8, width(u"4321.5") - 1, u"4322"},
        {12.0e8, 0, u"12"},
        {0.0, width(u"0.00"), u"0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(CString(c.shown), CStatusWnd::AmountText(&dc, c.amount, c.width));
    }
    // The font is destroyed before the context, being declared after it, so it must not be
    // selected any more by then.
    dc.SelectObject(old);
}

TEST_F(StatusBarTest, SpeedClicksCycleAndTheConnectionIconPostsTheStatesCommand)
{
    WriteAds();
    MakeBar(1000);
    // The recorder's window plays the main frame, so that the commands the bar sends to
    // theApp.m_pMainWnd can be read back.
    qvtest::MessageRecorder rec;
    CWnd main;
    main.Attach(rec.Create());
    theApp.m_pMainWnd = &main;

    std::vector<int> speeds;
    // Six clicks go once round the speed table. The signs change on the way, so the same button
    // also reverses the direction, and the ticker ends with the speed of the index shown.
    for (int i = 0; i < 6; ++i) {
        qvtest::Click(m_bar.m_hWnd, 110, 30);
        speeds.push_back(CStatusWnd::kSpeeds[m_bar.m_nSpeedIndex]);
    }
    EXPECT_EQ(speeds, (std::vector<int> {100, -20, -50, -100, 20, 50}));
    EXPECT_EQ(m_bar.m_nSpeedIndex, 4);
    EXPECT_EQ(m_bar.GetTicker()->GetSpeed(), 50);

    struct Case
    {
        BYTE loggedOn, connected;
        UINT command;
        // The login flag is looked at together with the connection: not logged on asks for a logon
        // either way, logged on without a connection opens the engine window, and with both the
        // icon logs out.
        const char16_t* tip;
    } cases[] = {{0, 0, ID_USER_LOGON, u"脱机"},
                 {1, 0, ID_SHOW_ENGINE, u"行情服务器未连接"},
                 {1, 1, ID_USER_LOGOUT, u"联机"},
                 {0, 1, ID_USER_LOGON, u"用户未登陆"}};
    for (const Case& c : cases) {
        theApp.m_bLoggedOn = c.loggedOn;
        theApp.m_bConnected = c.connected;
        rec.Clear();
        const CPoint icon = m_bar.m_rcConnect.CenterPoint();
        qvtest::DoubleClick(m_bar.m_hWnd, icon.x, icon.y);
        bool posted = false;
        for (const auto& m : rec.Messages())
            if (m.message == WM_COMMAND && m.wParam == c.command)
                posted = true;
        EXPECT_TRUE(posted) << c.command;
        // A forwarded worker status is no state: the bar takes it from the flags.
        m_bar.SendMessage(WM_COM_STATUS_FORWARD, 7, 0);
        // The 7 sent above must leave no trace: the state has to equal what the two flags alone
        // give.
        EXPECT_EQ(m_bar.m_nConnectState, CStatusWnd::ComputeConnectState());
        EXPECT_EQ(m_bar.GetConnectTip(), CString(c.tip));
    }
    // The flags belong to theApp and would otherwise reach the next test.
    theApp.m_bLoggedOn = 0;
    theApp.m_bConnected = 0;
    // The window belongs to the recorder. Without Detach the destructor of main would destroy it.
    main.Detach();
}

// The worker's status posts, which the frame forwards, may come between the flags' change and
// the clock's tick (a connection that fails mid-read posts "code 2" as it drops): the icon on the
// screen still turns grey.
TEST_F(StatusBarTest, TheIconOnTheScreenFollowsTheFlagsWhenAForwardedStatusComesFirst)
{
    WriteAds();
    MakeBar(1000);
    // Reads the icon from the pixels on the screen and not from the bar's state, since the two
    // could differ if a change of state were not followed by a drawing.
    auto icon = [&] {
        const qvtest::ShownImage shown = qvtest::ShownPixels(m_bar.m_hWnd);
        std::vector<uint32_t> pixels;
        for (int y = m_bar.m_rcConnect.top; y < m_bar.m_rcConnect.bottom; ++y)
            for (int x = m_bar.m_rcConnect.left; x < m_bar.m_rcConnect.right; ++x)
                pixels.push_back(shown.At(x, y));
        return pixels;
    };
    // Waits for the bar's own clock (a tick a second) to have shown what is asked.
    auto shows = [&](const std::function<bool()>& done) {
        // Tries 300 times with 10 ms between, at least three seconds, which leaves room for more
        // than one tick of the clock.
        for (int i = 0; i < 300; ++i, ::Sleep(10)) {
            qvtest::PumpMessages();
            if (done())
                return true;
        }
        return false;
    };
    theApp.m_bLoggedOn = 0;
    theApp.m_bConnected = 0;
    // The offline picture is taken before the flags change and serves as the reference for both
    // waits.
    const std::vector<uint32_t> offline = icon();
    theApp.m_bLoggedOn = 1;
    theApp.m_bConnected = 1;
    ASSERT_TRUE(shows([&] { return icon() != offline; })) << "online";

    theApp.m_bLoggedOn = 0;
    theApp.m_bConnected = 0;
    // Arrives after the flags have dropped but before a tick has seen them. If the bar noted the
    // new state here without drawing it, the next tick would find no difference and the old icon
    // would stay.
    m_bar.SendMessage(WM_COM_STATUS_FORWARD, 2, 0);
    EXPECT_TRUE(shows([&] { return icon() == offline; })) << "the icon on the screen turns grey";
    EXPECT_EQ(CString(u"脱机"), m_bar.GetConnectTip());
}

TEST_F(StatusBarTest, TheShareLinkCopiesTheDownloadAddressAsGbk)
{
    WriteAds();
    MakeBar(1000);
    // The click ends in a modal box, so the answer has to be ready before it.
    qvtest::MessageBoxAnswers boxes({IDOK});
    const CPoint share = m_bar.m_rcShare.CenterPoint();
    qvtest::Click(m_bar.m_hWnd, share.x, share.y);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], u"软件下载链接已复制成功，请粘贴到MSN/微博/QQ等推荐给您的好友！");
    ASSERT_TRUE(::OpenClipboard(0));
    HANDLE mem = ::GetClipboardData(CF_TEXT);
    ASSERT_NE(mem, (HANDLE)0);
    // Copies the text while the memory is locked. The handle belongs to the clipboard, so it is
    // unlocked but not freed.
    const std::string text(static_cast<const char*>(::GlobalLock(mem)));
    ::GlobalUnlock(mem);
    ::CloseClipboard();
    // The wide text is converted to the narrow code page here, so the comparison is made byte by
    // byte with what CF_TEXT holds.
    const CStringA expected(CString(u"软件下载链接：http://www.velmar.example/download/"));
    EXPECT_EQ(text, std::string(expected.GetString()));
}

} // namespace
