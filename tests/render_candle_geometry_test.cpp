// Pixel truncation, slot geometry, candle and EMA x, price to y, and the
// candle and EMA shapes built from them.
#include "render/candle_geometry.h"
#include "render/pixel.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// NaN and infinity feed the cases where a value has no pixel at all or saturates at an end of the
// int range.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// The cases pin down three rules: truncation goes toward zero, so -0.7 gives 0 and not -1;
// anything at or past the int range, infinity included, saturates at INT_MAX or INT_MIN; and NaN
// alone gives no pixel.
TEST(TruncateToPixel, TruncatesTowardZeroAndClampsToTheIntRange) {
    const struct {
        double value;
        std::optional<int> pixel;
    } cases[] = {
        {553.9, 553},
        {-0.7, 0},
        {-1.5, -1},
        {2147483647.9, INT_MAX},
        {2147483648.0, INT_MAX},
        {1e300, INT_MAX},
        {inf, INT_MAX},
        {-2147483648.9, INT_MIN},
        {-2147483649.0, INT_MIN},
        {-inf, INT_MIN},
        {nan, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(truncateToPixel(c.value), c.pixel);
    }
}

// The expected values follow one scheme: slotWidth is (plotRight - plotLeft) / candles in double,
// so 547 / 120 = 4.558, wholeSlotWidth truncates that to 4, and bodyHalfWidth is (4 - gap) / 2 in
// integer division, giving 1 with a gap and 2 without. With 1000 candles (0 - 1) / 2 truncates to
// 0. The INT_MIN to INT_MAX plot gives 4294967295 without overflow, clamps to INT_MAX and halves
// to 1073741823.
TEST(SlotGeometry, WidthsForThePlotAndCandleCount) {
    const struct {
        const char* name;
        int plotLeft, plotRight, candles, candleGap;
        double slotWidth;
        int wholeSlotWidth, bodyHalfWidth;
    } cases[] = {
        {"120 candles", 8, 555, 120, 1, 547.0 / 120, 4, 1},
        {"one candle", 8, 555, 1, 1, 547.0, 547, 273},
        {"more candles than pixels", 8, 555, 1000, 1, 0.547, 0, 0},
        {"no gap", 8, 555, 120, 0, 547.0 / 120, 4, 2},
        {"plot narrower than nothing", 8, 5, 3, 1, -1.0, -1, -1},
        {"plot wider than the int range", INT_MIN, INT_MAX, 1, 1, 4294967295.0, INT_MAX, 1073741823},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SlotGeometry geometry = slotGeometry(c.plotLeft, c.plotRight, c.candles, c.candleGap);
        EXPECT_DOUBLE_EQ(geometry.slotWidth, c.slotWidth);
        EXPECT_EQ(geometry.wholeSlotWidth, c.wholeSlotWidth);
        EXPECT_EQ(geometry.bodyHalfWidth, c.bodyHalfWidth);
    }
}

// Rows 21 to 421 for prices 101 down to 99: 400 pixels over a range of 2, so 200 pixels per unit
// of price.
PriceMapping mappingFor101To99() { return priceMapping(21, 421, 101.0, 2.0); }

// The expected x values trace candleX(i) = plotRight - (slotWidth - gap) / 2 - i * slotWidth,
// truncated: 555 - 1.779 = 553.22 gives wick 553, and the body is the wick plus and minus
// bodyHalfWidth. A segment runs from candleX(i - shift) to candleX(i + 1 - shift), so shift 1
// starts it one slot right, at 557, or at 282 + 547 = 829 for a single candle.
TEST(CandleX, PlacesCandlesAndEmaPointsInTheirSlots) {
    const struct {
        const char* name;
        int candles;
        int i;
        int emaShift;
        int wick, bodyRight, bodyLeft, emaFrom, emaTo;
    } cases[] = {
        {"newest of 120", 120, 0, 1, 553, 554, 552, 557, 553},
        {"second newest of 120", 120, 1, 1, 548, 549, 547, 553, 548},
        {"oldest of 120", 120, 119, 1, 10, 11, 9, 15, 10},
        {"no shift puts EMA points on candle centres", 120, 0, 0, 553, 554, 552, 553, 548},
        {"shift to the left", 120, 0, -1, 553, 554, 552, 548, 544},
        {"one candle lies midway", 1, 0, 1, 282, 555, 9, 829, 282},
        // A slot narrower than the gap puts the centre right of plotRight.
        {"more candles than pixels", 1000, 0, 1, 555, 555, 555, 555, 555},
        {"more candles than pixels, oldest", 1000, 999, 1, 8, 8, 8, 9, 8},
        {"shift INT_MAX", 120, 0, INT_MAX, 553, 554, 552, INT_MAX, INT_MAX},
        {"shift INT_MIN", 120, 0, INT_MIN, 553, 554, 552, INT_MIN, INT_MIN},
    };
    // Valid prices and a valid EMA, so candleShape and emaSegment both succeed and only x changes
    // between cases; the same candle stands at both ends of the segment.
    const Candle candle{70, true, "09:00:00.000", 100.0, 100.5, 99.5, 100.25, true, 100.0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SlotGeometry geometry = slotGeometry(8, 555, c.candles, 1);
        const std::optional<CandleShape> shape = candleShape(candle, c.i, geometry, mappingFor101To99());
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->x, c.wick);
        EXPECT_EQ(shape->bodyRight, c.bodyRight);
        EXPECT_EQ(shape->bodyLeft, c.bodyLeft);
        const std::optional<EmaSegment> segment =
            emaSegment(candle, candle, c.i, c.emaShift, geometry, mappingFor101To99());
        ASSERT_TRUE(segment);
        EXPECT_EQ(segment->x1, c.emaFrom);
        EXPECT_EQ(segment->x2, c.emaTo);
    }
}

