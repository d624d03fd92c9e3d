#pragma once
// The test pane of the drawing tools: a chart pane window of day bars with the price chart as the
// figures' host, a day-line unit holding its time axis, and just enough of the program pane's
// editing to place, drag a node of, and move a figure with the mouse: the figure is lifted out of
// the pane's picture, follows the mouse drawn in mode 1 (erased before each step), and is put
// back on release.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "grafmint/ATTFigure.h"
#include "grafmint/ChartViewBase.h"
#include "grafmint/DayLineBase.h"
#include "platform/Gdi.h"
#include "platform/Input.h"
#include "quotaris/drawtools/FigureCommon.h"
#include "quotaris/drawtools/FigureProperties.h"

class DrawUnit : public CDayLineBase
{
public:
    void RebuildTimeAxis() override
    {
        m_arrTimeAxis.RemoveAll();
        for (const UNIKDATA& b : *m_bars)
            m_arrTimeAxis.Add(_TIME_AXIS_PNT_ {b.date, b.time});
    }
    std::vector<UNIKDATA>* m_bars = nullptr;
};

// Day bars on consecutive weekdays from 2024-01-02, a slow walk around 10.00 (x 10000).
inline std::vector<UNIKDATA> MakeDayBars(int n, unsigned seed = 11)
{
    std::vector<UNIKDATA> v;
    unsigned s = seed;
    auto rnd = [&s] {
        s = s * 1103515245u + 12345u;
        return int((s >> 16) & 0x7FFF);
    };
    int close = 100000;
    int y = 2024, m = 1, d = 2, wd = 2;
    for (int i = 0; i < n; ++i) {
        UNIKDATA b {};
        b.date = y * 10000 + m * 100 + d;
        b.open = close + (rnd() % 1201) - 600;
        b.close = std::max(20000, b.open + (rnd() % 2001) - 1000 + int(300 * std::sin(i / 13.0)));
        b.high = std::max(b.open, b.close) + rnd() % 700;
        b.low = std::min(b.open, b.close) - rnd() % 700;
        b.volume = 20000 + rnd() % 60000;
        b.amount = b.volume * 10;
        close = b.close;
        v.push_back(b);
        do {
            ++wd;
            if (++d > 28) {
                d = 1;
                if (++m > 12) {
                    m = 1;
                    ++y;
                }
            }
        } while (wd % 7 == 6 || wd % 7 == 0);
    }
    return v;
}

class DrawPane : public CChartViewBase
{
public:
    void MoveLeft(int) override {}
    void MoveRight(int) override {}
    void SetShowRange(int, int) override {}
    void MoveToEnd() override {}
    void RequestData(int, int) override {}
    void GetATTLineViewInfo(ATTLineViewInfo*) override {}
    void PutATTLineViewInfo(ATTLineViewInfo*) override {}
    void AddTitleItem(CAV_TITLE_ITEM) override {}
    void ClearTitleItems() override {}
    ~DrawPane() override
    {
        for (INT_PTR i = 0; i < m_arrDrawFigures.GetSize(); ++i)
            delete m_arrDrawFigures[i];
        for (INT_PTR i = 0; i < m_arrFigures.GetSize(); ++i)
            delete m_arrFigures[i];
    }

    CATTFigure* Host() { return m_arrFigures.GetSize() ? m_arrFigures[0] : nullptr; }
    RECT Area() const { return RECT {m_nAreaLeft, m_nAreaTop, m_nAreaRight, m_nAreaBottom}; }

    // The picture of the pane: background, candles, then every figure but the one left out.
    void PaintInto(CDC& dc, const RECT& client)
    {
        dc.FillSolidRect(&client, m_crBack);
        RECT area = Area();
        for (INT_PTR i = 0; i < m_arrFigures.GetSize(); ++i)
            m_arrFigures[i]->Draw(this, &dc, &area, &m_arrFigures[i]->m_axis);
        for (INT_PTR i = 0; i < m_arrDrawFigures.GetSize(); ++i)
            if (i != m_nSkipDrawFigure)
                m_arrDrawFigures[i]->Paint(&dc, &area, 0);
    }

    // Editing as the program's pane does it, reduced to what the tests drive.
    int m_nNewKind = 0; // a press places a figure of this kind; 0: a press picks a figure
    int m_nTag = 0;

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
    afx_msg void OnLButtonDown(UINT, CPoint pt)
    {
        m_pDrag = nullptr;
        m_nDragMode = 0;
        if (m_nNewKind) {
            m_pDrag = NewDrawingFigure(m_nNewKind, pt.x, pt.y, Host(), this, ++m_nTag);
            if (!m_pDrag)
                return;
            m_arrDrawFigures.Add(m_pDrag);
            m_nDragMode = 1;
            Lift(int(m_arrDrawFigures.GetSize()) - 1);
        } else {
            for (INT_PTR i = m_arrDrawFigures.GetSize() - 1; i >= 0 && !m_pDrag; --i) {
                CBaseFigure* f = m_arrDrawFigures[i];
                LONG node = -1;
                if (f->CheckCtrlNodeHit(pt, node)) {
                    m_nNode = node;
                    m_nDragMode = 2;
                } else if (f->HitTest(pt)) {
                    m_nDragMode = 3;
                } else {
                    continue;
                }
                m_pDrag = f;
                Lift(int(i));
            }
        }
        m_start = pt;
        if (m_pDrag)
            SetCapture();
    }
    afx_msg void OnMouseMove(UINT, CPoint pt)
    {
        if (!m_pDrag)
            return;
        m_pDrag->EraseFigure();
        if (m_nDragMode == 1)
            m_pDrag->TrackNewPoint(m_start, pt);
        else if (m_nDragMode == 2)
            m_pDrag->MoveCtrlPoint(pt, m_nNode);
        else
            m_pDrag->MoveParallelCtrl(pt);
        m_pDrag->DrawFigure(1);
    }
    afx_msg void OnLButtonUp(UINT, CPoint)
    {
        if (!m_pDrag)
            return;
        m_pDrag->EraseFigure();
        m_pDrag = nullptr;
        ReleaseCapture();
        m_nDropped = true;
    }
    // The pane repaints without the figure, then shows it in mode 1.
    void Lift(int index)
    {
        m_nSkipDrawFigure = index;
        Invalidate(FALSE);
        UpdateWindow();
        m_nSkipDrawFigure = -1;
        m_arrDrawFigures[index]->DrawFigure(1);
    }

public:
    bool m_nDropped = false;

private:
    CBaseFigure* m_pDrag = nullptr;
    int m_nDragMode = 0;
    LONG m_nNode = -1;
    CPoint m_start;
    DECLARE_MESSAGE_MAP()
};

// A chart of 300 day bars in a window: the price chart over the chart area, the newest 120 bars
// shown, the scale fixed once so that pixels and values map the same in every step of a test.
struct DrawChart
{
    explicit DrawChart(int bars = 300, int width = 640, int height = 400, int shown = 120, bool window = true);
    ~DrawChart();
    std::vector<UNIKDATA> bars;
    DrawUnit unit;
    DrawPane pane;
    CWnd top;
    ATP_KLINE block {};
    HWND Hwnd() { return pane.GetSafeHwnd(); }
    // Repaints the whole pane now.
    void Repaint();
    // Adds a figure to the pane's list (the pane owns it).
    template <class F> F* Add(F* f)
    {
        pane.m_arrDrawFigures.Add(f);
        return f;
    }
};
