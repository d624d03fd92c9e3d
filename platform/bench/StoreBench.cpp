// A painted window's pixels into its top-level window's backing store: a chart pane of 1340x480
// in a 1920x1080 store, copied whole as the toolkit's paint does, and only where they differ,
// with nothing changed, one bar's column changed and all of it changed.
#include <benchmark/benchmark.h>

#include <cstring>

#include <QImage>
#include <QRegion>

#include "platform/ui/WindowLayer.h"

namespace {

constexpr int kWidth = 1340, kHeight = 480;
const QPoint kAt(40, 90);

QImage Pane()
{
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = 0; x < kWidth; ++x)
            row[x] = 0xFF000000u | ((x * 7 + y * 13) & 0xFFFFFFu);
    }
    return img;
}

QImage StoreHolding(const QImage& pane)
{
    QImage store(1920, 1080, QImage::Format_RGB32);
    store.fill(0xFF000000u);
    for (int y = 0; y < kHeight; ++y)
        std::memcpy(store.scanLine(y + kAt.y()) + size_t(kAt.x()) * 4, pane.constScanLine(y), size_t(kWidth) * 4);
    return store;
}

void BM_StoreCopyWhole(benchmark::State& state)
{
    const QImage pane = Pane();
    const QImage original = StoreHolding(pane);
    QImage store;
    for (auto _ : state) {
        // Each turn on a store fresh from elsewhere, as the paint's store is after seconds apart.
        state.PauseTiming();
        store = original.copy();
        state.ResumeTiming();
        for (int y = 0; y < kHeight; ++y) {
            auto* src = reinterpret_cast<const uint32_t*>(pane.constScanLine(y));
            auto* dst = reinterpret_cast<uint32_t*>(store.scanLine(y + kAt.y())) + kAt.x();
            for (int x = 0; x < kWidth; ++x)
                dst[x] = src[x] | 0xFF000000u;
        }
        benchmark::DoNotOptimize(store.constBits());
    }
}
BENCHMARK(BM_StoreCopyWhole)->Unit(benchmark::kMicrosecond);

// Arg: 0 nothing changed, 1 one bar's column (8 pixels wide, the pane's height), 2 all of it.
void BM_StoreCopyDiffering(benchmark::State& state)
{
    const QImage pane = Pane();
    QImage changed = pane;
    if (state.range(0) == 1)
        for (int y = 0; y < kHeight; ++y)
            for (int x = 1300; x < 1308; ++x)
                changed.setPixel(x, y, 0xFFFFFFFFu);
    if (state.range(0) == 2)
        changed.invertPixels();
    const QImage original = StoreHolding(pane);
    QImage store = original;
    qint64 sent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        store = original.copy();
        state.ResumeTiming();
        const QRegion differed = qv::ui::CopyDiffering(changed, store, QRegion(changed.rect()), kAt);
        for (const QRect& r : differed)
            sent += qint64(r.width()) * r.height();
    }
    state.counters["pixels sent"] = benchmark::Counter(double(sent), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StoreCopyDiffering)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
