#pragma once
// Fixtures of the chart tests: a day-line unit whose time axis is the bars of its figures, bars
// of a plausible security, and a work folder that holds profile\att.
#include <cmath>
#include <filesystem>
#include <vector>

#include "grafmint/ATTFigure.h"
#include "grafmint/ChartViewBase.h"
#include "grafmint/DayLineBase.h"
#include "testing/TempFolder.h"
#include "tickvault/QuoteMng.h"

// The unit's time axis is whatever the test puts there; RebuildTimeAxis takes the bars it was
// told about and counts the calls.
class TestDayLine : public CDayLineBase
{
public:
    void RebuildTimeAxis() override
    {
        ++m_nRebuilds;
        m_arrTimeAxis.RemoveAll();
        for (const UNIKDATA& b : m_bars)
            m_arrTimeAxis.Add(_TIME_AXIS_PNT_ {b.date, b.time});
    }
    void SetAxis(const std::vector<UNIKDATA>& bars)
    {
        m_bars = bars;
        RebuildTimeAxis();
        m_nRebuilds = 0;
    }
    std::vector<UNIKDATA> m_bars;
    int m_nRebuilds = 0;
};

// A pane that records its title; the scrolling and state operations are not used here.
class TestPane : public CChartViewBase
{
public:
    void MoveLeft(int n) override { m_moves.push_back(-n); }
    void MoveRight(int n) override { m_moves.push_back(n); }
    void SetShowRange(int, int) override {}
    void MoveToEnd() override {}
    void RequestData(int, int) override {}
    void GetATTLineViewInfo(ATTLineViewInfo*) override {}
    void PutATTLineViewInfo(ATTLineViewInfo*) override {}
    void AddTitleItem(CAV_TITLE_ITEM item) override { m_title.push_back(item); }
    void ClearTitleItems() override { m_title.clear(); }
    ~TestPane() override
    {
        for (INT_PTR i = 0; i < m_arrFigures.GetSize(); ++i)
            delete m_arrFigures[i];
    }
    std::vector<CAV_TITLE_ITEM> m_title;
    std::vector<int> m_moves;
};

// Day bars on consecutive weekdays from 2024-01-02, a slow random walk around 10.00 (x 10000).
inline std::vector<UNIKDATA> MakeChartBars(int n, unsigned seed = 7, int time = 0)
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
        b.time = time;
        b.open = close + (rnd() % 2001) - 1000;
        b.close = b.open + (rnd() % 4001) - 2000 + int(600 * std::sin(i / 17.0));
        b.high = std::max(b.open, b.close) + rnd() % 1200;
        b.low = std::min(b.open, b.close) - rnd() % 1200;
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

// A work folder with profile\att, the root of the figures' files.
class ChartWorkFolder : public TempWorkFolder
{
protected:
    void SetUp() override
    {
        TempWorkFolder::SetUp();
        std::filesystem::create_directories(PathOf("profile/att"));
        CQuoteMng::m_strWorkPath = WinPath();
    }
    void TearDown() override
    {
        CQuoteMng::m_strWorkPath = CString();
        TempWorkFolder::TearDown();
    }
};

// What the main program's pane does before it draws: every figure takes the visible range of
// the pane's axis, finds its value limits and computes its scale for its area.
inline void ScaleFigures(CChartViewBase& pane, RECT area, int first, int last, double pitch)
{
    for (INT_PTR i = 0; i < pane.m_arrFigures.GetSize(); ++i) {
        CATTFigure* f = pane.m_arrFigures[i];
        f->m_axis.nFirstVisible = first;
        f->m_axis.nLastVisible = last;
        f->m_axis.dPitch = pitch;
        f->m_axis.nBarCount = last + 1;
    }
    for (INT_PTR i = 0; i < pane.m_arrFigures.GetSize(); ++i) {
        CATTFigure* f = pane.m_arrFigures[i];
        LONG max = INT32_MIN, min = INT32_MAX;
        // Overlaid price figures share the price chart's range.
        for (INT_PTR j = 0; j < pane.m_arrFigures.GetSize(); ++j) {
            CATTFigure* g = pane.m_arrFigures[j];
            if (g == f || (f->GetATT() == 10 && g->m_property.bOverlay))
                g->FindLimitY(max, min, last, first);
        }
        if (max < min)
            max = min = 0;
        if (max == min)
            ++max;
        f->m_axis.nMaxY = max + (max - min) / 20;
        f->m_axis.nMinY = min - (max - min) / 20;
        f->CalcAxisParam(&area);
    }
}
