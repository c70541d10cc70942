#include "host/exports.h"
#include "tick_fixture.h"
#include "ticks/tick_intake.h"

#include <atomic>
#include <thread>

namespace {

TEST(TimeText, zeroFillsEachFieldToItsWidth) {
    struct Case {
        WORD hour, minute, second, millis;
        const char* text;
    };
    const Case cases[] = {
        {9, 5, 7, 42, "09:05:07.042"},  {0, 0, 0, 0, "00:00:00.000"},   {23, 59, 59, 999, "23:59:59.999"},
        {10, 10, 10, 100, "10:10:10.100"}, {1, 2, 3, 4, "01:02:03.004"},
    };
    for (const Case& c : cases) {
        // Only the time fields reach the text. The date fields are fixed and never shown.
        SYSTEMTIME time{2026, 12, 1, 14, c.hour, c.minute, c.second, c.millis};
        EXPECT_EQ(formatTimeText(time), c.text);
    }
}

using TickIntake = TickTest;

// The bid becomes the candle's price, and the ask is stored only as lastAsk. The first tick's time
// also becomes the candle's time.
TEST_F(TickIntake, stampsEachTickWithTheLocalTime) {
    standin::setLocalTime(SYSTEMTIME{2026, 12, 1, 14, 9, 5, 7, 42});
    sendticks(1.10521, 1.10534);
    EXPECT_EQ(chartState.lastTickTime, "09:05:07.042");
    ASSERT_EQ(candleCount(chartState.candles), 1);
    EXPECT_EQ(candle(0).time, "09:05:07.042");
    EXPECT_EQ(candle(0).close, 1.10521);
    EXPECT_EQ(chartState.lastAsk, 1.10534);
}

// The 70 ticks at the last millisecond fill one candle, so the tick after midnight opens a new
// one. Its smaller time is simply used as the new candle's time.
TEST_F(TickIntake, timesRestartAfterMidnightAndTheDateIsIgnored) {
    for (int tick = 0; tick < 70; ++tick) {
        standin::setLocalTime(SYSTEMTIME{2026, 12, 1, 14, 23, 59, 59, 999});
        sendticks(1.0, 1.0);
    }
    standin::setLocalTime(SYSTEMTIME{2026, 12, 2, 15, 0, 0, 0, 0});
    sendticks(1.0, 1.0);
    EXPECT_EQ(chartState.lastTickTime, "00:00:00.000");
    EXPECT_EQ(candle(0).time, "00:00:00.000");
    EXPECT_EQ(candle(1).time, "23:59:59.999");
}

// Two ticks with the same stamp both count in one candle, and the candle keeps that stamp.
TEST_F(TickIntake, twoTicksInOneMillisecondAreBothFolded) {
    standin::setLocalTime(SYSTEMTIME{2026, 12, 1, 14, 12, 0, 0, 5});
    sendticks(1.0, 1.0);
    sendticks(2.0, 2.0);
    EXPECT_EQ(candle(0).tickCount, 2);
    EXPECT_EQ(candle(0).time, "12:00:00.005");
}

// Two host threads send ticks while a third walks the series under the lock,
// as the paint pass does; nothing may be lost or torn.
TEST_F(TickIntake, concurrentTicksAreSerialisedByTheChartLock) {
    // Each thread sends 21013 ticks, 42026 in all. With 70-tick candles that is 600 full candles
    // plus 26 ticks in the newest, so the newest candle is a partial one.
    constexpr int ticksPerThread = 70 * 300 + 13;
    std::atomic<bool> sending{true};
    std::atomic<long long> walks{0};
    // Walks the series under chartLock, as the paint pass does. A walk may never count more ticks
    // than will ever be sent.
    std::thread reader([&] {
        while (sending) {
            std::lock_guard<std::mutex> lock(chartLock);
            long long ticks = 0;
            for (const Candle& c : chartState.candles) ticks += c.tickCount;
            EXPECT_LE(ticks, 2LL * ticksPerThread);
            ++walks;
        }
    });
    auto send = [] {
        for (int tick = 0; tick < ticksPerThread; ++tick) sendticks(1.0 + tick % 10 * 0.001, 2.0);
    };
    std::thread first(send), second(send);
    first.join();
    second.join();
    // The reader is stopped only after both senders have finished, so its walks overlap the
    // sending. The count of walks proves that it ran at least once.
    sending = false;
    reader.join();

    long long total = 0;
    for (const Candle& c : chartState.candles) total += c.tickCount;
    EXPECT_EQ(total, 2LL * ticksPerThread);
    // The series is walked from the newest candle, because candle(0) is begin(). Every candle
    // after the first must hold exactly 70 ticks.
    bool newest = true;
    for (const Candle& c : chartState.candles) {
        if (!newest) {
            EXPECT_EQ(c.tickCount, 70);
        }
        newest = false;
    }
    EXPECT_GT(walks.load(), 0);
}

}  // namespace
