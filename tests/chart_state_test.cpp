#include "chart/chart_state.h"
#include "host/exports.h"
#include "platform/standin/clock.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

class ChartStateTest : public ::testing::Test {
protected:
    // resetClocks runs before the load because the load reads the local year.
    void SetUp() override {
        standin::resetClocks();
        loadChartState();
    }
    void TearDown() override { standin::resetClocks(); }
};

// Every plot coordinate is still 0 after the load, and no window or paint DC is held yet.
TEST_F(ChartStateTest, holdsItsLoadValues) {
    const ChartSettings& s = chartState.settings;
    EXPECT_EQ(s.maxVisibleCandles, 120);
    EXPECT_EQ(s.priceStep, 0.001);
    EXPECT_EQ(s.gridLabelEvery, 20);
    EXPECT_EQ(s.priceDigits, 3);
    EXPECT_EQ(s.emaPeriod, 20);
    EXPECT_EQ(s.emaPenWidth, 2);
    EXPECT_FALSE(s.emaBehindCandles);
    EXPECT_EQ(s.emaShift, 1);
    EXPECT_EQ(s.ticksPerCandle, 70);
    EXPECT_EQ(s.repaintIntervalMs, 500);
    EXPECT_EQ(s.stepsAboveHigh, 2);
    EXPECT_EQ(s.stepsBelowLow, 6);
    EXPECT_EQ(s.candleGap, 1);
    EXPECT_EQ(s.labelFontHeight, 14);

    const ChartLayout& l = chartState.layout;
    EXPECT_EQ(l.marginTop, 18);
    EXPECT_EQ(l.marginBottom, 5);
    EXPECT_EQ(l.marginLeft, 5);
    EXPECT_EQ(l.marginRight, 75);
    EXPECT_EQ(l.padTop, 3);
    EXPECT_EQ(l.padBottom, 5);
    EXPECT_EQ(l.padLeft, 3);
    EXPECT_EQ(l.padRight, 10);
    EXPECT_EQ(l.frameRight, 0);
    EXPECT_EQ(l.plotLeft, 0);
    EXPECT_EQ(l.plotTop, 0);
    EXPECT_EQ(l.plotRight, 0);
    EXPECT_EQ(l.plotBottom, 0);

    EXPECT_TRUE(chartState.candles.empty());
    EXPECT_TRUE(chartState.lastTickTime.empty());
    EXPECT_EQ(chartState.lastAsk, 0.0);
    EXPECT_EQ(chartState.chartHigh, 2.2250738585072014e-308);
    EXPECT_EQ(chartState.chartLow, 1.7976931348623157e+308);
    EXPECT_TRUE(chartState.oldestVisibleTime.empty());
    EXPECT_EQ(chartState.chartWindow, nullptr);
    EXPECT_EQ(chartState.paintDc, nullptr);
    EXPECT_FALSE(chartState.closeRequested);
    EXPECT_FALSE(chartState.pumpFinished);
    EXPECT_EQ(chartState.versionText, "V1.031");
}

// The footer joins the year, the credit text and the version text with nothing between them. A
// tick sent after the clock moves into another year leaves yearText as it was, because only the
// load reads the clock.
TEST_F(ChartStateTest, composesTheFooterFromTheLocalYearAtLoad) {
    standin::setLocalTime(SYSTEMTIME{2031, 12, 3, 31, 23, 59, 59, 999});
    loadChartState();
    EXPECT_EQ(chartState.yearText, "2031");
    EXPECT_EQ(chartState.footerText, std::string("2031") + creditText + "V1.031");

    // The year is that of the load, however long the library stays loaded.
    standin::setLocalTime(SYSTEMTIME{2032, 1, 4, 1, 0, 0, 0, 0});
    sendticks(1.0, 1.0);
    EXPECT_EQ(chartState.yearText, "2031");
}

