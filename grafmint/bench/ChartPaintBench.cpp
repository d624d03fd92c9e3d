// A K-line chart at 1920x1080: 2,000 candles with volume and three indicators (averages, MACD,
// RSI), painted with their scales found (goal under 8 ms), beside the platform's floor of drawing
// the same rectangles and lines with the same pens; and the work after a pushed quote changes the
// newest bar: every figure recomputed and rescaled (goal under 500 us).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "grafmint/ATTFigure.h"
#include "grafmint/ChartViewBase.h"
#include "grafmint/DayLineBase.h"
#include "platform/Gdi.h"
#include "platform/Startup.h"

namespace {

// Times three jobs over one synthetic series with Google Benchmark. A Chart builds the bars, a
// time axis over them and five figures in fixed bands; Refresh feeds the bars to the figures and
// ends in Scale, which sets every figure's axis from value limits. The paint job repeats only
// Scale and Draw on an off-screen Canvas, so computing the figures stays outside its time, while
// the quote job repeats Refresh and draws nothing. The floor job issues plain drawing calls with
// made-up coordinates. main starts the platform before the jobs create device contexts.
constexpr int kBars = 2000, kWidth = 1920, kHeight = 1080;

// The seed is fixed, so every run works on the same bars. next() yields 0 to 65535, which keeps
// next() * 37 at 2,424,795 or less, within an int.
std::vector<UNIKDATA> Bars(int n)
{
    std::vector<UNIKDATA> v((size_t)n);
    uint32_t s = 17;
    auto next = [&s]() {
        s = s * 1103515245u + 12345u;
        return int((s >> 8) & 0xFFFF);
    };
    int close = 100000;
    for (int i = 0; i < n; ++i) {
        UNIKDATA& u = v[(size_t)i];
        u.date = 19000101 + i; // one point per bar on the axis, ordered
        u.open = close + next() % 2001 - 1000;
        // Each step is -2000 to 2000, and the floor of 1000 keeps the walk above zero. High and
        // low come afterwards because they must enclose both open and close.
        close = std::max(1000, close + next() % 4001 - 2000);
        u.close = close;
        u.high = std::max(u.open, u.close) + next() % 1500;
        u.low = std::min(u.open, u.close) - next() % 1500;
        u.volume = 1000 + next() * 37 % 900000;
    }
    return v;
}

class BenchUnit : public CDayLineBase
{
public:
    // Borrowed and dereferenced unchecked, so it must be set before RebuildTimeAxis runs.
    std::vector<UNIKDATA>* m_bars = nullptr;
    void RebuildTimeAxis() override
    {
        m_arrTimeAxis.RemoveAll();
        for (const UNIKDATA& b : *m_bars)
            m_arrTimeAxis.Add(_TIME_AXIS_PNT_ {b.date, b.time});
    }
};

class BenchPane : public CChartViewBase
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
    // The pane owns its figures; they are deleted here while the unit and the bars still exist.
    ~BenchPane() override
    {
        for (INT_PTR i = 0; i < m_arrFigures.GetSize(); ++i)
            delete m_arrFigures[i];
    }
};

// The chart: one pane whose figures each own a band of the picture.
struct Chart
{
    // Member order matters: the unit points at the bars and the pane at the unit, so destruction
    // in reverse order leaves no pointer to a dead object.
    std::vector<UNIKDATA> bars = Bars(kBars);
    BenchUnit unit;
    BenchPane pane;
    // Parallel to pane.m_arrFigures: entry i is the band of figure i, so each figure added needs
    // one area pushed in the same order.
    std::vector<RECT> areas;
    ATP_KLINE block {};

    Chart()
    {
        unit.m_bars = &bars;
        unit.RebuildTimeAxis();
        unit.m_pCurView = &pane;
        pane.m_pDayLine = &unit;
        // These four values are repeated as separate arguments in Refresh for the other figures;
        // change both places together so all figures describe one series.
        strcpy(block.szCode, "600000");
        block.wMarket = 0x4853;
        block.nDataKind = 9;
        block.nPeriod = 1;
        const struct
        {
            DWORD code;
            RECT area;
        } figures[] = {{10, {60, 16, 1860, 620}},
                       {2, {60, 16, 1860, 620}},
                       {11, {60, 624, 1860, 800}},
                       {12, {60, 804, 1860, 940}},
                       {13, {60, 944, 1860, 1060}}};
        for (auto& f : figures) {
            pane.AddAnalysisTechnique(f.code);
            areas.push_back(f.area);
        }
        Refresh();
    }
    void Refresh()
    {
        for (INT_PTR i = 0; i < pane.m_arrFigures.GetSize(); ++i) {
            CATTFigure* f = pane.m_arrFigures[i];
            if (f->GetATT() == 10) {
                f->SetData(bars.data(), kBars, 10, &block);
            } else {
                // Passing a copy means SetData never reads its parameters through a pointer into
                // the figure it is changing.
                LINE_PARAM p = f->m_param;
                f->SetData(bars.data(), kBars, f->GetATT(), &p, 0x4853, u"600000", 9, 1);
            }
        }
        Scale();
    }
    // Works in two passes because figure 10 and its overlays share one price range, which is known
    // only after all of them have been searched. The other figures then get a range of their own.
    void Scale()
    {
        // 1800 pixels over 2000 bars gives 0.9 pixel per bar. One pitch serves all figures because
        // their bands have the same left and right edges.
        const double pitch = double(areas[0].right - areas[0].left) / kBars;
        // The limits start inverted, so the first value found replaces both.
        LONG priceMax = INT32_MIN, priceMin = INT32_MAX;
        for (INT_PTR i = 0; i < pane.m_arrFigures.GetSize(); ++i) {
            CATTFigure* f = pane.m_arrFigures[i];
            f->m_axis.nFirstVisible = 0;
            f->m_axis.nLastVisible = kBars - 1;
            f->m_axis.dPitch = pitch;
            if (f->GetATT() == 10 || f->m_property.bOverlay)
                f->FindLimitY(priceMax, priceMin, kBars - 1, 0);
        }
        for (INT_PTR i = 0; i < pane.m_arrFigures.GetSize(); ++i) {
            CATTFigure* f = pane.m_arrFigures[i];
            LONG max = priceMax, min = priceMin;
            if (!(f->GetATT() == 10 || f->m_property.bOverlay)) {
                max = INT32_MIN;
                min = INT32_MAX;
                f->FindLimitY(max, min, kBars - 1, 0);
            }
            f->m_axis.nMaxY = max;
            f->m_axis.nMinY = min;
            // Comes last, since the scale is worked out from the limits and pitch just stored.
            f->CalcAxisParam(&areas[size_t(i)]);
        }
    }
};

