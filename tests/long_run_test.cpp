// Ten million ticks through the export: the heap grows by the candles and
// nothing else.
#include "host/exports.h"
#include "tick_fixture.h"

#include <malloc.h>

#include <cstdio>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool heapIsMeasurable = false;
#else
constexpr bool heapIsMeasurable = true;
#endif

using LongRun = TickTest;

TEST_F(LongRun, tenMillionTicksGrowTheHeapOnlyByTheirCandles) {
    if (!heapIsMeasurable) GTEST_SKIP() << "the sanitizer's allocator keeps its own books";
    constexpr long long ticks = 10'000'000;
    constexpr long long candles = (ticks + 69) / 70;
    standin::setLocalTime(SYSTEMTIME{2026, 12, 1, 14, 9, 5, 7, 42});

    const std::size_t before = mallinfo2().uordblks;
    for (long long tick = 0; tick < ticks; ++tick) sendticks(1.1 + static_cast<double>(tick % 301) * 1e-5, 1.2);
    const std::size_t after = mallinfo2().uordblks;

    ASSERT_EQ(candleCount(chartState.candles), candles);
    const double bytesPerCandle = static_cast<double>(after - before) / static_cast<double>(candles);
    // A list node is the candle and two links; malloc adds its header and rounds up to 16.
    const double nodeBytes = static_cast<double>(sizeof(Candle) + 2 * sizeof(void*));
    EXPECT_GE(bytesPerCandle, nodeBytes);
    EXPECT_LE(bytesPerCandle, nodeBytes + 32.0);
    std::printf("heap growth: %.1f bytes per candle (candle %zu bytes, list node %.0f bytes)\n", bytesPerCandle,
                sizeof(Candle), nodeBytes);
}

}  // namespace
