// The paint pass: snapshot and header values taken under the chart lock, then
// layout, price scale, grid, candles, EMA line, header and footer drawn from
// those copies, so ticks and settings arriving on other threads meanwhile
// cannot disturb the pass.
#include "paint_chart.h"

#include "../chart/chart_state.h"
#include "candle_geometry.h"
#include "drawing.h"
#include "layout.h"
#include "pixel.h"
#include "price_scale.h"
#include "texts.h"
#include "visible_snapshot.h"

#include <mutex>

namespace {

// Everything the pass reads of ChartState, copied before painting begins.
struct PassInputs {
    ChartSettings settings;
    ChartLayout margins;
    VisibleSnapshot snapshot;
    double chartHigh = 0.0;
    double chartLow = 0.0;
    HeaderValues header;
    std::string footerText;
};

// Builds the snapshot, stores the range it gives in ChartState and copies the
// rest. False when memory ran out; ChartState then keeps its range.
bool capturePassInputs(PassInputs& inputs) noexcept {
    try {
        std::lock_guard<std::mutex> lock(chartLock);
        inputs.settings = chartState.settings;
        inputs.margins = chartState.layout;
        VisibleRange range{chartState.chartHigh, chartState.chartLow, chartState.oldestVisibleTime};
        inputs.snapshot = buildVisibleSnapshot(chartState.candles, inputs.settings.maxVisibleCandles, range);
        inputs.header.oldestTimeText = range.oldestVisibleTime;
        if (!chartState.candles.empty()) {
            inputs.header.newestTimeText = chartState.candles.front().time;
            inputs.header.newestClose = chartState.candles.front().close;
        }
        inputs.header.askPrice = chartState.lastAsk;
        inputs.footerText = chartState.footerText;
        inputs.chartHigh = range.chartHigh;
        inputs.chartLow = range.chartLow;
        chartState.chartHigh = range.chartHigh;
        chartState.chartLow = range.chartLow;
        chartState.oldestVisibleTime.swap(range.oldestVisibleTime);
        return true;
    } catch (...) {
        return false;
    }
}

void drawGrid(HDC dc, const PassInputs& inputs, const ChartLayout& layout, const PriceScale& scale) {
    const ChartSettings& settings = inputs.settings;
    const double pixelsPerRow = rowHeight(layout.plotTop, layout.plotBottom, scale.priceRowCount);
    for (const GridRow& row : labelledGridRows(layout.plotTop, pixelsPerRow, scale.topPrice, settings.priceStep,
                                               scale.priceRowCount, settings.gridLabelEvery)) {
        const std::optional<int> y = truncateToPixel(row.y);
        if (!y) continue;
        drawGridRow(dc, layout, *y, formatPrice(row.price, settings.priceDigits), settings.labelFontHeight);
    }
}

void plotCandles(HDC dc, const PassInputs& inputs, const ChartLayout& layout, const PriceScale& scale) noexcept {
    const VisibleSnapshot& snapshot = inputs.snapshot;
    // A span that is not a number passes, as a plain inequality lets it.
    if (scale.priceRowCount == 0 || scale.priceSpan == 0.0 || snapshot.empty()) return;
    const ChartSettings& settings = inputs.settings;
    const int candleCount = static_cast<int>(snapshot.size());
    const SlotGeometry geometry = slotGeometry(layout.plotLeft, layout.plotRight, candleCount, settings.candleGap);
    const PriceMapping mapping = priceMapping(layout.plotTop, layout.plotBottom, scale.topPrice, scale.priceSpan);
    for (int i = 0; i < candleCount; ++i) {
        const Candle& candle = snapshot[static_cast<std::size_t>(i)];
        std::optional<EmaSegment> segment;
        if (i + 1 < candleCount) {
            segment = emaSegment(candle, snapshot[static_cast<std::size_t>(i) + 1], i, settings.emaShift, geometry,
                                 mapping);
        }
        if (settings.emaBehindCandles && segment) drawEmaSegment(dc, *segment, emaBehindPenWidth);
        if (const std::optional<CandleShape> shape = candleShape(candle, i, geometry, mapping)) drawCandle(dc, *shape);
        if (!settings.emaBehindCandles && segment) drawEmaSegment(dc, *segment, settings.emaPenWidth);
    }
}

// Everything between BeginPaint and EndPaint. A lack of memory for a label
// ends the grid and the candles early, or leaves out the texts; either way the
// pass goes on to EndPaint, with no pen, brush or font left behind.
void drawChart(HWND window, HDC dc, const PassInputs& inputs) noexcept {
    RECT client{};
    GetClientRect(window, &client);
    const ChartLayout layout = layoutForClient(inputs.margins, client);
    chartState.layout = layout;
    const PriceScale scale = priceScaleFor(inputs.chartHigh, inputs.chartLow, inputs.settings);
    if (scale.priceRowCount != 0) {
        try {
            drawGrid(dc, inputs, layout, scale);
            plotCandles(dc, inputs, layout, scale);
        } catch (...) {
        }
    }
    try {
        const ChartSettings& settings = inputs.settings;
        const std::string header =
            headerText(inputs.header, settings.ticksPerCandle, settings.emaPeriod, settings.priceDigits);
        drawHeaderAndFooter(dc, header, inputs.footerText, layout, settings.labelFontHeight);
    } catch (...) {
    }
}

}  // namespace

void paintChart(HWND window) noexcept {
    PassInputs inputs;
    const bool captured = capturePassInputs(inputs);
    chartState.paintDc = BeginPaint(window, &chartState.paintInfo);
    // Without the snapshot there is nothing sound to show; the paint still
    // ends, so that the window is validated.
    if (captured) drawChart(window, chartState.paintDc, inputs);
    EndPaint(window, &chartState.paintInfo);
}
