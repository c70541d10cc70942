// Cost per tick across ten million ticks through the sendticks export, first
// million against last: the cost must not grow with the series.
#include "chart/chart_state.h"
#include "host/exports.h"
#include "platform/standin/clock.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

void tenMillionTicks(benchmark::State& state) {
    constexpr long long million = 1'000'000;
    for (auto _ : state) {
        standin::resetClocks();
        // The local time is fixed before the load, so the footer year that loadChartState reads is
        // the same on every run.
        standin::setLocalTime(SYSTEMTIME{2026, 12, 1, 14, 9, 5, 7, 42});
        loadChartState();
        double firstMillionNs = 0.0;
        double lastMillionNs = 0.0;
        for (int block = 0; block < 10; ++block) {
            const auto start = std::chrono::steady_clock::now();
            for (long long tick = 0; tick < million; ++tick) {
                // The bid cycles through 301 prices, from 1.1 at residue 0 to 1.103 at residue
                // 300. Counting on across blocks keeps the cycle unbroken, and block * million is
                // done in long long.
                sendticks(1.1 + static_cast<double>((block * million + tick) % 301) * 1e-5, 1.2);
            }
            const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
            // Only the first and last blocks are timed; the eight between them still grow the
            // series.
            if (block == 0) firstMillionNs = spent.count();
            if (block == 9) lastMillionNs = spent.count();
        }
        state.counters["ns_per_tick_first_million"] = firstMillionNs / million;
        state.counters["ns_per_tick_last_million"] = lastMillionNs / million;
        // The final series length shows how far the candles grew over the run.
        state.counters["candles"] = static_cast<double>(chartState.candles.size());
    }
}
BENCHMARK(tenMillionTicks)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
