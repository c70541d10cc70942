// A candle of a fixed number of ticks, and the newest-first series of all
// candles since load.
#pragma once

#include <list>
#include <string>

struct Candle {
    int tickCount = 0;
    bool complete = false;
    std::string time;  // time text of the newest tick folded in
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
    bool emaValid = false;
    double ema = 0.0;
};

// Newest candle at the front. std::list gives constant-time front access,
// insertion at the front, a constant-time size and walks both ways, and a
// failed insertion leaves it untouched.
using CandleSeries = std::list<Candle>;

inline int candleCount(const CandleSeries& series) { return static_cast<int>(series.size()); }
