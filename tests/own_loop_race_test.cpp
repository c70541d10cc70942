// The library's own message loop painting on one thread while two host
// threads send ticks and settings: nothing may be lost, torn or raced, and
// a close from another thread ends the loop within one timer period.
#include "fresh_chart_fixture.h"
#include "chart/chart_state.h"
#include "host/exports.h"
#include "platform/standin/clock.h"
#include "platform/standin/recorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace {

using OwnLoopRace = FreshChart;

TEST_F(OwnLoopRace, ticksAndSettingsFromOtherThreadsWhileTheLoopPaints) {
    constexpr auto sendingTime = std::chrono::seconds(3);
    std::atomic<bool> sending{true};
    std::atomic<long long> ticksSent{0};

    std::thread loop([] { windowmakeopen("Race", 1); });
    std::thread ticker([&] {
        long long sent = 0;
        while (sending) {
            sendticks(1.10 + static_cast<double>(sent % 500) * 1e-5, 1.2);
            ++sent;
        }
        ticksSent += sent;
    });
    std::thread tuner([&] {
        int round = 0;
        while (sending) {
            ++round;
            windowparam(round % 2 == 0 ? 120 : 40, round % 3 == 0 ? 0.0001 : 0.00005, 5, 5, 1 + round % 30,
                        1 + round % 5, round % 2, round % 3);
            ++ticksSent;
            sendticks(1.1, 1.2);
        }
    });

    std::this_thread::sleep_for(sendingTime);
    sending = false;
    ticker.join();
    tuner.join();

    const std::uint64_t closedAt = standin::nowMs();
    windowmakeclose();
    loop.join();
    EXPECT_TRUE(chartState.pumpFinished);
    // The loop ends after its next message; the timer brings one within a period.
    EXPECT_LE(standin::nowMs() - closedAt, static_cast<std::uint64_t>(chartState.settings.repaintIntervalMs));

    long long folded = 0;
    bool newest = true;
    for (const Candle& candle : chartState.candles) {
        folded += candle.tickCount;
        if (!newest) {
            EXPECT_EQ(candle.tickCount, 70);
        }
        newest = false;
    }
    EXPECT_EQ(folded, ticksSent.load());
    EXPECT_GT(ticksSent.load(), 70);
    EXPECT_EQ(standin::openPaints(), 0);
    EXPECT_EQ(standin::liveGdiObjects(), 0);
    std::printf("ticks sent and folded: %lld in %zu candles\n", folded, chartState.candles.size());
}

}  // namespace
