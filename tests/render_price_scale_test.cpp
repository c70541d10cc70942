// Layout from the client rectangle, price scale and row count, and the rows
// that get a grid line.
#include "render/layout.h"
#include "render/price_scale.h"
#include "render/texts.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

struct LayoutCase {
    const char* name;
    RECT client;
    int frameRight, plotLeft, plotTop, plotRight, plotBottom;
};

// Every case fits frameRight = right − 75, plotLeft = left + 8, plotTop = top + 21, plotRight =
// frameRight − 10 and plotBottom = bottom − 10. For the default window that is 640 − 75 = 565 and
// 565 − 10 = 555. The last case expects each result to stop at the int limit it would cross, so
// INT_MAX + 8 stays INT_MAX and INT_MIN − 75 stays INT_MIN.
TEST(Layout, FollowsTheClientRectangleWithoutClamping) {
    const LayoutCase cases[] = {
        {"default window", {0, 0, 640, 400}, 565, 8, 21, 555, 390},
        {"narrower than the margins", {0, 0, 90, 400}, 15, 8, 21, 5, 390},
        {"empty client area", {0, 0, 0, 0}, -75, 8, 21, -85, -10},
        {"offset origin", {10, 20, 110, 220}, 35, 18, 41, 25, 210},
        {"beyond the int range", {INT_MAX, INT_MAX, INT_MIN, INT_MIN}, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MIN},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a default ChartLayout, and marginRight comes back as 75 for every
        // rectangle, so only the derived edges depend on the client area.
        const ChartLayout layout = layoutForClient(ChartLayout{}, c.client);
        EXPECT_EQ(layout.frameRight, c.frameRight);
        EXPECT_EQ(layout.plotLeft, c.plotLeft);
        EXPECT_EQ(layout.plotTop, c.plotTop);
        EXPECT_EQ(layout.plotRight, c.plotRight);
        EXPECT_EQ(layout.plotBottom, c.plotBottom);
        EXPECT_EQ(layout.marginRight, 75);
    }
}

// The pairs bracket the tolerance: at 1.0 it lies between 2e-12 and 3e-12, and at 1000.0 between
// 2e-9 and 3e-9, so it grows with the larger magnitude. Near zero a gap of 2e-12 still counts as
// equal, and NaN never equals itself.
TEST(NearlyEqual, ScalesTheToleranceWithTheLargerValue) {
    EXPECT_TRUE(nearlyEqual(1.0, 1.0 + 2e-12));
    EXPECT_FALSE(nearlyEqual(1.0, 1.0 + 3e-12));
    EXPECT_TRUE(nearlyEqual(1000.0, 1000.0 + 2e-9));
    EXPECT_FALSE(nearlyEqual(1000.0, 1000.0 + 3e-9));
    EXPECT_TRUE(nearlyEqual(0.0, 2e-12));
    EXPECT_FALSE(nearlyEqual(std::nan(""), std::nan("")));
}

// Only the step varies, and every other setting keeps its default.
ChartSettings settingsWithStep(double priceStep) {
    ChartSettings settings;
    settings.priceStep = priceStep;
    return settings;
}

struct ScaleCase {
    const char* name;
    double chartHigh;
    double chartLow;
    double priceStep;
    int rows;
};

// The range is widened to two steps above the high and six below the low, then counted in steps
// from the bottom until the running price reaches or passes the top. So 110.094 to 110.152 at
// 0.001 gives 58, and one price gives 2 + 6 = 8. A sentinel, non-finite or non-positive input
// gives 0, as does a span of 1e12 steps. At 1.7e308 the top of 1.7e308 + 2e300 is still finite,
// while a step of 1e292 sits inside the tolerance there.
TEST(PriceScale, CountsRowsOrEndsWithNone) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const ScaleCase cases[] = {
        {"visible range of 50 steps", 110.150, 110.100, 0.001, 58},
        {"all candles at one price", 110.100, 110.100, 0.001, 8},
        // Five-digit quotes and a step of 0.001: the running price goes from
        // 1.12522 straight to 1.12622, past the top of 1.12545, and that step
        // is the last row counted.
        {"span not a whole number of steps", 1.12345, 1.12222, 0.001, 10},
        // More rows than the plot has pixels is still a chart.
        {"five-digit quotes, five-digit step", 1.10500, 1.10000, 0.00001, 508},
        {"before the first candle", noCandleHigh, noCandleLow, 0.001, 0},
        // The first step already carries the running price above the top.
        {"low above high", 110.000, 110.200, 0.001, 1},
        {"step 0", 110.150, 110.100, 0.0, 0},
        {"negative step", 110.150, 110.100, -0.001, 0},
        {"step not a number", 110.150, 110.100, nan, 0},
        {"step lost beside the prices, one price", 110.1, 110.1, 1e-300, 0},
        {"step lost beside the prices, a range", 110.150, 110.100, 1e-300, 0},
        // Half a unit in the last place of 1.0: the running price stops moving
        // once it reaches 1.0, short of the top.
        {"step that stops moving the running price", 1.0 + 1e-11, 1.0, 1e-16, 0},
        {"far more rows than any plot", 1e9, 0.0, 0.001, 0},
        {"high not a number", nan, 110.1, 0.001, 0},
        {"low not a number", 110.1, nan, 0.001, 0},
        {"infinite high", inf, 110.1, 0.001, 0},
        {"infinite low", 110.1, -inf, 0.001, 0},
        {"all prices infinite", inf, inf, 0.001, 0},
        {"largest prices", 1.7e308, 1.7e308, 1e300, 8},
        {"step within the tolerance of large prices", 1.7e308, 1.7e308, 1e292, 0},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PriceScale scale = priceScaleFor(c.chartHigh, c.chartLow, settingsWithStep(c.priceStep));
        EXPECT_EQ(scale.priceRowCount, c.rows);
    }
}

