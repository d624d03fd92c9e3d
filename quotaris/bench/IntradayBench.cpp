// The intraday chart and the keyboard wizard: a full repaint of the chart at 1920x1080 (goal:
// under 4 ms) and a cross-hair move (under 1 ms); a wizard keystroke over 5,000 securities with
// their pinyin spellings (under 1 ms) beside a plain substring scan of codes and names; building
// the index (under 30 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Conversions.h"
#include "platform/Gdi.h"
#include "platform/Messages.h"
#include "quotaris/quotes/RtLineWnd.h"
#include "quotaris/quotes/SmartKeyboardWnd.h"
#include "quotaris/services/MainFrameQuotes.h"
#include "tools/quotesim/market/SimMarket.h"

namespace {

// A chart with a whole day of its own, no engine behind it.
class BenchChart : public CRtLineWnd
{
public:
    // Fills the chart's inherited state directly with smooth, repeatable curves. RecalcLayout
    // comes last, once the data, flags and mode are in place.
    void LoadDay()
    {
        m_nMarket = MARKET_SH;
        m_strStock = u"600000";
        m_bHasQuote = true;
        // Clears the quote first, so the fields not set below read as zero.
        std::memset(&m_quote, 0, sizeof(m_quote));
        m_quote.prevClose = 10;
        m_quote.open = 10;
        m_quote.high = 10.3f;
        m_quote.low = 9.8f;
        m_quote.latest = 10.1f;
        m_quote.avgMinVolume5 = 3000;
        double cum = 0;
        for (int i = 0; i < RTLINE_SLOTS; ++i) {
            m_series[i].price = 10.0f + 0.25f * std::sin(i / 17.0f);
            // Volumes stay between 20 and 69: slot 2 gives 20 + 74 % 50 = 44. The amount follows
            // as volume times 100 times price, and m_cumVolume keeps the running sum up to and
            // including each slot.
            m_series[i].volume = 20 + (i * 37) % 50;
            m_series[i].amount = m_series[i].volume * 100.0 * m_series[i].price;
            m_series[i].bidVolume = 400 + i;
            m_series[i].askVolume = 500 + (i * 3) % 200;
            cum += m_series[i].volume;
            m_cumVolume[i] = cum;
            m_average[i] = 10.0f + 0.1f * std::sin(i / 40.0f);
        }
        // Each slot is filled, so the chart draws a complete day, the longest case.
        m_nCount = RTLINE_SLOTS;
        m_bHasData = true;
        m_bShowInFrame = true;
        m_nMode = RTLINE_MODE_FORCE;
        RecalcLayout();
    }
    // Switches the cross-hair on without a click or key, at mid-height of the price plot. It reads
    // m_rcPricePlot, so the layout must be done first, as ChartHost does through LoadDay.
    void Track()
    {
        m_bCursorMode = true;
        m_bTracking = true;
        m_nCursorY = (m_rcPricePlot.top + m_rcPricePlot.bottom) / 2;
    }
};

struct ChartHost
{
    CWnd parent;
    BenchChart chart;
    ChartHost()
    {
        LPCWSTR cls = AfxRegisterWndClass(0, 0, (HBRUSH)::GetStockObject(BLACK_BRUSH), 0);
        parent.CreateEx(0, cls, u"bench", WS_POPUP | WS_VISIBLE, 0, 0, 1920, 1080, 0, 0);
        chart.Create(&parent, nullptr);
        chart.SetWindowPos(nullptr, 0, 0, 1920, 1080, SWP_NOZORDER | SWP_SHOWWINDOW);
        // The day is loaded after the window has its final size, since LoadDay computes the
        // layout. The repaint that follows keeps the first paint out of the timed loops.
        chart.LoadDay();
        chart.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    // Destroys the child window before its parent, while both C++ objects are still alive.
    ~ChartHost()
    {
        chart.DestroyWindow();
        parent.DestroyWindow();
    }
};

void BM_ChartFullRepaint1920x1080(benchmark::State& state)
{
    ChartHost host;
    for (auto _ : state)
        host.chart.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}
BENCHMARK(BM_ChartFullRepaint1920x1080)->Unit(benchmark::kMicrosecond);

void BM_ChartCrossHairMove(benchmark::State& state)
{
    ChartHost host;
    host.chart.Track();
    int x = 100;
    const int y = host.chart.PlotRect().top + 200;
    for (auto _ : state) {
        // Moves 7 pixels a step, so each message brings a new position: 107, 114 and so on up to
        // 1801, then back to 100. The height stays fixed.
        x = x >= 1800 ? 100 : x + 7;
        // SendMessage returns only after the handler has run, so its full cost falls within the
        // iteration.
        host.chart.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    }
}
BENCHMARK(BM_ChartCrossHairMove)->Unit(benchmark::kMicrosecond);

// 5,000 securities with the simulator's names.
struct WizardMarket
{
    CMainFrameQuotes quotes;
    std::vector<std::u16string> codes, names;
    WizardMarket()
    {
        quotesim::SimMarket sim(5, 20260105, true);
        for (uint16_t market : {quotesim::SIM_SH, quotesim::SIM_SZ}) {
            const auto& stocks = sim.Stocks(market);
            // One block per market, the header followed by its stocks, zeroed so that the parts
            // not copied below stay 0.
            std::vector<BYTE> block(sizeof(tagMarket) + stocks.size() * sizeof(tagMarketStock), 0);
            auto* t = reinterpret_cast<tagMarket*>(block.data());
            t->market = market;
            t->count = (uint16_t)stocks.size();
            for (size_t i = 0; i < stocks.size(); ++i) {
                strncpy(t->Stocks()[i].code, stocks[i].code.c_str(), 10);
                strncpy(t->Stocks()[i].name, stocks[i].name.c_str(), 31);
                // Codes and names are appended together, so one index means the same security in
                // both; the plain scan relies on it.
                codes.push_back(std::u16string((LPCWSTR)CString(stocks[i].code.c_str())));
                names.push_back(std::u16string((LPCWSTR)CString(CStringA(stocks[i].name.c_str()))));
            }
            quotes.HandleStockList(t);
        }
    }
};

// Built on the first call and then shared by the wizard benchmarks and the plain scan. Each calls
// it before its loop, so the set-up is not timed.
WizardMarket& Market()
{
    static WizardMarket m;
    return m;
}

void BM_WizardBuildIndex(benchmark::State& state)
{
    WizardMarket& m = Market();
    CSmartKeyboardWnd wizard;
    for (auto _ : state)
        wizard.BuildIndex(&m.quotes);
    state.counters["entries"] = wizard.Index().GetCount();
}
BENCHMARK(BM_WizardBuildIndex)->Unit(benchmark::kMillisecond);

// Calls Search directly, with no window or key message involved. The index is built once
// beforehand, and the eight inputs take turns, so the time is an average over short and long,
// digit and letter input.
void BM_WizardKeystroke(benchmark::State& state)
{
    WizardMarket& m = Market();
    CSmartKeyboardWnd wizard;
    wizard.BuildIndex(&m.quotes);
    static const char16_t* const kTyped[] = {u"6", u"60", u"600", u"h", u"hx", u"zs", u"dzk", u"0000"};
    size_t k = 0;
    int results = 0;
    for (auto _ : state) {
        wizard.Search(kTyped[k++ % 8]);
        results += wizard.Results().GetCount();
    }
    // kAvgIterations divides the total by the number of iterations, giving the mean number of hits
    // per search.
    state.counters["results/keystroke"] = benchmark::Counter(results, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WizardKeystroke)->Unit(benchmark::kMicrosecond);

// The floor: finding the typed text in every code and name, nothing copied.
void BM_PlainSubstringScan(benchmark::State& state)
{
    WizardMarket& m = Market();
    // The same inputs in the same order as BM_WizardKeystroke, so the two times can be compared.
    static const char16_t* const kTyped[] = {u"6", u"60", u"600", u"h", u"hx", u"zs", u"dzk", u"0000"};
    size_t k = 0;
    int found = 0;
    for (auto _ : state) {
        const std::u16string typed = kTyped[k++ % 8];
        // A security counts once even when both its code and its name match; the name is searched
        // only if the code does not match.
        for (size_t i = 0; i < m.codes.size(); ++i)
            found += m.codes[i].find(typed) != std::u16string::npos || m.names[i].find(typed) != std::u16string::npos;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_PlainSubstringScan)->Unit(benchmark::kMicrosecond);

} // namespace
