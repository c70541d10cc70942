// The copy of the newest candles a paint draws from, and the range it gives.
#include "chart/chart_state.h"
#include "render/visible_snapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// A series of `count` candles, oldest first in time "t0", "t1", ...; candle k
// spans k to k + 2 around a close of k + 1.
CandleSeries seriesOf(int count) {
    // push_front puts each later candle in front, so begin() is the newest candle and back() is
    // t0.
    CandleSeries series;
    for (int k = 0; k < count; ++k) {
        series.push_front(Candle{70, true, "t" + std::to_string(k), k + 0.5, k + 2.0, k + 0.0, k + 1.0, false, 0.0});
    }
    return series;
}

// The range starts with the no-candle sentinels and the time "before", so a case that sets nothing
// leaves exactly these values.
VisibleRange loadRange() { return VisibleRange{noCandleHigh, noCandleLow, "before"}; }

// With 200 candles and a limit of 120, the copies are k = 199 down to 80, giving high 199 + 2 =
// 201, low 80 and oldest time t80. A limit of 0 copies nothing, yet the range becomes the newest
// close, 200, while the time stays "before". Any negative limit copies the whole series.
TEST(VisibleSnapshot, CopiesTheNewestCandlesAndTheirRange) {
    const struct {
        const char* name;
        int candles;
        int maxVisibleCandles;
        std::size_t copied;
        double chartHigh, chartLow;
        const char* oldestTime;
    } cases[] = {
        {"empty series leaves the range as it was", 0, 120, 0, noCandleHigh, noCandleLow, "before"},
        {"fewer candles than the limit", 5, 120, 5, 6.0, 0.0, "t0"},
        {"more candles than the limit", 200, 120, 120, 201.0, 80.0, "t80"},
        {"limit 0 copies nothing but takes the newest close", 200, 0, 0, 200.0, 200.0, "before"},
        {"negative limit copies the whole series", 200, -1, 200, 201.0, 0.0, "t0"},
        {"INT_MIN copies the whole series", 3, std::numeric_limits<int>::min(), 3, 4.0, 0.0, "t0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CandleSeries series = seriesOf(c.candles);
        VisibleRange range = loadRange();
        const VisibleSnapshot snapshot = buildVisibleSnapshot(series, c.maxVisibleCandles, range);
        ASSERT_EQ(snapshot.size(), c.copied);
        // The snapshot is walked alongside the series from begin(), so it must keep the
        // newest-first order.
        auto candle = series.begin();
        for (const Candle& copy : snapshot) {
            EXPECT_EQ(copy.time, candle->time);
            EXPECT_EQ(copy.close, candle->close);
            ++candle;
        }
        EXPECT_EQ(range.chartHigh, c.chartHigh);
        EXPECT_EQ(range.chartLow, c.chartLow);
        EXPECT_EQ(range.oldestVisibleTime, c.oldestTime);
    }
}

// A NaN high and low on the oldest candle fail every comparison, so the range comes from the other
// two candles: high 2 + 2 = 4 and low 1.
TEST(VisibleSnapshot, PricesThatAreNotNumbersChangeNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CandleSeries series = seriesOf(3);
    series.back().high = nan;
    series.back().low = nan;
    VisibleRange range = loadRange();
    buildVisibleSnapshot(series, 120, range);
    EXPECT_EQ(range.chartHigh, 4.0);
    EXPECT_EQ(range.chartLow, 1.0);

    // A newest close that is not a number is never replaced.
    series.front().close = nan;
    range = loadRange();
    buildVisibleSnapshot(series, 120, range);
    EXPECT_TRUE(std::isnan(range.chartHigh));
    EXPECT_TRUE(std::isnan(range.chartLow));
}

// Changing the series after the snapshot is built leaves the copy's newest candle at k = 1, with
// close 2 and time t1.
TEST(VisibleSnapshot, CopiesAreIndependentOfTheSeries) {
    CandleSeries series = seriesOf(2);
    VisibleRange range = loadRange();
    const VisibleSnapshot snapshot = buildVisibleSnapshot(series, 120, range);
    series.front().close = 99.0;
    series.front().time = "changed";
    EXPECT_EQ(snapshot.front().close, 2.0);
    EXPECT_EQ(snapshot.front().time, "t1");
}

}  // namespace
