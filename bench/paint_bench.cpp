// Cost of one paint pass in the Win32 stand-in: the default 120 candles, and
// a whole series of 10 000 candles with no visible limit. The stand-in draws
// every pixel and logs every call, so the figures bound the chart's own work
// from above; the log is cleared after each pass so that it does not grow.
#include "chart/chart_state.h"
#include "host/exports.h"
#include "platform/standin/recorder.h"
#include "render/paint_chart.h"

#include <benchmark/benchmark.h>

namespace {

HWND openChartWith(int candles, int maxVisibleCandles) {
    standin::resetAll();
    loadChartState();
    windowparam(maxVisibleCandles, 0.001, 20, 3, 20, 2, 0, 1);
    for (int k = 0; k < candles; ++k) {
        const double base = 110.100 + (k % 37) * 0.001;
        chartState.candles.push_front(
            Candle{70, true, "10:00:00.000", base, base + 0.004, base - 0.003, base + 0.002, k >= 20, base + 0.001});
    }
    windowmakeopen("Velmora chart", 0);
    return chartState.chartWindow;
}

void paintPass(benchmark::State& state, int candles, int maxVisibleCandles) {
    const HWND window = openChartWith(candles, maxVisibleCandles);
    for (auto _ : state) {
        paintChart(window);
        standin::clearCalls();
    }
    state.SetItemsProcessed(state.iterations());
    standin::resetAll();
    loadChartState();
}

void paint120Candles(benchmark::State& state) { paintPass(state, 120, 120); }
void paintWholeSeriesOf10000(benchmark::State& state) { paintPass(state, 10000, -1); }

BENCHMARK(paint120Candles)->Unit(benchmark::kMicrosecond);
BENCHMARK(paintWholeSeriesOf10000)->Unit(benchmark::kMillisecond);

}  // namespace
