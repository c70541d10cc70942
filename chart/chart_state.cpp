/*
 * Defines the one chart record and its lock, and gives them their values. loadChartState resets
 * every field and builds the footer from the local year, the credit text and the version;
 * releaseChartState frees the texts and the candles; storeSettings copies the windowparam
 * arguments unchecked. A file-scope ChartStateLifetime object runs the load at static construction
 * and the release at destruction.
 */
#include "chart_state.h"

#include <cstdio>
#include <utility>

ChartState chartState;
std::mutex chartLock;
const char* const creditText = " Tick candles, by Velmora team ";

namespace {

std::string localYearText() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char text[16];
    // wYear is at most 65535, five digits, so the 16-byte buffer always holds it.
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(now.wYear));
    return text;
}

// Holds the library's lifetime: load values when the module's statics are
// constructed, release when they are destroyed, after the entry point has
// seen the detach.
struct ChartStateLifetime {
    ChartStateLifetime() { loadChartState(); }
    ~ChartStateLifetime() { releaseChartState(); }
    ChartStateLifetime(const ChartStateLifetime&) = delete;
    ChartStateLifetime& operator=(const ChartStateLifetime&) = delete;
};

}  // namespace

void loadChartState() {
    chartState.lastTickTime.clear();
    chartState.settings = ChartSettings{};
    chartState.layout = ChartLayout{};
    chartState.candles.clear();
    chartState.lastAsk = 0.0;
    // The smallest normal double as high and the largest as low, so the first real price compares
    // above the one and below the other.
    chartState.chartHigh = noCandleHigh;
    chartState.chartLow = noCandleLow;
    chartState.oldestVisibleTime.clear();
    chartState.chartWindow = nullptr;
    chartState.paintDc = nullptr;
    chartState.paintInfo = PAINTSTRUCT{};
    chartState.closeRequested = false;
    chartState.pumpFinished = false;
    chartState.versionText = "V1.031";
    chartState.yearText = localYearText();
    // For a 2026 clock this reads "2026", then the credit with its blanks on both sides, then
    // "V1.031".
    chartState.footerText = chartState.yearText + creditText + chartState.versionText;
}

void releaseChartState() {
    // Swapping with an empty string frees the buffer, where clear() would keep its capacity
    // allocated.
    std::string().swap(chartState.footerText);
    std::string().swap(chartState.yearText);
    std::string().swap(chartState.versionText);
    std::string().swap(chartState.oldestVisibleTime);
    // The swap leaves the series empty and destroys every old node with the temporary.
    CandleSeries().swap(chartState.candles);
    std::string().swap(chartState.lastTickTime);
}

void storeSettings(int maxVisibleCandles, double priceStep, int gridLabelEvery, int priceDigits, int emaPeriod,
                   int emaPenWidth, int emaBehindCandlesSlot, int emaShift) {
    ChartSettings& settings = chartState.settings;
    settings.maxVisibleCandles = maxVisibleCandles;
    settings.priceStep = priceStep;
    settings.gridLabelEvery = gridLabelEvery;
    settings.priceDigits = priceDigits;
    settings.emaPeriod = emaPeriod;
    settings.emaPenWidth = emaPenWidth;
    // Only the lowest byte of the slot counts, so 0x100 gives false and 0x101 gives true.
    settings.emaBehindCandles = (emaBehindCandlesSlot & 0xFF) != 0;
    settings.emaShift = emaShift;
}

// Constructed after chartState and chartLock (same file, later definition),
// destroyed before them.
static ChartStateLifetime chartStateLifetime;
