// The host side of tickreplay in process: settings reach the chart in the
// windowparam order, each tick is stamped with the file's own time, pumping
// ends with a fresh paint, and a resize gives the asked picture size.
#include "chart_host.h"
#include "chart/chart_state.h"
#include "platform/standin/clock.h"
#include "platform/standin/recorder.h"

#include <gtest/gtest.h>

namespace {

// Each test starts from a freshly loaded chart with everything the standin platform recorded
// cleared. TearDown releases the chart and clears again, so nothing carries into the next test.
class ChartHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        standin::resetAll();
        loadChartState();
    }
    void TearDown() override {
        releaseChartState();
        standin::resetAll();
    }

    // Puts every tick on the same dated day, with ask 0.0002 above bid. The midnight test relies
    // on that spread when it checks lastAsk.
    static Tick tickAt(int hour, int minute, int second, int millisecond, double bid) {
        Tick tick;
        tick.time = {2026, 3, 10, hour, minute, second, millisecond};
        tick.bid = bid;
        tick.ask = bid + 0.0002;
        return tick;
    }
};

TEST_F(ChartHostTest, openChartPassesTheEightSettingsInOrder) {
    // Each setting gets a distinct value away from its default, so passing two settings in swapped
    // order, or dropping one, changes what the chart receives.
    ChartParams params;
    params.maxVisibleCandles = 11;
    params.priceStep = 0.5;
    params.gridLabelEvery = 13;
    params.priceDigits = 4;
    params.emaPeriod = 17;
    params.emaPenWidth = 3;
    params.emaBehindCandles = true;
    params.emaShift = -2;
    ASSERT_TRUE(openChart("replay", params));
    const ChartSettings& settings = chartState.settings;
    EXPECT_EQ(settings.maxVisibleCandles, 11);
    EXPECT_DOUBLE_EQ(settings.priceStep, 0.5);
    EXPECT_EQ(settings.gridLabelEvery, 13);
    EXPECT_EQ(settings.priceDigits, 4);
    EXPECT_EQ(settings.emaPeriod, 17);
    EXPECT_EQ(settings.emaPenWidth, 3);
    EXPECT_TRUE(settings.emaBehindCandles);
    EXPECT_EQ(settings.emaShift, -2);
}

// Ticks at 23:59:59.990 and 00:00:00.005 end up in one candle of two ticks. The front candle
// carries the newer tick's time, so the chart takes each tick's own time even when the clock runs
// backwards over midnight.
TEST_F(ChartHostTest, ticksCarryTheFileTimesAcrossMidnight) {
    ASSERT_TRUE(openChart("replay", ChartParams{}));
    sendTick(tickAt(23, 59, 59, 990, 1.1));
    EXPECT_EQ(chartState.lastTickTime, "23:59:59.990");
    sendTick(tickAt(0, 0, 0, 5, 1.2));
    EXPECT_EQ(chartState.lastTickTime, "00:00:00.005");
    ASSERT_FALSE(chartState.candles.empty());
    EXPECT_EQ(chartState.candles.front().time, "00:00:00.005");
    EXPECT_EQ(chartState.candles.front().tickCount, 2);
    EXPECT_DOUBLE_EQ(chartState.lastAsk, 1.2 + 0.0002);
}

TEST_F(ChartHostTest, pumpingEndsWithAPaintOfTheTicksSoFar) {
    ASSERT_TRUE(openChart("replay", ChartParams{}));
    // The first pump paints an empty chart; its picture is the baseline.
    ASSERT_TRUE(pumpUntilPainted());
    const standin::Picture empty = standin::windowPicture(chartState.chartWindow);
    ASSERT_GT(empty.width, 0);

    // 150 ticks 100 ms apart: tick 149 falls at 09:00:14.900. The bid cycles through seven values
    // from 1.000 to 1.006, so the candles have visible bodies.
    for (int i = 0; i < 150; ++i) sendTick(tickAt(9, 0, i / 10, i % 10 * 100, 1.0 + (i % 7) * 0.001));
    ASSERT_TRUE(pumpUntilPainted());
    const standin::Picture withTicks = standin::windowPicture(chartState.chartWindow);
    EXPECT_NE(withTicks.pixels, empty.pixels);

    // Another pump without new ticks paints the same picture again.
    ASSERT_TRUE(pumpUntilPainted());
    // Painting depends only on the ticks received, so a pump with none new must repeat the same
    // pixels.
    EXPECT_EQ(standin::windowPicture(chartState.chartWindow).pixels, withTicks.pixels);
}

TEST_F(ChartHostTest, resizeGivesThePictureTheAskedSize) {
    ASSERT_TRUE(openChart("replay", ChartParams{}));
    // resizeChartClient reports the client size it got. The picture painted afterwards must match
    // that size.
    const ClientSize size = resizeChartClient(800, 600);
    EXPECT_EQ(size.width, 800);
    EXPECT_EQ(size.height, 600);
    ASSERT_TRUE(pumpUntilPainted());
    const standin::Picture picture = standin::windowPicture(chartState.chartWindow);
    EXPECT_EQ(picture.width, 800);
    EXPECT_EQ(picture.height, 600);
}

}  // namespace
