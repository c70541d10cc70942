// The copy of the newest candles that one paint draws from, with the price
// range and oldest time it gives.
#pragma once

#include "../chart/candle_series.h"

#include <string>
#include <vector>

// Copies of the newest candles, newest first.
using VisibleSnapshot = std::vector<Candle>;

// What a snapshot leaves behind for the next steps and the next paint.
struct VisibleRange {
    double chartHigh = 0.0;
    double chartLow = 0.0;
    std::string oldestVisibleTime;
};

// Copies up to `maxVisibleCandles` of the newest candles (all of them when it
// is negative). With candles in the series, `range` gets the newest close
// widened by every copied high above it and low below it (a value that is not
// a number changes nothing); with a copied candle, the oldest copied time. An
// empty series leaves `range` as it was. Throws std::bad_alloc when the copies
// cannot be had; `range` may then be partly updated.
VisibleSnapshot buildVisibleSnapshot(const CandleSeries& series, int maxVisibleCandles, VisibleRange& range);
