/*
 * Times filling arrays and maps and looking up integer keys. The filling runs build a new
 * container in every iteration, so growth from empty and destruction are timed too, and they
 * report elements per second. The lookup run fills its map beforehand and times one search per
 * iteration.
 */
#include <benchmark/benchmark.h>

#include "platform/Collections.h"

namespace {

struct BarRecord
{
    int32_t date, open, high, low, close;
    float volume, amount;
};

void BM_CArrayAddRecords(benchmark::State& state)
{
    const int n = (int)state.range(0);
    for (auto _ : state) {
        CArray<BarRecord> bars;
        for (int i = 0; i < n; ++i)
            bars.Add(BarRecord {20240101 + i, i, i, i, i, 1.0f, 2.0f});
        benchmark::DoNotOptimize(bars.GetData());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CArrayAddRecords)->Arg(1000)->Arg(100000)->Arg(1000000);

void BM_CStringArrayAdd(benchmark::State& state)
{
    const int n = (int)state.range(0);
    CString text(u"600000 浦发银行");
    for (auto _ : state) {
        CStringArray a;
        for (int i = 0; i < n; ++i)
            a.Add(text);
        benchmark::DoNotOptimize(a.GetData());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CStringArrayAdd)->Arg(100000);

void BM_CMapIntLookup(benchmark::State& state)
{
    const int n = (int)state.range(0);
    CMap<int, int, int, int> m;
    for (int i = 0; i < n; ++i)
        m[i * 7] = i;
    int v = 0, k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.Lookup(k, v));
        // Steps through the stored keys and wraps, so every lookup is a hit: with n = 100, k runs
        // 0, 7, ... 693, then 700 % 700 = 0.
        k = (k + 7) % (n * 7);
    }
}
BENCHMARK(BM_CMapIntLookup)->Arg(100)->Arg(100000);

void BM_CMapStringInsert(benchmark::State& state)
{
    const int n = (int)state.range(0);
    // Keys are formatted before the timed loop, so only insertion is measured; six padded digits
    // keep all 10,000 distinct.
    CStringArray keys;
    for (int i = 0; i < n; ++i) {
        CString k;
        k.Format(u"%06d", i);
        keys.Add(k);
    }
    for (auto _ : state) {
        CMapStringToPtr m;
        for (int i = 0; i < n; ++i)
            m.SetAt(keys[i], nullptr);
        benchmark::DoNotOptimize(m.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CMapStringInsert)->Arg(10000);

} // namespace
