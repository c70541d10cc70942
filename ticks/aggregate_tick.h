// Folding ticks into candles, with the EMA of the candle closes.
#pragma once

#include "../chart/candle_series.h"

#include <string>

// One EMA step, in the order of operations the chart has always used:
// ((P - 1) * older + (close + close)) / (P + 1).
double emaStep(int period, double olderEma, double close);

// Folds one tick into chartState.candles and stores `ask` in chartState.lastAsk.
// Throws std::bad_alloc when a new candle cannot be had; the series and
// lastAsk are then unchanged.
void aggregateTick(std::string timeText, double bid, double ask);
