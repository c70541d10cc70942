// Copying the newest candles for one paint.
#include "visible_snapshot.h"

#include <algorithm>

VisibleSnapshot buildVisibleSnapshot(const CandleSeries& series, int maxVisibleCandles, VisibleRange& range) {
    VisibleSnapshot snapshot;
    if (series.empty()) return snapshot;
    range.chartHigh = series.front().close;
    range.chartLow = series.front().close;
    // A negative limit never equals the number copied, so the walk goes on to
    // the end of the series.
    const std::size_t limit = maxVisibleCandles < 0 ? series.size()
                                                    : std::min(series.size(), static_cast<std::size_t>(maxVisibleCandles));
    snapshot.reserve(limit);
    for (auto candle = series.begin(); candle != series.end() && snapshot.size() != limit; ++candle) {
        snapshot.push_back(*candle);
        if (candle->high > range.chartHigh) range.chartHigh = candle->high;
        if (candle->low < range.chartLow) range.chartLow = candle->low;
    }
    if (!snapshot.empty()) range.oldestVisibleTime = snapshot.back().time;
    return snapshot;
}
