/*
 * Tests how aggregateTick folds ticks into candles of 70 ticks and keeps an EMA on each candle,
 * driven through the TickTest fixture. As these tests use them, fold adds one tick with a bid and
 * an optional ask, candle(age) reads the candle that many places behind the newest, and
 * foldCandlesClosingAt completes whole candles at the given closes. CandleRules covers candle
 * boundaries, the strict high and low comparisons and the ask. Ema covers when an EMA becomes
 * valid, seeding from a mean of closes, stepping from the candle behind, and changes of the
 * period. EmaStep checks the step formula alone.
 */
#include "host/exports.h"
#include "tick_fixture.h"

#include <climits>
#include <cmath>
#include <limits>

namespace {

using CandleRules = TickTest;

// The first tick sets open, high, low and close to the bid and takes its own time. With one tick
// there is no EMA yet and ema stays 0. The ask goes only to lastAsk.
TEST_F(CandleRules, firstTickStartsOneIncompleteCandle) {
    aggregateTick("09:05:07.042", 1.10521, 1.10534);
    ASSERT_EQ(candleCount(chartState.candles), 1);
    const Candle& c = candle(0);
    EXPECT_EQ(c.tickCount, 1);
    EXPECT_FALSE(c.complete);
    EXPECT_EQ(c.time, "09:05:07.042");
    EXPECT_EQ(c.open, 1.10521);
    EXPECT_EQ(c.high, 1.10521);
    EXPECT_EQ(c.low, 1.10521);
    EXPECT_EQ(c.close, 1.10521);
    EXPECT_FALSE(c.emaValid);
    EXPECT_EQ(c.ema, 0.0);
    EXPECT_EQ(chartState.lastAsk, 1.10534);
}

// The 70th tick marks the candle complete but starts nothing new. Only the 71st tick opens a
// second candle, even at an unchanged price, so a complete candle always has exactly 70 ticks.
TEST_F(CandleRules, seventiethTickCompletesAndSeventyFirstStartsTheNext) {
    for (int tick = 1; tick <= 69; ++tick) fold(2.0);
    EXPECT_FALSE(candle(0).complete);
    fold(2.0);
    ASSERT_EQ(candleCount(chartState.candles), 1);
    EXPECT_TRUE(candle(0).complete);
    EXPECT_EQ(candle(0).tickCount, 70);

    aggregateTick("12:00:01.000", 2.0, 0.0);  // the same price as the close before
    ASSERT_EQ(candleCount(chartState.candles), 2);
    EXPECT_EQ(candle(0).tickCount, 1);
    EXPECT_EQ(candle(0).open, 2.0);
    EXPECT_EQ(candle(0).time, "12:00:01.000");
    EXPECT_EQ(candle(1).tickCount, 70);
}

// Bids 1 to 350 make five full candles, with age 0 the newest. For example age 0 is candle k = 5,
// which opens at 70 * 4 + 1 = 281 and closes at 350.
TEST_F(CandleRules, candleKHoldsTicksOfItsOwnSeventy) {
    for (int tick = 1; tick <= 350; ++tick) fold(static_cast<double>(tick));
    ASSERT_EQ(candleCount(chartState.candles), 5);
    for (int age = 0; age < 5; ++age) {
        const int k = 5 - age;
        EXPECT_TRUE(candle(age).complete);
        EXPECT_EQ(candle(age).open, 70.0 * (k - 1) + 1) << "candle " << k;
        EXPECT_EQ(candle(age).close, 70.0 * k) << "candle " << k;
    }
    fold(351.0);
    EXPECT_EQ(candleCount(chartState.candles), 6);
}

// High and low are replaced only when a bid compares strictly greater or smaller. Every comparison
// with NaN is false, so a later NaN never gets in, and a NaN first blocks every later value. Close
// always takes the bid.
TEST_F(CandleRules, highLowAndCloseFollowStrictComparisons) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<double> bids;
        double high, low, close;
    };
    const Case cases[] = {
        {"rising then falling", {1.0, 1.5, 0.5, 1.2}, 1.5, 0.5, 1.2},
        {"infinities", {1.0, inf, -inf}, inf, -inf, -inf},
        {"NaN later never replaces high or low", {1.0, nan}, 1.0, 1.0, nan},
        {"NaN first blocks every later high and low", {nan, 3.0, -3.0}, nan, nan, -3.0},
    };
    for (const Case& c : cases) {
        // Each case starts from fresh chart state, so the cases cannot feed into one another.
        loadChartState();
        for (double bid : c.bids) fold(bid);
        const Candle& got = candle(0);
        // NaN never equals itself, so two NaNs count as a match here. Every other pair must
        // compare equal.
        auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
        EXPECT_TRUE(same(got.high, c.high)) << c.name << ": high " << got.high;
        EXPECT_TRUE(same(got.low, c.low)) << c.name << ": low " << got.low;
        EXPECT_TRUE(same(got.close, c.close)) << c.name << ": close " << got.close;
    }
}

