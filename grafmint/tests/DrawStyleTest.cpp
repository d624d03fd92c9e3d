// Drawing the indicator figures: a chart of 300 candles with volume and MACD as a person sees it,
// a sheet of every line style, and the rules a picture does not show well (hidden figures draw
// nothing, price-only styles on other codes draw nothing, selection marks come off again).
#include <gtest/gtest.h>

#include <map>

#include "ChartFixtures.h"
#include "platform/Gdi.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

namespace {

// A pane window that scales and draws its figures and its title as the main program's pane does.
class PaintPane : public TestPane
{
public:
    CString m_caption;
    int m_nVisible = 0; // bars shown from the newest; 0 all

    void PaintInto(CDC& dc, const RECT& client)
    {
        dc.FillSolidRect(&client, m_crBack);
        RECT area {client.left + 4, client.top + 18, client.right - 4, client.bottom - 4};
        m_nAreaLeft = area.left;
        m_nAreaTop = area.top;
        m_nAreaRight = area.right;
        m_nAreaBottom = area.bottom;
        if (m_pDayLine)
            m_pDayLine->m_pCurView = this;
        const int count = m_pDayLine ? int(m_pDayLine->m_arrTimeAxis.GetSize()) : 0;
        const int shown = m_nVisible > 0 ? std::min(m_nVisible, count) : count;
        const double pitch = shown > 0 ? double(area.right - area.left) / shown : 4.0;
        ScaleFigures(*this, area, count - shown, count - 1, pitch);
        for (INT_PTR i = 0; i < m_arrFigures.GetSize(); ++i)
            m_arrFigures[i]->Draw(this, &dc, &area, &m_arrFigures[i]->m_axis);
        // The title row: the caption, then each figure's pieces in their colours.
        CFont font;
        font.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"宋体");
        CFont* old = dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
        ClearTitleItems();
        if (!m_caption.IsEmpty())
            AddTitleItem(CAV_TITLE_ITEM {m_caption + u"  ", 0xFFFFFF});
        for (INT_PTR i = 0; i < m_arrFigures.GetSize(); ++i)
            m_arrFigures[i]->AddCAVTitle(this);
        int x = client.left + 4;
        for (const CAV_TITLE_ITEM& item : m_title) {
            CString text = item.strText;
            text.Replace(u"\n", u"");
            dc.SetTextColor(item.crColor);
            dc.TextOut(x, client.top + 2, text);
            x += dc.GetTextExtent(text).cx;
        }
        dc.SelectObject(old);
    }

protected:
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnPaint()
    {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        CDC mem;
        mem.CreateCompatibleDC(&dc);
        CBitmap bmp;
        bmp.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
        CBitmap* old = mem.SelectObject(&bmp);
        PaintInto(mem, client);
        dc.BitBlt(0, 0, client.Width(), client.Height(), &mem, 0, 0, SRCCOPY);
        mem.SelectObject(old);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PaintPane, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

class DrawStyleTest : public ChartWorkFolder
{
protected:
    void SetUp() override
    {
        ChartWorkFolder::SetUp();
        m_top.CreateEx(0, AfxRegisterWndClass(0), u"chart", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0);
    }
    void TearDown() override
    {
        m_panes.clear();
        m_top.DestroyWindow();
        ChartWorkFolder::TearDown();
    }

    ATP_KLINE Block()
    {
        ATP_KLINE k {};
        strcpy(k.szName, CStringA(CString(u"浦发银行")).GetString());
        strcpy(k.szCode, "600000");
        k.wMarket = 0x4853;
        k.nDataKind = 9;
        k.nPeriod = 1;
        return k;
    }

    PaintPane& AddPane(const RECT& rc, const char16_t* caption = u"")
    {
        m_panes.push_back(std::make_unique<PaintPane>());
        PaintPane& p = *m_panes.back();
        p.m_pDayLine = &m_unit;
        p.m_caption = caption;
        p.Create(AfxRegisterWndClass(0), u"pane", WS_CHILD | WS_VISIBLE, rc, &m_top, 100 + int(m_panes.size()));
        return p;
    }

    CATTFigure* Add(PaintPane& pane, DWORD code)
    {
        pane.AddAnalysisTechnique(code);
        CATTFigure* f = pane.m_arrFigures[pane.m_arrFigures.GetSize() - 1];
        if (code == 10) {
            ATP_KLINE k = Block();
            f->SetData(m_bars.data(), int(m_bars.size()), 10, &k);
        } else {
            LINE_PARAM p = f->m_param;
            f->SetData(m_bars.data(), int(m_bars.size()), code, &p, 0x4853, u"600000", 9, 1);
        }
        return f;
    }

    CWnd m_top;
    TestDayLine m_unit;
    std::vector<UNIKDATA> m_bars;
    std::vector<std::unique_ptr<PaintPane>> m_panes;
};

std::map<uint32_t, int> Colours(const std::vector<uint32_t>& px)
{
    std::map<uint32_t, int> m;
    for (uint32_t p : px)
        ++m[p & 0xFFFFFF];
    return m;
}

TEST_F(DrawStyleTest, PaneOfThreeHundredCandlesWithVolumeAndMacd)
{
    m_bars = MakeChartBars(300);
    m_unit.SetAxis(m_bars);
    m_top.SetWindowPos(nullptr, 0, 0, 1280, 720, SWP_NOZORDER);
    PaintPane& price = AddPane(CRect(0, 0, 1280, 400));
    Add(price, 10);
    Add(price, 2); // three averages over the candles
    PaintPane& volume = AddPane(CRect(0, 400, 1280, 560));
    Add(volume, 11);
    PaintPane& macd = AddPane(CRect(0, 560, 1280, 720));
    Add(macd, 12);
    qvtest::PumpMessages();
    for (auto& p : m_panes)
        p->UpdateWindow();
    qvtest::SaveWindowPng(m_top.GetSafeHwnd(), "grafmint_pane_300_candles_volume_macd");

    // Rising candles are drawn in colour 0, falling ones in colour 1, both present.
    auto px = Colours(qvtest::ClientPixels(price.GetSafeHwnd()));
    EXPECT_GT(px[0xFF3F40], 500); // 0x403FFF as RGB
    EXPECT_GT(px[0x00FFFF], 500); // 0xFFFF00 as RGB
    // The title names the security and the averages.
    ASSERT_GE(price.m_title.size(), 9u);
    EXPECT_EQ(price.m_title[0].strText, CString(u"浦发银行(日线) "));
    EXPECT_EQ(price.m_title[1].strText, CString(u"开:"));
    auto vol = Colours(qvtest::ClientPixels(volume.GetSafeHwnd()));
    EXPECT_GT(vol[0xFF3F40] + vol[0x00FFFF], 1000);
}

TEST_F(DrawStyleTest, EveryLineStyle)
{
    m_bars = MakeChartBars(90, 11);
    m_unit.SetAxis(m_bars);
    const int W = 360, H = 200;
    m_top.SetWindowPos(nullptr, 0, 0, 4 * W, 4 * H, SWP_NOZORDER);
    int cell = 0;
    auto next = [&](const char16_t* caption) -> PaintPane& {
        PaintPane& p =
            AddPane(CRect((cell % 4) * W, (cell / 4) * H, (cell % 4 + 1) * W - 1, (cell / 4 + 1) * H - 1), caption);
        p.m_nVisible = 40;
        ++cell;
        return p;
    };
    // 2: filled and hollow candles.
    Add(next(u"2 蜡烛 实心"), 10)->m_property.bHollowRise = 0;
    Add(next(u"2 蜡烛 空心"), 10);
    // 3: averages over candles.
    {
        PaintPane& p = next(u"3 实线");
        Add(p, 10);
        Add(p, 3);
    }
    // 4 and 6: MACD (zero base line, sticks) with its lines.
    Add(next(u"4 水平线 6 柱线"), 12);
    // 5: SAR dots over candles.
    {
        PaintPane& p = next(u"5 点");
        Add(p, 10);
        Add(p, 8);
    }
    // 7, 8, 10: the price chart switched to close line, bars and kagi.
    for (auto [style, caption] : {std::pair {7, u"7 收盘线"}, std::pair {8, u"8 美国线"}, std::pair {10, u"10 折线"}}) {
        CATTFigure* f = Add(next(caption), 10);
        for (int k = 0; k < 4; ++k)
            f->m_property.byStyle[k] = 0;
        f->m_property.byStyle[0] = BYTE(style);
    }
    // 9: MIKE's table at the newest bar.
    {
        PaintPane& p = next(u"9 MIKE");
        CATTFigure* f = Add(p, 32);
        f->m_nCurAxisIndex = int(m_bars.size()) - 1;
    }
    // 11, 12, 13 on MACD's sticks; 14 between the first two averages.
    for (auto [style, caption] :
         {std::pair {11, u"11 方框"}, std::pair {12, u"12 立体柱"}, std::pair {13, u"13 线上柱"}}) {
        CATTFigure* f = Add(next(caption), 12);
        f->m_property.byStyle[4] = BYTE(style);
    }
    {
        PaintPane& p = next(u"14 竖线");
        Add(p, 10);
        CATTFigure* f = Add(p, 2);
        f->m_property.byStyle[1] = 14;
    }
    // 16: buy and sell arrows of the MA exchange over candles.
    {
        PaintPane& p = next(u"16 买卖箭头");
        Add(p, 10);
        Add(p, 82);
    }
    // Selection marks on a solid line and on candles.
    {
        PaintPane& p = next(u"选中标记");
        CATTFigure* k = Add(p, 10);
        CATTFigure* m = Add(p, 0);
        k->SetCurSel(0);
        m->SetCurSel(1);
    }
    qvtest::PumpMessages();
    for (auto& p : m_panes)
        p->UpdateWindow();
    qvtest::SaveWindowPng(m_top.GetSafeHwnd(), "grafmint_drawing_styles");
    EXPECT_EQ(cell, 15);
}

class DrawRulesTest : public ChartWorkFolder
{};

// Draws one pane into a memory bitmap and answers its pixels.
std::vector<COLORREF> PaintToPixels(PaintPane& pane, int w, int h)
{
    CDC screen;
    screen.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&screen, w, h);
    CBitmap* old = screen.SelectObject(&bmp);
    pane.PaintInto(screen, RECT {0, 0, w, h});
    std::vector<COLORREF> px;
    for (int y = 18; y < h - 4; y += 2)
        for (int x = 4; x < w - 4; x += 2)
            px.push_back(screen.GetPixel(x, y));
    screen.SelectObject(old);
    return px;
}

TEST_F(DrawRulesTest, HiddenFiguresAndPriceStylesOfOtherCodesDrawNothing)
{
    TestDayLine unit;
    std::vector<UNIKDATA> bars = MakeChartBars(60);
    unit.SetAxis(bars);
    PaintPane pane;
    pane.m_pDayLine = &unit;
    pane.AddAnalysisTechnique(46);
    CATTFigure* f = pane.m_arrFigures[0];
    LINE_PARAM p = f->m_param;
    f->SetData(bars.data(), 60, 46, &p, 0x4853, u"000001", 9, 1); // an index: hidden
    f->SetCurSel(6);
    for (COLORREF c : PaintToPixels(pane, 200, 120))
        ASSERT_EQ(c, 0u);
    EXPECT_TRUE(pane.m_title.empty());

    // A moving average switched to the close-line and bar styles of the price chart.
    pane.AddAnalysisTechnique(0);
    CATTFigure* ma = pane.m_arrFigures[1];
    p = ma->m_param;
    ma->SetData(bars.data(), 60, 0, &p, 0x4853, u"600000", 9, 1);
    ma->m_property.byStyle[1] = 7;
    ma->m_property.byStyle[2] = 8;
    pane.m_caption = u"";
    f->m_property.bHidden = true;
    for (COLORREF c : PaintToPixels(pane, 200, 120))
        ASSERT_EQ(c, 0u);
}

TEST_F(DrawRulesTest, SelectionMarksAreXorAndComeOffWhenDrawnAgain)
{
    TestDayLine unit;
    std::vector<UNIKDATA> bars = MakeChartBars(60);
    unit.SetAxis(bars);
    PaintPane pane;
    pane.m_pDayLine = &unit;
    pane.AddAnalysisTechnique(0);
    CATTFigure* ma = pane.m_arrFigures[0];
    LINE_PARAM p = ma->m_param;
    ma->SetData(bars.data(), 60, 0, &p, 0x4853, u"600000", 9, 1);
    const std::vector<COLORREF> plain = PaintToPixels(pane, 300, 160);
    ma->SetCurSel(1);
    EXPECT_EQ(ma->GetCurSel(), 1);
    const std::vector<COLORREF> marked = PaintToPixels(pane, 300, 160);
    EXPECT_NE(plain, marked);
    ma->SetCurSel(-1);
    EXPECT_EQ(ma->GetCurSel(), -1);
    EXPECT_EQ(PaintToPixels(pane, 300, 160), plain);
}

TEST_F(DrawRulesTest, SignalRowsColourTheCandles)
{
    // Forty falling bars; buy rows at bars 10 and 30, a sell row at bar 20.
    std::vector<UNIKDATA> bars = MakeChartBars(40);
    for (UNIKDATA& b : bars) {
        b.open = 120000;
        b.close = 100000;
        b.high = 125000;
        b.low = 95000;
    }
    TestDayLine unit;
    unit.SetAxis(bars);
    unit.m_bSignalColor = true;
    for (auto [bar, kind] : {std::pair {10, 0}, std::pair {20, 1}, std::pair {30, 0}}) {
        _SIG_TABLE row {};
        row.nKind = kind;
        row.nBar = bar;
        unit.m_arrSignals.Add(row);
    }
    PaintPane pane;
    pane.m_pDayLine = &unit;
    pane.AddAnalysisTechnique(10);
    CATTFigure* k = pane.m_arrFigures[0];
    ATP_KLINE block {};
    strcpy(block.szCode, "600000");
    block.nDataKind = 9;
    k->SetData(bars.data(), 40, 10, &block);
    k->m_property.bHollowRise = 0;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&dc, 408, 200);
    CBitmap* old = dc.SelectObject(&bmp);
    pane.PaintInto(dc, RECT {0, 0, 408, 200});
    RECT area {4, 18, 404, 196};
    auto body = [&](int a) {
        const int y = (k->YFromValueY(120000, &area) + k->YFromValueY(100000, &area)) / 2;
        return dc.GetPixel(k->XFromValueX(a, &area) + 1, y);
    };
    const COLORREF rise = k->m_property.crColor[0], fall = k->m_property.crColor[1];
    for (int a : {0, 9, 20, 29})
        EXPECT_EQ(body(a), fall) << a;
    for (int a : {10, 19, 30, 39})
        EXPECT_EQ(body(a), rise) << a;
    // Without buy rows the colours follow close against open again.
    unit.m_arrSignals[0].nKind = 1;
    unit.m_arrSignals[2].nKind = 1;
    pane.PaintInto(dc, RECT {0, 0, 408, 200});
    EXPECT_EQ(body(15), fall);
    dc.SelectObject(old);
}

} // namespace