// candleX keeps the fraction 553.2208 that the shape truncates to 553; emaX with shift 1 adds one
// whole slot of 4.5583, and emaX of slot 1 lands exactly on candleX of slot 0.
TEST(CandleX, NewestCentreIsUnrounded) {
    const SlotGeometry geometry = slotGeometry(8, 555, 120, 1);
    EXPECT_NEAR(candleX(geometry, 0), 553.2208333, 1e-6);
    EXPECT_NEAR(emaX(geometry, 0, 1), 557.7791667, 1e-6);
    EXPECT_DOUBLE_EQ(emaX(geometry, 1, 1), candleX(geometry, 0));
}

// Each expected row is 21 + truncate((101 - price) / 2 * 400): 100.5 gives 100, so row 121;
// 101.0035 gives -0.7, which truncates to 0 and stays on row 21; 101.01 gives -2, so row 19.
// Infinity saturates before the top is added, and INT_MAX plus 21 still gives INT_MAX.
TEST(PriceToY, DividesThenMultipliesThenTruncatesThenAddsTheTop) {
    const struct {
        const char* name;
        double price;
        std::optional<int> y;
    } cases[] = {
        {"three quarters up", 100.5, 121},
        {"an eighth up", 99.25, 371},
        {"the top", 101.0, 21},
        {"the bottom", 99.0, 421},
        {"a little above the top stays on the top row", 101.0035, 21},
        {"above the top", 101.01, 19},
        {"not a number", nan, std::nullopt},
        {"infinitely high", inf, 21 + INT_MIN},
        {"infinitely low", -inf, INT_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(priceToY(mappingFor101To99(), c.price), c.y);
    }
}

// With a height of 0, an infinite offset times 0 is NaN, so there is no row, while any finite
// price lands on row 21.
TEST(PriceToY, InfinitePriceOnAFlatPlotHasNoPixel) {
    EXPECT_EQ(priceToY(priceMapping(21, 21, 101.0, 2.0), inf), std::nullopt);
    EXPECT_EQ(priceToY(priceMapping(21, 21, 101.0, 2.0), 100.0), 21);
}

// High 100.75 maps to row 71 and low 99.25 to row 371. The colour follows the prices and flatness
// follows the rows: 99.999 to 100.0 is a rise, so the body is white, but both prices truncate to
// row 221, so it is also flat.
TEST(CandleShape, BodyColourAndFlatLine) {
    const struct {
        const char* name;
        double open, close;
        int yOpen, yClose;
        bool white, flat;
    } cases[] = {
        {"rising", 99.5, 100.5, 321, 121, true, false},
        {"falling", 100.5, 99.5, 121, 321, false, false},
        {"unchanged is black and flat", 100.0, 100.0, 221, 221, false, true},
        {"rising within one pixel row is white and flat", 99.999, 100.0, 221, 221, true, true},
    };
    const SlotGeometry geometry = slotGeometry(8, 555, 120, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Candle candle{70, true, "", c.open, 100.75, 99.25, c.close, false, 0.0};
        const std::optional<CandleShape> shape = candleShape(candle, 0, geometry, mappingFor101To99());
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->yHigh, 71);
        EXPECT_EQ(shape->yLow, 371);
        EXPECT_EQ(shape->yOpen, c.yOpen);
        EXPECT_EQ(shape->yClose, c.yClose);
        EXPECT_EQ(shape->whiteBody, c.white);
        EXPECT_EQ(shape->flatBody, c.flat);
    }
}

