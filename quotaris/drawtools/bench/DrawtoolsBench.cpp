// A 1600x800 pane of 2,000 candles repainted with 200 drawn figures of every kind (defaults, all
// visible; goal: the whole repaint within 16 ms), beside the same pane without figures; and a
// press over the pane that hits none of the 200 figures, nodes first, then bodies (goal: 50 us).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "../tests/DrawPane.cpp"
#include "platform/Startup.h"
#include "quotaris/drawtools/FigureSignalMarks.h"
#include "quotaris/drawtools/FigureText.h"
#include "quotaris/drawtools/FigureTradeArrow.h"
#include "tickvault/CommonFun.h"

namespace {

constexpr int kWidth = 1600, kHeight = 800, kBars = 2000;

// Paints without a window: the chart is built with window false, and the picture goes straight
// into a memory bitmap, so no message handling enters the timings.
struct Bench
{
    DrawChart chart {kBars, kWidth, kHeight, kBars, false};
    CDC dc;
    CBitmap bmp;
    CBitmap* old = nullptr;

    Bench()
    {
        dc.CreateCompatibleDC(nullptr);
        bmp.CreateCompatibleBitmap(&dc, kWidth, kHeight);
        old = dc.SelectObject(&bmp);
    }
    // Members are destroyed in reverse order, the bitmap before the DC, so the bitmap has to be
    // selected out here first.
    ~Bench() { dc.SelectObject(old); }

    // 200 figures: the ten drawing kinds and the four marks in turn, spread over the chart.
    void AddFigures()
    {
        CATTFigure* host = chart.pane.Host();
        for (int i = 0; i < 200; ++i) {
            // Kinds run from 1 to 14 in turn; 200 is 14 x 14 + 4, so kinds 1 to 4 occur 15 times
            // and the others 14 times.
            const int kind = 1 + i % 14;
            // x stays within 80 to 1479 and y within 60 to 699. Figure 50, for example, gets x =
            // 80 + 1850 % 1400 = 530 and y = 60 + 2650 % 640 = 150.
            const int x = 80 + (i * 37) % (kWidth - 200), y = 60 + (i * 53) % (kHeight - 160);
            const int bar = 20 + (i * 97) % (kBars - 40);
            const UNIKDATA& b = chart.bars[size_t(bar)];
            // The marks are anchored to a bar, here at its high, while the drawing kinds below
            // start from a pixel.
            const _VALUE_INDEX_CTRL_POINT p {b.high, bar, 1, b.date, 0};
            CBaseFigure* f = nullptr;
            switch (kind) {
            case 11:
                f = new CFigureTradeArrow(p, 6, 0, i, b.close, b.close, 0, 2, 3, b.close, b.date, 0, host, &chart.pane,
                                          CString());
                break;
            case 12: f = new CFigureSplitSig(p, host, &chart.pane, CString(u"10送3")); break;
            case 13: f = new CMinSigFigure(p, 0, 0, 0, 0, b.date, 0, host, &chart.pane, CString()); break;
            case 14: f = new CFigureExchSig(p, host, &chart.pane, CString()); break;
            default: {
                CDrawFigure* d = NewDrawingFigure(kind, x, y, host, &chart.pane, i);
                // A tool with a second point gets it 120 pixels right of and 80 above the first,
                // which gives the figure a fixed extent.
                if (d->m_arrPoints.GetSize() > 1)
                    d->m_arrPoints[1] = d->PointAt(CPoint(x + 120, y - 80));
                // The note is given text and taken out of editing, the state a loaded note is in.
                if (kind == 10) {
                    static_cast<CFigureText*>(d)->m_strText = u"注意支撑";
                    static_cast<CFigureText*>(d)->m_bEditing = 0;
                }
                f = d;
            }
            }
            // The pane's destructor deletes the figures, so nothing is freed here.
            chart.pane.m_arrDrawFigures.Add(f);
        }
    }
    void Repaint()
    {
        const RECT all {0, 0, kWidth, kHeight};
        chart.pane.PaintInto(dc, all);
    }
};

void BM_RepaintPaneWithoutFigures(benchmark::State& state)
{
    Bench b;
    for (auto _ : state) {
        b.Repaint();
        // The pixel read keeps the painted result in use. It is timed too, but equally in both
        // repaint benchmarks, so their difference is the cost of the figures.
        benchmark::DoNotOptimize(b.dc.GetPixel(100, 100));
    }
}
BENCHMARK(BM_RepaintPaneWithoutFigures)->Unit(benchmark::kMillisecond);

void BM_RepaintPaneWith200Figures(benchmark::State& state)
{
    Bench b;
    b.AddFigures();
    for (auto _ : state) {
        b.Repaint();
        benchmark::DoNotOptimize(b.dc.GetPixel(100, 100));
    }
}
BENCHMARK(BM_RepaintPaneWith200Figures)->Unit(benchmark::kMillisecond);

void BM_PressHitsNoneOf200Figures(benchmark::State& state)
{
    Bench b;
    b.AddFigures();
    b.Repaint(); // the figures' drawn geometry is what they hit-test
    // A point that touches none of them.
    CPoint miss(-1, -1);
    // Walks a 7-pixel grid from (50, 30). The negative x of miss means "none found yet" and ends
    // both loops once a point is set.
    for (int y = 30; y < kHeight - 30 && miss.x < 0; y += 7)
        for (int x = 50; x < kWidth - 30 && miss.x < 0; x += 7) {
            bool any = false;
            for (INT_PTR i = 0; i < b.chart.pane.m_arrDrawFigures.GetSize() && !any; ++i) {
                LONG node;
                any = b.chart.pane.m_arrDrawFigures[i]->CheckCtrlNodeHit(CPoint(x, y), node) ||
                      b.chart.pane.m_arrDrawFigures[i]->HitTest(CPoint(x, y));
            }
            if (!any)
                miss = CPoint(x, y);
        }
    if (miss.x < 0) {
        state.SkipWithError("every point hits a figure");
        return;
    }
    for (auto _ : state) {
        bool hit = false;
        auto& list = b.chart.pane.m_arrDrawFigures;
        // Nothing is hit, so neither loop stops early: each iteration makes 200 node checks and
        // then 200 body tests, the longest path a press can take.
        for (INT_PTR i = list.GetSize() - 1; i >= 0 && !hit; --i) {
            LONG node;
            hit = list[i]->CheckCtrlNodeHit(miss, node);
        }
        for (INT_PTR i = list.GetSize() - 1; i >= 0 && !hit; --i)
            hit = list[i]->HitTest(miss);
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_PressHitsNoneOf200Figures)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before the platform starts; a value already in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    AfxPlatformStartup(argc, argv);
    CCommonFun::InitCommonFun();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    AfxPlatformShutdown();
    return 0;
}
