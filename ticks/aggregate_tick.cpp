#include "aggregate_tick.h"

#include "../chart/chart_state.h"

#include <iterator>
#include <utility>

namespace {

Candle startedCandle(std::string timeText, double bid) {
    Candle candle;
    candle.tickCount = 1;
    candle.complete = false;
    candle.time = std::move(timeText);
    candle.open = bid;
    candle.high = bid;
    candle.low = bid;
    candle.close = bid;
    return candle;
}

// Mean of the closes of the `count` newest candles, summed oldest first.
double meanOldestFirst(const CandleSeries& series, int count) {
    auto it = std::next(series.begin(), count);
    double sum = 0.0;
    while (it != series.begin()) {
        --it;
        sum += it->close;
    }
    return sum / static_cast<double>(count);
}

// Mean of the closes of the `count` newest candles, summed newest first.
double meanNewestFirst(const CandleSeries& series, int count) {
    double sum = 0.0;
    auto it = series.begin();
    for (int i = 0; i < count; ++i, ++it) sum += it->close;
    return sum / static_cast<double>(count);
}

// EMA of a candle about to be inserted in front of a series of `count`
// candles, the newest of which has just completed.
void setStartingEma(Candle& fresh, const CandleSeries& series, int count, int period, double bid) {
    if (period < 1 || count < period) {
        fresh.emaValid = false;
        fresh.ema = period < 1 ? 0.0 : bid;
        return;
    }
    const Candle& completed = series.front();
    // Seed from the mean when there is no valid EMA to step from: the series
    // just reached the period, or the period was lowered before any EMA existed.
    fresh.ema = (count == period || !completed.emaValid) ? meanOldestFirst(series, period)
                                                          : emaStep(period, completed.ema, bid);
    fresh.emaValid = true;
}

// EMA of the newest candle after a tick updated its close; `count` includes it.
void updateNewestEma(CandleSeries& series, int count, int period) {
    Candle& newest = series.front();
    if (period < 1 || count < period) {
        newest.emaValid = false;
        newest.ema = 0.0;
        return;
    }
    if (count == period) {
        newest.ema = meanNewestFirst(series, period);
    } else {
        const Candle& behind = *std::next(series.begin());
        newest.ema = behind.emaValid ? emaStep(period, behind.ema, newest.close) : meanNewestFirst(series, period);
    }
    newest.emaValid = true;
}

void foldIntoNewest(Candle& newest, std::string timeText, double bid, int ticksPerCandle) {
    newest.tickCount += 1;
    if (newest.tickCount == ticksPerCandle) newest.complete = true;
    newest.time = std::move(timeText);
    if (bid > newest.high) newest.high = bid;
    if (bid < newest.low) newest.low = bid;
    newest.close = bid;
}

}  // namespace

double emaStep(int period, double olderEma, double close) {
    // Formed as 64-bit integers so that no period can overflow them.
    const double periodLess = static_cast<double>(static_cast<long long>(period) - 1);
    const double periodMore = static_cast<double>(static_cast<long long>(period) + 1);
    return (periodLess * olderEma + (close + close)) / periodMore;
}

void aggregateTick(std::string timeText, double bid, double ask) {
    CandleSeries& series = chartState.candles;
    const int period = chartState.settings.emaPeriod;
    const int count = candleCount(series);

    if (count == 0 || series.front().complete) {
        Candle fresh = startedCandle(std::move(timeText), bid);
        if (count > 0) setStartingEma(fresh, series, count, period, bid);
        series.push_front(std::move(fresh));
    } else {
        foldIntoNewest(series.front(), std::move(timeText), bid, chartState.settings.ticksPerCandle);
        updateNewestEma(series, count, period);
    }
    chartState.lastAsk = ask;
}