// A NaN in any one price, here only the close of the second candle, is enough to leave the whole
// shape out.
TEST(CandleShape, PriceThatIsNotANumberLeavesTheCandleOut) {
    const SlotGeometry geometry = slotGeometry(8, 555, 120, 1);
    const Candle prices[] = {
        {1, false, "", nan, nan, nan, nan, false, 0.0},
        {2, false, "", 100.0, 100.0, 100.0, nan, false, 0.0},
    };
    for (const Candle& candle : prices) {
        EXPECT_FALSE(candleShape(candle, 0, geometry, mappingFor101To99()));
    }
}

// Validity flags count at both ends, but an EMA of exactly 0 stops only the newer end; NaN at
// either end leaves no row and so no segment.
TEST(EmaSegment, DrawnOnlyBetweenTwoValidEmas) {
    const struct {
        const char* name;
        bool newerValid;
        double newerEma;
        bool olderValid;
        double olderEma;
        bool drawn;
    } cases[] = {
        {"both valid", true, 100.5, true, 99.25, true},
        {"newer not valid", false, 100.5, true, 99.25, false},
        {"older not valid", true, 100.5, false, 99.25, false},
        {"newer EMA exactly 0", true, 0.0, true, 99.25, false},
        {"older EMA exactly 0 plays no part", true, 100.5, true, 0.0, true},
        {"newer EMA not a number has no pixel", true, nan, true, 99.25, false},
        {"older EMA not a number has no pixel", true, 100.5, true, nan, false},
    };
    const SlotGeometry geometry = slotGeometry(8, 555, 120, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Candle newer{70, true, "", 100, 100, 100, 100, c.newerValid, c.newerEma};
        const Candle older{70, true, "", 100, 100, 100, 100, c.olderValid, c.olderEma};
        const std::optional<EmaSegment> segment = emaSegment(newer, older, 0, 1, geometry, mappingFor101To99());
        EXPECT_EQ(segment.has_value(), c.drawn);
    }
    // y1 comes from the newer candle's EMA (100.5, row 121) and y2 from the older one's (99.25,
    // row 371).
    const Candle newer{70, true, "", 100, 100, 100, 100, true, 100.5};
    const Candle older{70, true, "", 100, 100, 100, 100, true, 99.25};
    const std::optional<EmaSegment> segment = emaSegment(newer, older, 0, 1, geometry, mappingFor101To99());
    ASSERT_TRUE(segment);
    EXPECT_EQ(segment->y1, 121);
    EXPECT_EQ(segment->y2, 371);
}

}  // namespace