// Because 0.0 == -0.0, a strict comparison keeps the first 0.0 in high and low. Only close, which
// takes every bid, shows the sign of -0.0.
TEST_F(CandleRules, anEqualPriceLeavesHighAndLowAsTheyAre) {
    // -0.0 equals +0.0, so it must not be stored: the sign shows which one is kept.
    fold(0.0);
    fold(-0.0);
    EXPECT_FALSE(std::signbit(candle(0).high));
    EXPECT_FALSE(std::signbit(candle(0).low));
    EXPECT_TRUE(std::signbit(candle(0).close));
}

// Two runs use the same 200 bids (1.00 to 1.06, repeating every 7 ticks) but asks 1000 apart.
// Every candle field compared must match, and lastAsk is the last tick's ask: 0 + 199 in the first
// run and 1000 + 199 in the second.
TEST_F(CandleRules, askChangesNothingButLastAsk) {
    auto run = [](double askOffset) {
        loadChartState();
        for (int tick = 0; tick < 200; ++tick) fold(1.0 + tick % 7 * 0.01, askOffset + tick);
        return chartState.candles;
    };
    const CandleSeries first = run(0.0);
    EXPECT_EQ(chartState.lastAsk, 199.0);
    const CandleSeries second = run(1000.0);
    EXPECT_EQ(chartState.lastAsk, 1199.0);
    ASSERT_EQ(first.size(), second.size());
    auto a = first.begin();
    for (auto b = second.begin(); b != second.end(); ++a, ++b) {
        EXPECT_EQ(a->tickCount, b->tickCount);
        EXPECT_EQ(a->open, b->open);
        EXPECT_EQ(a->high, b->high);
        EXPECT_EQ(a->low, b->low);
        EXPECT_EQ(a->close, b->close);
        EXPECT_EQ(a->emaValid, b->emaValid);
        EXPECT_EQ(a->ema, b->ema);
    }
}

// candle(0) is bound to a Candle value here, so the later tick at 5.0 changes the chart's candle
// but not this copy.
TEST_F(CandleRules, aCopyOfTheNewestCandleIsNotChangedByLaterTicks) {
    fold(1.0);
    const Candle copy = candle(0);
    aggregateTick("13:00:00.000", 5.0, 0.0);
    EXPECT_EQ(copy.tickCount, 1);
    EXPECT_EQ(copy.close, 1.0);
    EXPECT_EQ(copy.time, "12:00:00.000");
    EXPECT_EQ(candle(0).close, 5.0);
}

using Ema = TickTest;

// Twenty candles closing at 1, 2, ..., 20: their mean is 10.5 exactly.
std::vector<double> closesOneToN(int n) {
    std::vector<double> closes;
    for (int k = 1; k <= n; ++k) closes.push_back(k);
    return closes;
}

// Nineteen closed candles are one fewer than the default period of 20. A first tick of candle 20
// still sees only 19 candles behind it, so no candle gets an EMA.
TEST_F(Ema, noEmaWhileFewerCandlesThanThePeriod) {
    foldCandlesClosingAt(closesOneToN(19));
    for (const Candle& c : chartState.candles) EXPECT_FALSE(c.emaValid);
    fold(19.5);  // first tick of candle 20: 19 candles before it
    EXPECT_FALSE(candle(0).emaValid);
}

