/*
 * Times formatting, copying and converting strings, one operation per iteration. Inputs are
 * prepared before each loop, and the result's buffer is handed to DoNotOptimize so the work cannot
 * be discarded.
 */
#include <benchmark/benchmark.h>

#include "platform/AfxString.h"
#include "platform/Conversions.h"

namespace {

// One line of a quote list: the common shape of Format in the program.
void BM_FormatQuoteLine(benchmark::State& state)
{
    CString code(u"600000"), name(u"浦发银行");
    double price = 10.37, pct = -1.52;
    int64_t volume = 123456789012LL;
    // Kept across iterations, unlike the string in BM_FormatIntoNewString, which starts empty each
    // time.
    CString line;
    for (auto _ : state) {
        // Widths are minimums: the code is padded to 8 characters, while the 12-digit volume
        // overruns its 10 and is printed whole.
        line.Format(u"%-8s %6.2f %+.2f%% %10I64d %s", code, price, pct, volume, name);
        benchmark::DoNotOptimize(line.GetString());
    }
}
BENCHMARK(BM_FormatQuoteLine);

void BM_FormatIntoNewString(benchmark::State& state)
{
    CString code(u"600000");
    for (auto _ : state) {
        CString s;
        s.Format(u"%s,%d,%.2f", code, 42, 3.14159);
        benchmark::DoNotOptimize(s.GetString());
    }
}
BENCHMARK(BM_FormatIntoNewString);

void BM_CopyString(benchmark::State& state)
{
    CString name(u"浦发银行 600000 SH");
    for (auto _ : state) {
        CString copy = name;
        benchmark::DoNotOptimize(copy.GetString());
    }
}
BENCHMARK(BM_CopyString);

void BM_GbkToCString(benchmark::State& state)
{
    // The space ends the last hex escape, keeping the digits out of it.
    const char* gbk = "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0 600000";
    CString s(gbk); // tables built outside the loop
    for (auto _ : state) {
        CString w(gbk);
        benchmark::DoNotOptimize(w.GetString());
    }
}
BENCHMARK(BM_GbkToCString);

} // namespace