// With the default step of 0.001, top is 110.150 + 2 × 0.001 = 110.152 and bottom is 110.100 − 6 ×
// 0.001 = 110.094. For five-digit quotes, 1.12345 + 0.002 = 1.12545 and 1.12222 − 0.006 = 1.11622.
// The formatPrice checks show these sums print as the exact step multiples.
TEST(PriceScale, WidensTheVisibleRangeByWholeSteps) {
    const PriceScale scale = priceScaleFor(110.150, 110.100, ChartSettings{});
    EXPECT_DOUBLE_EQ(scale.topPrice, 110.152);
    EXPECT_DOUBLE_EQ(scale.bottomPrice, 110.094);
    EXPECT_DOUBLE_EQ(scale.priceSpan, scale.topPrice - scale.bottomPrice);
    EXPECT_EQ(formatPrice(scale.topPrice, 3), "110.152");
    EXPECT_EQ(formatPrice(scale.bottomPrice, 3), "110.094");

    const PriceScale fiveDigits = priceScaleFor(1.12345, 1.12222, ChartSettings{});
    EXPECT_EQ(formatPrice(fiveDigits.topPrice, 5), "1.12545");
    EXPECT_EQ(formatPrice(fiveDigits.bottomPrice, 5), "1.11622");
}

// rowHeight is (bottom − top) / rows in floating point. That gives 410 over 58, zero for a flat
// plot and a negative height when bottom is above top. The INT_MIN to INT_MAX span of 4294967295
// is computed without int overflow.
TEST(PriceScale, RowHeightDividesThePlotHeight) {
    EXPECT_DOUBLE_EQ(rowHeight(21, 431, 58), 410.0 / 58);
    EXPECT_DOUBLE_EQ(rowHeight(21, 21, 8), 0.0);
    EXPECT_DOUBLE_EQ(rowHeight(21, 5, 8), -2.0);
    EXPECT_DOUBLE_EQ(rowHeight(INT_MIN, INT_MAX, 1), 4294967295.0);
}

struct ExpectedRow {
    int index;
    int y;
    std::string label;
};

struct GridCase {
    const char* name;
    double chartHigh;
    double chartLow;
    int gridLabelEvery;
    std::vector<ExpectedRow> rows;
};

// Row index k lands at y = 21 + (k − 1) × height with price topPrice − (k − 1) × step. For 58 rows
// the height is 410 / 58 ≈ 7.069, so row 20 gives 21 + 19 × 7.069 ≈ 155.3 and 110.152 − 0.019 =
// 110.133. Only indices below the row count are picked, so row 58 of 58, and every 20th of 8 rows,
// yield nothing. A negative interval acts as its absolute value, while 0 and INT_MIN pick nothing.
TEST(GridRows, PickEveryNthRowWithRunningYAndPrice) {
    const std::vector<GridCase> cases = {
        {"every 20th of 58 rows", 110.150, 110.100, 20, {{20, 155, "110.133"}, {40, 296, "110.113"}}},
        {"negative picks as its absolute value", 110.150, 110.100, -20, {{20, 155, "110.133"}, {40, 296, "110.113"}}},
        {"every 0th picks nothing", 110.150, 110.100, 0, {}},
        {"INT_MIN picks nothing", 110.150, 110.100, INT_MIN, {}},
        {"INT_MAX picks nothing", 110.150, 110.100, INT_MAX, {}},
        {"every 57th is the last row that exists", 110.150, 110.100, 57, {{57, 416, "110.096"}}},
        {"every 58th would be the bottom row", 110.150, 110.100, 58, {}},
        {"one price, every 20th", 110.1, 110.1, 20, {}},
        {"one price, every row",
         110.1,
         110.1,
         1,
         {{1, 21, "110.102"},
          {2, 72, "110.101"},
          {3, 123, "110.100"},
          {4, 174, "110.099"},
          {5, 226, "110.098"},
          {6, 277, "110.097"},
          {7, 328, "110.096"}}},
        {"one price, every row, negative",
         110.1,
         110.1,
         -1,
         {{1, 21, "110.102"},
          {2, 72, "110.101"},
          {3, 123, "110.100"},
          {4, 174, "110.099"},
          {5, 226, "110.098"},
          {6, 277, "110.097"},
          {7, 328, "110.096"}}},
    };
    const ChartSettings settings;
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PriceScale scale = priceScaleFor(c.chartHigh, c.chartLow, settings);
        // Plot top 21 and bottom 431 give a 410-pixel plot, and the same top 21 is where row 1 is
        // drawn.
        const std::vector<GridRow> rows =
            labelledGridRows(21, rowHeight(21, 431, scale.priceRowCount), scale.topPrice, settings.priceStep,
                             scale.priceRowCount, c.gridLabelEvery);
        ASSERT_EQ(rows.size(), c.rows.size());
        for (std::size_t k = 0; k < rows.size(); ++k) {
            EXPECT_EQ(rows[k].index, c.rows[k].index);
            // y is truncated before comparing, so row 7 of 8 at 21 + 6 × 51.25 = 328.5 is expected
            // as 328.
            EXPECT_EQ(static_cast<int>(rows[k].y), c.rows[k].y);
            EXPECT_EQ(formatPrice(rows[k].price, settings.priceDigits), c.rows[k].label);
        }
    }
}

TEST(GridRows, OneRowHasNoGridLine) {
    // With one row or none, no index is both at least 1 and below the count, so nothing is
    // returned.
    EXPECT_TRUE(labelledGridRows(21, 410.0, 110.0, 0.001, 1, 1).empty());
    EXPECT_TRUE(labelledGridRows(21, 410.0, 110.0, 0.001, 0, 1).empty());
}

}  // namespace
