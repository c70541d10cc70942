// The price range of one paint, its rows of one price step each, and which
// rows get a grid line with a label.
#pragma once

#include "../chart/chart_state.h"

#include <vector>

// Two prices closer than this share a row: 10000 units in the last place of 1.0.
constexpr double rowTolerance = 2.220446049250313e-12;

// The most rows a scale may have. The count is a running sum that ends when it
// meets or passes the top price; a step that no longer moves the running price,
// prices that are not numbers, or a span of far more steps than the plot has
// pixels would keep it going, so a scale that would need more rows than this
// has none at all, and the pass shows only its texts. A bound on pixels
// instead would hide real charts: five-digit quotes with a step of 0.00001
// easily span more rows than the plot is high.
constexpr int maxPriceRowCount = 1000000;

bool nearlyEqual(double a, double b) noexcept;

struct PriceScale {
    double topPrice = 0.0;
    double bottomPrice = 0.0;
    double priceSpan = 0.0;
    int priceRowCount = 0;
};

// The scale for the visible range [chartLow, chartHigh], widened by
// stepsAboveHigh and stepsBelowLow steps. The rows are counted from the bottom
// price by adding priceStep until the running price is nearly equal to the top
// price; when it passes the top price without meeting it (a span that is not a
// whole number of steps), the step that carried it above counts as the last row.
PriceScale priceScaleFor(double chartHigh, double chartLow, const ChartSettings& settings) noexcept;

// Pixels per row; only for a scale with rows.
double rowHeight(int plotTop, int plotBottom, int priceRowCount) noexcept;

// One row that gets a grid line and a label: its y, not yet truncated, and the
// price on its label, both running sums from the top row down.
struct GridRow {
    int index = 0;
    double y = 0.0;
    double price = 0.0;
};

// The rows, among 1 to priceRowCount - 1, whose index is a whole multiple of
// gridLabelEvery. A negative gridLabelEvery picks the same rows as its
// absolute value; 0 picks none, since every row would otherwise be a multiple
// of nothing.
std::vector<GridRow> labelledGridRows(int plotTop, double rowHeightPixels, double topPrice, double priceStep,
                                      int priceRowCount, int gridLabelEvery);
