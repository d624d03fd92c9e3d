// Generators in ns per bar beside the floor the row layout sets (zeroing the rows and one plain
// pass over the bars), and a full-market screening with the trade-advice system.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "indicalc/TechAnalysis.h"

namespace {

// Times the indicator generators per bar, next to a baseline of clearing rows and scanning closes,
// and times a screening of many stocks. Walk builds repeatable random bars from a seed, so runs
// measure the same data. GEN wraps one generator call as a benchmark, and Run repeats that call on
// one calculator after an untimed first call. MarketScreening instead builds a fresh calculator
// for each stock inside the timed loop.
std::vector<UNIKDATA> Walk(int n, uint32_t seed)
{
    std::vector<UNIKDATA> v((size_t)n);
    uint32_t s = seed;
    auto next = [&s]() {
        // Unsigned arithmetic wraps by definition, so the sequence is the same everywhere. The
        // shift drops the low bits, which repeat quickly in this kind of generator, and leaves
        // values from 0 to 65535.
        s = s * 1103515245u + 12345u;
        return (s >> 8) & 0xFFFF;
    };
    int close = 100000;
    for (int i = 0; i < n; ++i) {
        UNIKDATA& u = v[(size_t)i];
        // Dates only need to ascend here; they are not calendar dates, as bar 31 gets 20000132.
        u.date = 20000101 + i;
        // Must run before close is updated, because the open lies within 1000 of the previous
        // close. The cast to int comes before the subtraction, so the offset can be negative.
        u.open = close + (int)(next() % 2001) - 1000;
        // Moves the close by -2000 to 2000 and keeps it at 1000 or more.
        close = std::max(1000, close + (int)(next() % 4001) - 2000);
        u.close = close;
        u.high = std::max(u.open, u.close) + (int)(next() % 1500);
        u.low = std::min(u.open, u.close) - (int)(next() % 1500);
        // Gives 1000 to 900999, so volume is never 0 and the generators' branches for bars without
        // volume are not timed.
        u.volume = (int32_t)(1000 + next() * 37 % 900000);
    }
    return v;
}

using Gen = std::function<void(CTechAnalysis&, UNIKDATA*, FENXIDATA*&, int, FENXIDATA_PROPERTY*)>;

void Run(benchmark::State& state, Gen gen)
{
    const int n = (int)state.range(0);
    static std::vector<UNIKDATA> bars;
    // The bars outlive the call and are rebuilt only when the size changes, so benchmarks of equal
    // size share one series. Generators receive a mutable pointer to it, and a change they made
    // would carry over.
    if ((int)bars.size() != n)
        bars = Walk(n, 7);
    CTechAnalysis ta;
    FENXIDATA_PROPERTY prop;
    std::memset(&prop, 0, sizeof(prop));
    FENXIDATA* rows = nullptr;
    gen(ta, bars.data(), rows, n, &prop); // the block is allocated once per calculator
    for (auto _ : state) {
        gen(ta, bars.data(), rows, n, &prop);
        // Keeps the compiler from discarding rows nobody reads; the next line makes it treat the
        // pending writes as observed.
        benchmark::DoNotOptimize(rows);
        benchmark::ClobberMemory();
    }
    // The inverted rate is elapsed seconds per bar: 2500 bars times 1000 iterations in 5 ms is
    // 2e-9, which the console prints with an n suffix.
    state.counters["ns/bar"] =
        benchmark::Counter((double)n * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The floor: zero the rows the generator must zero, then one plain pass over the bars.
void Floor(benchmark::State& state)
{
    const int n = (int)state.range(0);
    // Uses the same seed as Run, so the baseline scans the same bars.
    auto bars = Walk(n, 7);
    std::vector<FENXIDATA> rows((size_t)n);
    for (auto _ : state) {
        std::memset((void*)rows.data(), 0, rows.size() * sizeof(FENXIDATA));
        // Needs 64 bits: a million closes around 100000 add up to about 1e11.
        int64_t s = 0;
        for (int i = 0; i < n; ++i)
            s += bars[(size_t)i].close;
        // Storing the sum in a row makes the scan's result visible, so the loop cannot be
        // optimized away.
        rows[0].dLine[0] = (double)s;
        benchmark::DoNotOptimize(rows.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns/bar"] =
        benchmark::Counter((double)n * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(Floor)->Arg(2500)->Arg(1000000);

// The call is written in terms of the lambda's names ta, b, r, n and p. A comma outside
// parentheses would split the macro argument, so declarations inside a call need separate
// statements.
#define GEN(name, call)                                                                                     \
    void name(benchmark::State& st)                                                                         \
    {                                                                                                       \
        Run(st, [](CTechAnalysis& ta, UNIKDATA* b, FENXIDATA*& r, int n, FENXIDATA_PROPERTY* p) { call; }); \
    }                                                                                                       \
    BENCHMARK(name)->Arg(2500)->Arg(1000000)

// The array returned through c is released on each pass, so its release is part of the measured
// time.
GEN(KLINE, {
    UNIKDATA* c = nullptr;
    int cn = 0;
    ta.GenerateKLINE(b, n, c, cn, r, p, nullptr, "", 0);
    delete[] c;
});
GEN(MA1, ta.GenerateMA1(b, r, n, 9, p, 0));
GEN(MA2, ta.GenerateMA2(b, r, n, 9, 18, p, 0));
GEN(MA3, ta.GenerateMA3(b, r, n, 5, 10, 20, p, 0));
GEN(MA5, ta.GenerateMA5(b, r, n, 5, 10, 20, 60, 120, p, 0));
GEN(SMA, ta.GenerateSMA(b, r, n, 4, 9, 18, 60, 120, p, 0));
GEN(EMA, ta.GenerateEMA(b, r, n, 9, p, 0));
GEN(EXPMA, ta.GenerateEXPMA(b, r, n, 5, 10, 20, 60, p, 0));
GEN(DMA, ta.GenerateDMA(b, r, n, 10, 50, p));
GEN(MAW, ta.GenerateMAW(b, r, n, 9, p));
GEN(LifeLine, ta.GenerateLifeLine(b, r, n, p, 0));
GEN(MAChanel, ta.GenerateMAChanel(b, r, n, 10, 10, p, 0));
GEN(BOLLIN, ta.GenerateBOLLIN(b, r, n, 20, 2, -2, 0, p, 0));
GEN(MACD, ta.GenerateMACD(b, r, n, 12, 26, 9, p));
GEN(RSI, ta.GenerateRSI(b, r, n, 6, 12, p));
GEN(KDJ, ta.GenerateKDJ(b, r, n, 9, 3, 3, p));
GEN(KD, ta.GenerateKD(b, r, n, 14, 3, 3, p));
GEN(WR, ta.GenerateWR(b, r, n, 10, 0, 0, p));
GEN(BIAS, ta.GenerateBIAS(b, r, n, 6, 12, 24, p));
GEN(ROC, ta.GenerateROC(b, r, n, 12, 6, p));
GEN(MTM, ta.GenerateMTM(b, r, n, 6, 6, p));
GEN(OSC, ta.GenerateOSC(b, r, n, 6, 6, p));
GEN(CCI, ta.GenerateCCI(b, r, n, 14, p));
GEN(TRIX, ta.GenerateTRIX(b, r, n, 12, 9, p));
GEN(PSY, ta.GeneratePSY(b, r, n, 12, p));
GEN(CSI, ta.GenerateCSI(b, r, n, 7, 13, p));
GEN(SLOPE, ta.GenerateSLOPE(b, r, n, 5, p, 0));
GEN(VOL1, ta.GenerateVOL1(b, r, n, p));
GEN(VOL, ta.GenerateVOL(b, r, n, 5, 10, p));
GEN(VR, ta.GenerateVR(b, r, n, 24, p));
GEN(OBV, ta.GenerateOBV(b, r, n, 10, p));
GEN(EMV2, ta.GenerateEMV2(b, r, n, 14, 9, p));
GEN(EMV, ta.GenerateEMV(b, r, n, 14, 9, p));
GEN(WVAD, ta.GenerateWVAD(b, r, n, 24, p));
GEN(Chaikin, ta.GenerateChaikin(b, r, n, 3, 10, 14, p));
GEN(BRAR, ta.GenerateBRAR(b, r, n, 26, p));
// The longest average starts at bar 26 + 62 = 88, well inside the smaller size of 2500.
GEN(CR, ta.GenerateCR(b, r, n, 26, 10, 20, 40, 62, p));
GEN(ASI, ta.GenerateASI(b, r, n, 6, p));
GEN(MASS, ta.GenerateMASS(b, r, n, 25, 9, p));
GEN(ADX, ta.GenerateADX(b, r, n, 14, 6, p));
GEN(DMI, ta.GenerateDMI(b, r, n, 14, 6, p));
GEN(SAR, ta.GenerateSAR(b, r, n, 4, p));
GEN(Mike, ta.GenerateMike(b, r, n, 25, p));
GEN(LifeLineQS, ta.GenerateLifeLineQS(b, r, n, p, 0));
GEN(VolumePrice, ta.VolumePrice(b, r, n, 6, 1, p));
GEN(ZJLDXFX, ta.GenerateZJLDXFX(b, r, n, 65, p));
GEN(SHLDXFX, ta.GenerateSHLDXFX(b, r, n, p));
GEN(JGCMX, ta.GenerateJGCMX(b, r, n, 14, p));
GEN(SHCMX, ta.GenerateSHCMX(b, r, n, 14, p));
GEN(DHCMX, ta.GenerateDHCMX(b, r, n, 14, p));
GEN(BIASExchange, ta.GenerateBIASExchange(b, r, n, 12, -6, 6, p));
GEN(BOLLExchange, ta.GenerateBOLLExchange(b, r, n, 26, p));
GEN(CCIExchange, ta.GenerateCCIExchange(b, r, n, 14, -100, 100, p));
GEN(DMIExchange, ta.GenerateDMIExchange(b, r, n, 41, p));
GEN(KDExchange, ta.GenerateKDExchange(b, r, n, 9, 3, 3, 20, 80, p));
GEN(KDJExchange, ta.GenerateKDJExchange(b, r, n, 9, 3, 3, 0, 100, p));
GEN(MAExchange, ta.GenerateMAExchange(b, r, n, 5, 15, p));
GEN(MACDExchange, ta.GenerateMACDExchange(b, r, n, 12, 26, 9, p));
GEN(MTMExchange, ta.GenerateMTMExchange(b, r, n, 6, 6, p));
GEN(PSYExchange, ta.GeneratePSYExchange(b, r, n, 12, 17, 83, p));
GEN(ROCExchange, ta.GenerateROCExchange(b, r, n, 12, 6, p));
GEN(RSIExchange, ta.GenerateRSIExchange(b, r, n, 6, 20, 80, p));
GEN(VRExchange, ta.GenerateVRExchange(b, r, n, 26, 70, 250, p));

// A full-market screening: 5,000 stocks of 2,500 daily bars, one calculator per stock as the
// signal thread does.
void MarketScreening(benchmark::State& state)
{
    const int stocks = 5000, n = 2500;
    std::vector<std::vector<UNIKDATA>> series;
    // Sixteen series stand in for 5000 stocks, which limits memory; each is reused 312 or 313
    // times per screening.
    for (uint32_t k = 0; k < 16; ++k)
        series.push_back(Walk(n, 100 + k));
    int64_t signals = 0;
    for (auto _ : state) {
        for (int s = 0; s < stocks; ++s) {
            CTechAnalysis ta;
            CArray<_SIG_TABLE> sig;
            // The series count is even, so a series always meets the same value of the alternating
            // last argument below: even series get true, odd ones false.
            auto& bars = series[(size_t)s % series.size()];
            ta.MountVLMAdvSys(sig, true, "600000", 0x4853, 0, 2, 0, 0, 0, 0, 0, 0, 0, n, bars.data(), false, false,
                              false, true, s % 2 == 0);
            // The total runs across iterations and is consumed after the loop, which keeps the
            // screening's result in use.
            signals += sig.GetSize();
        }
    }
    benchmark::DoNotOptimize(signals);
    // Seconds for one full pass over all 5000 stocks, not for one stock.
    state.counters["s/screening"] =
        benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// A fixed count of 3 replaces the library's own choice of iterations, keeping this long benchmark
// bounded.
BENCHMARK(MarketScreening)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
