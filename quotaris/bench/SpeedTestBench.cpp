// The server speed test of four loopback servers from start to choice, with the system's echo
// calls, beside the floor its pauses set: four rounds of 100 ms a server once an echo answers.
#include <benchmark/benchmark.h>

#include <atomic>

#include "quotaris/shell/SpeedTestDlg.h"
#include "tools/quotesim/QuoteSim.h"

namespace {

void BM_SpeedTestFourLoopbackServers(benchmark::State& state)
{
    quotesim::QuoteSim sim;
    if (!sim.Start()) {
        state.SkipWithError("quotesim did not start");
        return;
    }
    std::atomic<bool> running {true};
    bool icmp = true;
    for (auto _ : state) {
        int best = -1, bestDelay = 100000;
        for (int i = 0; i < 4; ++i) {
            STOCK_SERVER_INFO server;
            server.nNumber = i;
            server.strHost = u"127.0.0.1";
            server.nPort = sim.Port();
            const SpeedTestRow row = MeasureServer(server, nullptr, &running);
            icmp = row.lost != u"-";
            if (row.state == u"正常" && row.delay < bestDelay) {
                best = i;
                bestDelay = row.delay;
            }
        }
        benchmark::DoNotOptimize(best);
    }
    // With ICMP every answered round pauses 100 ms: 4 servers x 4 rounds.
    state.counters["floor_ms"] = icmp ? 1600 : 0;
    state.counters["icmp"] = icmp ? 1 : 0;
    sim.Stop();
}
BENCHMARK(BM_SpeedTestFourLoopbackServers)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
