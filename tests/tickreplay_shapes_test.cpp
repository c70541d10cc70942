// Every shape of tick file tickreplay reads, with no option: each file holds
// the same ticks, and each gives the same ticks (dates included) and the same
// candle series as today's time,bid,ask file of them.
#include "chart_host.h"
#include "fresh_chart_fixture.h"
#include "tick_csv.h"
#include "tick_shapes.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// What one replay of a tick file produced: its ticks in order, the chart's candles, and the lines
// that were not ticks.
struct Replay {
    std::vector<Tick> ticks;
    std::vector<Candle> candles;
    std::vector<std::string> problems;  // bad lines and unknown shapes, "line: reason"
};

// Reads the file and sends its ticks to a freshly loaded chart.
Replay replayFile(const std::string& text) {
    // Reloads the chart on each call, so replays of several shapes in one test never share candles
    // or EMA state.
    standin::resetAll();
    loadChartState();
    std::istringstream input(text);
    TickReader reader(input);
    ParsedLine parsed;
    Replay replay;
    while (reader.next(parsed)) {
        // Lines that are not ticks are recorded with their line number and reason, and are never
        // sent to the chart.
        if (parsed.kind != LineKind::tick) {
            replay.problems.push_back(std::to_string(reader.lineNumber()) + ": " + parsed.reason);
            continue;
        }
        replay.ticks.push_back(parsed.tick);
        sendTick(parsed.tick);
    }
    // Copies the candles now, before the next replay reloads the chart state.
    replay.candles.assign(chartState.candles.begin(), chartState.candles.end());
    return replay;
}

// Times are compared field by field, dates included. Prices use exact equality, since each shape
// must give the very same values, not merely close ones.
void expectSameTicks(const std::vector<Tick>& actual, const std::vector<Tick>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE("tick " + std::to_string(i));
        const TickTime& a = actual[i].time;
        const TickTime& e = expected[i].time;
        EXPECT_EQ(std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second, a.millisecond),
                  std::tie(e.year, e.month, e.day, e.hour, e.minute, e.second, e.millisecond));
        EXPECT_EQ(actual[i].bid, expected[i].bid);
        EXPECT_EQ(actual[i].ask, expected[i].ask);
        // Stops at the first differing tick, so one shifted line does not flood the output with
        // failures for every later tick.
        if (::testing::Test::HasFailure()) return;
    }
}

// Candles are compared by index from the newest, field by field, with exact equality for prices
// and the EMA.
void expectSameCandles(const std::vector<Candle>& actual, const std::vector<Candle>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE("candle " + std::to_string(i) + " from the newest");
        EXPECT_EQ(actual[i].tickCount, expected[i].tickCount);
        EXPECT_EQ(actual[i].complete, expected[i].complete);
        EXPECT_EQ(actual[i].time, expected[i].time);
        EXPECT_EQ(actual[i].open, expected[i].open);
        EXPECT_EQ(actual[i].high, expected[i].high);
        EXPECT_EQ(actual[i].low, expected[i].low);
        EXPECT_EQ(actual[i].close, expected[i].close);
        EXPECT_EQ(actual[i].emaValid, expected[i].emaValid);
        EXPECT_EQ(actual[i].ema, expected[i].ema);
    }
}

class TickShapes : public FreshChart {};

TEST_F(TickShapes, everyShapeGivesTheSameTicksAndCandles) {
    // Three candles of 70 ticks and part of a fourth.
    const std::vector<ShapeTick> ticks = shapeTicks(230);
    const std::vector<TickFileShape>& shapes = tickFileShapes();
    const Replay reference = replayFile(tickFile(shapes.front(), ticks));
    // The first shape is the reference. It must read without problems and give all 230 ticks.
    ASSERT_TRUE(reference.problems.empty()) << reference.problems.front();
    ASSERT_EQ(reference.ticks.size(), ticks.size());
    ASSERT_EQ(reference.candles.size(), 4u);
    EXPECT_EQ(reference.ticks.front().time.hour, 8);
    EXPECT_EQ(reference.ticks.front().time.millisecond, 726);
    EXPECT_DOUBLE_EQ(reference.ticks.front().bid, 1.08995);

    // The loop includes the reference shape, so a second replay of it must also match the first.
    for (const TickFileShape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const Replay replay = replayFile(tickFile(shape, ticks));
        EXPECT_TRUE(replay.problems.empty()) << replay.problems.front();
        expectSameTicks(replay.ticks, reference.ticks);
        expectSameCandles(replay.candles, reference.candles);
    }
}

}  // namespace
