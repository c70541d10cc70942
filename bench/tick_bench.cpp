// Cost of one tick: through the sendticks export (lock and clock included),
// through aggregateTick on its update and new-candle paths, and a floor that
// does the same arithmetic on a plain struct.
#include "chart/chart_state.h"
#include "host/exports.h"
#include "platform/standin/clock.h"
#include "ticks/aggregate_tick.h"

#include <benchmark/benchmark.h>

namespace {

double priceOf(long long tick) { return 1.1 + static_cast<double>(tick % 97) * 0.00001; }

void freshChart() {
    standin::resetClocks();
    standin::setLocalTime(SYSTEMTIME{2026, 12, 1, 14, 9, 5, 7, 42});
    loadChartState();
}

void sendticksPerTick(benchmark::State& state) {
    freshChart();
    long long tick = 0;
    for (auto _ : state) sendticks(priceOf(++tick), 1.2);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(sendticksPerTick);

void aggregateUpdatePath(benchmark::State& state) {
    freshChart();
    // Well past the period, so every tick steps the EMA; the candle is kept open.
    for (int tick = 0; tick < 70 * 30 + 1; ++tick) aggregateTick("09:05:07.042", priceOf(tick), 1.2);
    long long tick = 0;
    for (auto _ : state) {
        chartState.candles.front().tickCount = 2;
        aggregateTick("09:05:07.042", priceOf(++tick), 1.2);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(aggregateUpdatePath);

void aggregateNewCandlePath(benchmark::State& state) {
    freshChart();
    for (int tick = 0; tick < 70 * 30; ++tick) aggregateTick("09:05:07.042", priceOf(tick), 1.2);
    long long tick = 0;
    for (auto _ : state) {
        chartState.candles.front().complete = true;
        aggregateTick("09:05:07.042", priceOf(++tick), 1.2);
    }
    state.SetItemsProcessed(state.iterations());
    loadChartState();
}
BENCHMARK(aggregateNewCandlePath)->Iterations(2'000'000);

// The same work on a plain struct: count, high, low, close and an EMA step.
struct PlainCandle {
    int tickCount = 0;
    bool complete = false;
    double high = 0.0, low = 1e300, close = 0.0, ema = 1.1;
};

void floorArithmetic(benchmark::State& state) {
    PlainCandle behind, newest;
    long long tick = 0;
    for (auto _ : state) {
        const double bid = priceOf(++tick);
        newest.tickCount = 2 + (newest.tickCount & 1);
        if (newest.tickCount == 70) newest.complete = true;
        if (bid > newest.high) newest.high = bid;
        if (bid < newest.low) newest.low = bid;
        newest.close = bid;
        newest.ema = (19.0 * behind.ema + (newest.close + newest.close)) / 21.0;
        benchmark::DoNotOptimize(newest);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(floorArithmetic);

}  // namespace