// During candle 20 the EMA is the mean of the 19 older closes and the candle's current close, and
// it is taken again on each tick. At the 70th tick that is (1 + ... + 20) / 20 = 10.5. The first
// tick of candle 21 leaves out its own bid of 30.
TEST_F(Ema, seedsFromTheMeanOnThePeriodthCandleAndTheFirstTickAfterIt) {
    foldCandlesClosingAt(closesOneToN(19));
    fold(19.0);
    fold(19.5);  // second tick of candle 20: mean of 1..19 and its own 19.5
    EXPECT_TRUE(candle(0).emaValid);
    EXPECT_EQ(candle(0).ema, 209.5 / 20.0);
    for (int tick = 3; tick < 70; ++tick) fold(19.5);
    fold(20.0);
    EXPECT_EQ(candle(0).ema, 10.5);

    fold(30.0);  // first tick of candle 21: mean of the twenty older closes only
    EXPECT_TRUE(candle(0).emaValid);
    EXPECT_EQ(candle(0).ema, 10.5);
}

// After seeding, a tick steps with emaStep from candle 20's 10.5: (19 * 10.5 + 2 * 31) / 21. The
// first tick of candle 22 steps from candle 21's final EMA with its bid of 40, and candle 21 keeps
// its own value.
TEST_F(Ema, stepsFromTheCandleBehindAfterSeeding) {
    foldCandlesClosingAt(closesOneToN(20));
    fold(30.0);
    fold(31.0);  // later tick of candle 21: step from candle 20's 10.5 with 31
    EXPECT_EQ(candle(0).ema, (19.0 * 10.5 + 62.0) / 21.0);
    for (int tick = 3; tick < 70; ++tick) fold(31.0);
    fold(32.0);
    const double ema21 = (19.0 * 10.5 + 64.0) / 21.0;
    EXPECT_EQ(candle(0).ema, ema21);

    fold(40.0);  // first tick of candle 22: step from candle 21 with the bid
    EXPECT_EQ(candle(0).ema, (19.0 * ema21 + 80.0) / 21.0);
    EXPECT_EQ(candle(1).ema, ema21);
}

// windowparam's fifth argument sets the period to 1, so emaStep(1, older, close) returns the
// close. The first tick has no candle behind it and no EMA. After that the EMA follows the close,
// and the first tick of candle 2 takes candle 1's close of 5.
TEST_F(Ema, periodOneFollowsTheClose) {
    windowparam(120, 0.001, 20, 3, 1, 2, 0, 1);
    fold(3.0);
    EXPECT_FALSE(candle(0).emaValid);
    fold(4.0);
    EXPECT_TRUE(candle(0).emaValid);
    EXPECT_EQ(candle(0).ema, 4.0);
    for (int tick = 3; tick <= 70; ++tick) fold(5.0);
    EXPECT_EQ(candle(0).ema, 5.0);
    fold(9.0);  // first tick of candle 2: the first candle's close
    EXPECT_EQ(candle(0).ema, 5.0);
    fold(7.0);
    EXPECT_EQ(candle(0).ema, 7.0);
}

// Raising the period from 20 to 30 after 25 candles invalidates the new candle and sets its ema
// back to 0, while candle 25 keeps its EMA. Once there are 30 candles, the mean of closes 1 to 30
// (465 / 30) seeds it again.
TEST_F(Ema, raisingThePeriodClearsTheEmaUntilTheSeriesReachesIt) {
    foldCandlesClosingAt(closesOneToN(25));
    const double ema25 = candle(0).ema;
    chartState.settings.emaPeriod = 30;
    fold(26.0);  // first tick of candle 26
    EXPECT_FALSE(candle(0).emaValid);
    EXPECT_EQ(candle(1).ema, ema25);
    EXPECT_TRUE(candle(1).emaValid);
    for (int tick = 2; tick <= 70; ++tick) fold(26.0);
    EXPECT_FALSE(candle(0).emaValid);
    EXPECT_EQ(candle(0).ema, 0.0);

    foldCandlesClosingAt({27, 28, 29, 30});
    // Candle 30 reached the period: the mean of closes 1..30 seeds it again.
    EXPECT_TRUE(candle(0).emaValid);
    EXPECT_EQ(candle(0).ema, 465.0 / 30.0);
}

