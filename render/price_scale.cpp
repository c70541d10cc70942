// Price range, row count and grid rows of one paint.
#include "price_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

bool nearlyEqual(double a, double b) noexcept {
    return std::fabs(a - b) <= rowTolerance * std::max({1.0, std::fabs(a), std::fabs(b)});
}

namespace {

int countPriceRows(double topPrice, double bottomPrice, double priceStep) noexcept {
    // Far too many rows, or a span or step that is not a number: no scale,
    // without walking a loop that could not end.
    if (!(std::fabs(topPrice - bottomPrice) / priceStep <= maxPriceRowCount)) return 0;
    double runningPrice = bottomPrice;
    int count = 0;
    while (!nearlyEqual(topPrice, runningPrice)) {
        // A step too small to move the running price never gets it there.
        if (count == maxPriceRowCount) return 0;
        runningPrice += priceStep;
        ++count;
        if (runningPrice > topPrice) break;
    }
    return count;
}

}  // namespace

PriceScale priceScaleFor(double chartHigh, double chartLow, const ChartSettings& settings) noexcept {
    PriceScale scale;
    const double step = settings.priceStep;
    scale.topPrice = chartHigh + settings.stepsAboveHigh * step;
    scale.bottomPrice = chartLow - settings.stepsBelowLow * step;
    scale.priceSpan = scale.topPrice - scale.bottomPrice;
    if (!(step > 0.0)) return scale;
    if (scale.bottomPrice == noCandleLow) return scale;
    if (scale.topPrice == noCandleHigh) return scale;
    scale.priceRowCount = countPriceRows(scale.topPrice, scale.bottomPrice, step);
    return scale;
}

double rowHeight(int plotTop, int plotBottom, int priceRowCount) noexcept {
    const long long plotHeight = static_cast<long long>(plotBottom) - plotTop;
    return static_cast<double>(plotHeight) / priceRowCount;
}

std::vector<GridRow> labelledGridRows(int plotTop, double rowHeightPixels, double topPrice, double priceStep,
                                      int priceRowCount, int gridLabelEvery) {
    std::vector<GridRow> rows;
    // Wider than int, so that the absolute value of INT_MIN exists.
    const long long labelEvery = std::llabs(static_cast<long long>(gridLabelEvery));
    if (labelEvery == 0) return rows;
    double y = plotTop;
    double price = topPrice;
    for (int index = 1; index < priceRowCount; ++index) {
        if (index % labelEvery == 0) rows.push_back(GridRow{index, y, price});
        y += rowHeightPixels;
        price -= priceStep;
    }
    return rows;
}
