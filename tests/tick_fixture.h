// Shared set-up for tests that fold ticks: a freshly loaded chart and the
// stand-in's clocks back at their start.
#pragma once

#include "chart/chart_state.h"
#include "platform/standin/clock.h"
#include "ticks/aggregate_tick.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

class TickTest : public ::testing::Test {
protected:
    void SetUp() override {
        standin::resetClocks();
        loadChartState();
    }
    void TearDown() override { standin::resetClocks(); }

    static void fold(double bid, double ask = 0.0) { aggregateTick("12:00:00.000", bid, ask); }

    // Folds whole candles, each of `ticksPerCandle` ticks closing at the given
    // price (earlier ticks of a candle sit just below it).
    static void foldCandlesClosingAt(const std::vector<double>& closes) {
        for (double close : closes) {
            for (int tick = 1; tick < chartState.settings.ticksPerCandle; ++tick) fold(close - 0.5);
            fold(close);
        }
    }

    // The candle `age` places behind the newest (0 is the newest).
    static const Candle& candle(int age) { return *std::next(chartState.candles.begin(), age); }
};