// The blanks sit only at the two ends, so the footer gets exactly one blank on each side of the
// credit text and none elsewhere.
TEST_F(ChartStateTest, creditTextIsThirtyOneCharactersFramedByBlanks) {
    const std::size_t length = std::strlen(creditText);
    ASSERT_EQ(length, 31u);
    EXPECT_EQ(creditText[0], ' ');
    EXPECT_EQ(creditText[length - 1], ' ');
    EXPECT_NE(creditText[1], ' ');
    EXPECT_NE(creditText[length - 2], ' ');
}

// The second call replaces every value of the first, including turning emaBehindCandles back off.
// The ticks per candle and the repaint interval stay at their load values, because windowparam has
// no argument for them.
TEST_F(ChartStateTest, windowparamOverwritesAllEightSettings) {
    windowparam(50, 0.5, 3, 5, 9, 4, 1, -2);
    windowparam(7, 0.25, -4, 0, 1, 5, 0, 3);
    const ChartSettings& s = chartState.settings;
    EXPECT_EQ(s.maxVisibleCandles, 7);
    EXPECT_EQ(s.priceStep, 0.25);
    EXPECT_EQ(s.gridLabelEvery, -4);
    EXPECT_EQ(s.priceDigits, 0);
    EXPECT_EQ(s.emaPeriod, 1);
    EXPECT_EQ(s.emaPenWidth, 5);
    EXPECT_FALSE(s.emaBehindCandles);
    EXPECT_EQ(s.emaShift, 3);
    // The fixed values are not the host's to change.
    EXPECT_EQ(s.ticksPerCandle, 70);
    EXPECT_EQ(s.repaintIntervalMs, 500);
}

// No range check is made on storing. Later steps handle such values: formatPrice clamps the digits
// to 0 to maxPriceDigits, and buildVisibleSnapshot treats a negative candle limit as all candles.
TEST_F(ChartStateTest, windowparamStoresExtremeValuesUnchecked) {
    windowparam(INT_MIN, -1e308, 0, INT_MIN, INT_MIN, INT_MAX, 0, INT_MAX);
    const ChartSettings& s = chartState.settings;
    EXPECT_EQ(s.maxVisibleCandles, INT_MIN);
    EXPECT_EQ(s.priceStep, -1e308);
    EXPECT_EQ(s.gridLabelEvery, 0);
    EXPECT_EQ(s.priceDigits, INT_MIN);
    EXPECT_EQ(s.emaPeriod, INT_MIN);
    EXPECT_EQ(s.emaPenWidth, INT_MAX);
    EXPECT_EQ(s.emaShift, INT_MAX);
}

// Any nonzero lowest byte turns the flag on. For example, 257 has a lowest byte of 1 and gives
// true, while 256 and INT_MIN have 0 and give false, and 0xFF gives true as well.
TEST_F(ChartStateTest, emaBehindCandlesReadsOnlyTheLowestByteOfItsSlot) {
    struct Case {
        int slot;
        bool expected;
    };
    const Case cases[] = {{0, false},        {1, true},  {256, false}, {257, true},
                          {INT_MIN, false}, {-1, true}, {0xFF, true},  {0x7F00, false}};
    for (const Case& c : cases) {
        windowparam(120, 0.001, 20, 3, 20, 2, c.slot, 1);
        EXPECT_EQ(chartState.settings.emaBehindCandles, c.expected) << "slot " << c.slot;
    }
}

// oldestVisibleTime is set by hand, because a tick alone does not fill it. This shows that the
// release clears it too.
TEST_F(ChartStateTest, releaseEmptiesTextsAndCandles) {
    sendticks(1.0, 2.0);
    chartState.oldestVisibleTime = "09:00:00.000";
    releaseChartState();
    EXPECT_TRUE(chartState.footerText.empty());
    EXPECT_TRUE(chartState.yearText.empty());
    EXPECT_TRUE(chartState.versionText.empty());
    EXPECT_TRUE(chartState.oldestVisibleTime.empty());
    EXPECT_TRUE(chartState.candles.empty());
    EXPECT_TRUE(chartState.lastTickTime.empty());
}

}  // namespace