struct Canvas
{
    CDC dc;
    CBitmap bmp;
    CBitmap* old;
    Canvas()
    {
        dc.CreateCompatibleDC(nullptr);
        bmp.CreateCompatibleBitmap(&dc, kWidth, kHeight);
        old = dc.SelectObject(&bmp);
    }
    // The bitmap must be out of the device context before its own destructor deletes it.
    ~Canvas() { dc.SelectObject(old); }
};

void BM_PaintChart2000Candles(benchmark::State& state)
{
    Chart chart;
    Canvas canvas;
    const RECT all {0, 0, kWidth, kHeight};
    for (auto _ : state) {
        canvas.dc.FillSolidRect(&all, 0);
        // Scaling is timed with the drawing, as the limits are searched over all 2000 bars per
        // paint.
        chart.Scale();
        for (INT_PTR i = 0; i < chart.pane.m_arrFigures.GetSize(); ++i) {
            CATTFigure* f = chart.pane.m_arrFigures[i];
            f->Draw(&chart.pane, &canvas.dc, &chart.areas[size_t(i)], &f->m_axis);
        }
        benchmark::DoNotOptimize(canvas.dc.GetPixel(100, 100));
    }
}
BENCHMARK(BM_PaintChart2000Candles)->Unit(benchmark::kMillisecond);

// The same shapes with the same pens straight onto the device context: wicks and bodies of the
// candles, three average lines, the volume boxes, MACD's sticks and two lines, RSI's two lines.
void BM_PaintFloorSameShapes(benchmark::State& state)
{
    Chart chart;
    Canvas canvas;
    const RECT all {0, 0, kWidth, kHeight};
    std::vector<POINT> line((size_t)kBars);
    for (auto _ : state) {
        canvas.dc.FillSolidRect(&all, 0);
        // Made inside the loop, so creating and deleting the pens counts towards the floor.
        CPen rise(PS_SOLID, 1, 0x403FFF), fall(PS_SOLID, 1, 0xFFFF00), white(PS_SOLID, 1, 0xFFFFFF);
        CPen* old = canvas.dc.SelectObject(&rise);
        for (int i = 0; i < kBars; ++i) {
            // Bar 1999 lands at 60 + 1799 = 1859, inside the chart's band. Neighbours can share a
            // column: bars 0 and 1 are both at 60.
            const int x = 60 + int(i * 0.9);
            canvas.dc.SelectObject((i & 1) ? &rise : &fall);
            canvas.dc.MoveTo(x, 100 + i % 300);
            canvas.dc.LineTo(x, 160 + i % 300);
            canvas.dc.FillSolidRect(x, 120 + i % 300, 1, 20, (i & 1) ? 0x403FFF : 0xFFFF00);
            canvas.dc.Rectangle(x, 700 - i % 90, x + 1, 800);
            canvas.dc.MoveTo(x, 870);
            // The end runs from 900 down to 841, so sticks fall on both sides of the base line at
            // 870.
            canvas.dc.LineTo(x, 870 - (i % 60) + 30);
        }
        canvas.dc.SelectObject(&white);
        for (int k = 0; k < 7; ++k) {
            for (int i = 0; i < kBars; ++i)
                line[(size_t)i] = POINT {60 + int(i * 0.9), 200 + k * 120 + (i * 7 + k * 13) % 80};
            canvas.dc.Polyline(line.data(), kBars);
        }
        // The pens are destroyed at the end of this pass, so none may stay selected.
        canvas.dc.SelectObject(old);
        benchmark::DoNotOptimize(canvas.dc.GetPixel(100, 100));
    }
}
BENCHMARK(BM_PaintFloorSameShapes)->Unit(benchmark::kMillisecond);

// A pushed quote moves the newest bar's close: every figure is computed again and the scales
// found again.
void BM_PushedQuoteRecomputeAndRescale(benchmark::State& state)
{
    Chart chart;
    int tick = 0;
    for (auto _ : state) {
        UNIKDATA& last = chart.bars.back();
        // Alternates -10 and +10, so the close never drifts however many iterations run.
        last.close += (tick++ & 1) ? 10 : -10;
        last.high = std::max(last.high, last.close);
        last.low = std::min(last.low, last.close);
        chart.Refresh();
    }
}
BENCHMARK(BM_PushedQuoteRecomputeAndRescale)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Must precede the platform's startup, when Qt picks its display plugin; a value already set
    // by the user is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    AfxPlatformStartup(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    AfxPlatformShutdown();
    return 0;
}