// After the period is lowered the EMA seeds from the mean of the newest closes
// whenever the candle it would step from holds no valid EMA.
TEST_F(Ema, lowerPeriodSeedsFromTheMeanWhereNoValidEmaIsBehind) {
    // Each case sets the first period, builds candles that never reach it, lowers the period and
    // folds one more tick.
    struct Case {
        const char* name;
        int firstPeriod;
        int candlesBefore;     // whole candles closing at 1, 2, ...
        double partialBid;     // a first tick of one more candle, 0 for none
        int loweredPeriod;
        double bid;            // the tick after lowering
        double expectedEma;
    };
    const Case cases[] = {
        // Closes 6..25 sum to 310.
        {"first tick of a candle", 40, 25, 0.0, 20, 100.0, 310.0 / 20.0},
        // Closes 7..25 sum to 304, plus the updated close of 60.
        {"later tick of a candle", 40, 25, 50.0, 20, 60.0, 364.0 / 20.0},
    };
    // The EXPECT_NE guards against a step from an older EMA of 0, which would give 2 * bid /
    // (period + 1).
    for (const Case& c : cases) {
        loadChartState();
        chartState.settings.emaPeriod = c.firstPeriod;
        foldCandlesClosingAt(closesOneToN(c.candlesBefore));
        if (c.partialBid != 0.0) fold(c.partialBid);
        chartState.settings.emaPeriod = c.loweredPeriod;
        fold(c.bid);
        EXPECT_TRUE(candle(0).emaValid) << c.name;
        EXPECT_EQ(candle(0).ema, c.expectedEma) << c.name;
        EXPECT_NE(candle(0).ema, 2.0 * c.bid / (c.loweredPeriod + 1)) << c.name;
    }
}

// Candle 25 holds a valid EMA, so after lowering the period to 10 the first tick of candle 26
// steps from it with its bid: (9 * ema25 + 2 * 100) / 11.
TEST_F(Ema, lowerPeriodStepsFromAValidEmaBehind) {
    foldCandlesClosingAt(closesOneToN(25));
    const double ema25 = candle(0).ema;
    chartState.settings.emaPeriod = 10;
    fold(100.0);
    EXPECT_EQ(candle(0).ema, (9.0 * ema25 + 200.0) / 11.0);
}

// The tick at period 30 invalidates candle 26, but candle 25 keeps its EMA. After lowering to 20,
// the next tick steps from candle 25's EMA with 60 rather than seeding.
TEST_F(Ema, raisedThenLoweredAgainStepsFromTheLastValidEma) {
    foldCandlesClosingAt(closesOneToN(25));
    const double ema25 = candle(0).ema;
    chartState.settings.emaPeriod = 30;
    fold(50.0);
    EXPECT_FALSE(candle(0).emaValid);
    chartState.settings.emaPeriod = 20;
    fold(60.0);
    EXPECT_TRUE(candle(0).emaValid);
    EXPECT_EQ(candle(0).ema, (19.0 * ema25 + 120.0) / 21.0);
}

// A period of zero or less is never reached by any candle count, so no candle gets an EMA and
// every ema stays 0.0, down to INT_MIN.
TEST_F(Ema, aPeriodBelowOneNeverGivesAnEma) {
    for (int period : {0, -1, -20, INT_MIN}) {
        loadChartState();
        chartState.settings.emaPeriod = period;
        foldCandlesClosingAt(closesOneToN(3));
        fold(4.0);
        fold(4.5);
        for (const Candle& c : chartState.candles) {
            EXPECT_FALSE(c.emaValid) << "period " << period;
            EXPECT_EQ(c.ema, 0.0) << "period " << period;
        }
    }
}

// With INT_MAX as the period, four candles are nowhere near it, so no EMA appears.
TEST_F(Ema, theLargestPeriodIsNeverReached) {
    chartState.settings.emaPeriod = INT_MAX;
    foldCandlesClosingAt(closesOneToN(3));
    fold(1.0);
    for (const Candle& c : chartState.candles) EXPECT_FALSE(c.emaValid);
}

// emaStep(p, older, close) is ((p - 1) * older + 2 * close) / (p + 1). For example, p = 20, older
// 10.5 and close 31 give (199.5 + 62) / 21. The comparisons are exact, so a rearranged formula
// that rounds differently fails them.
TEST(EmaStep, followsTheStatedOrderOfOperations) {
    EXPECT_EQ(emaStep(20, 10.5, 31.0), (19.0 * 10.5 + 62.0) / 21.0);
    EXPECT_EQ(emaStep(1, 123.0, 7.0), 7.0);
    // Evaluated as written, not as older + alpha * (close - older).
    EXPECT_EQ(emaStep(3, 0.1, 0.7), (2.0 * 0.1 + (0.7 + 0.7)) / 4.0);
}

}  // namespace
