// The single process-wide record of the chart: host settings, fixed values,
// layout, candles, window and paint values, and texts.
#pragma once

#include "../platform/win32.h"
#include "candle_series.h"

#include <atomic>
#include <mutex>
#include <string>

struct ChartSettings {
    // Set by the host through windowparam, stored unchecked.
    int maxVisibleCandles = 120;
    double priceStep = 0.001;
    int gridLabelEvery = 20;
    int priceDigits = 3;
    int emaPeriod = 20;
    int emaPenWidth = 2;
    bool emaBehindCandles = false;
    int emaShift = 1;
    // Fixed at load.
    int ticksPerCandle = 70;
    int repaintIntervalMs = 500;
    int stepsAboveHigh = 2;
    int stepsBelowLow = 6;
    int candleGap = 1;
    int labelFontHeight = 14;
};

struct ChartLayout {
    int marginTop = 18;
    int marginBottom = 5;
    int marginLeft = 5;
    int marginRight = 75;
    int padTop = 3;
    int padBottom = 5;
    int padLeft = 3;
    int padRight = 10;
    // Recomputed from the client rectangle by every paint.
    int frameRight = 0;
    int plotLeft = 0;
    int plotTop = 0;
    int plotRight = 0;
    int plotBottom = 0;
};

// chartHigh and chartLow start at these values, which mean "no candle seen".
constexpr double noCandleHigh = 2.2250738585072014e-308;
constexpr double noCandleLow = 1.7976931348623157e+308;

struct ChartState {
    ChartSettings settings;
    ChartLayout layout;

    CandleSeries candles;
    std::string lastTickTime;
    double lastAsk = 0.0;
    double chartHigh = noCandleHigh;
    double chartLow = noCandleLow;
    std::string oldestVisibleTime;

    HWND chartWindow = nullptr;
    HDC paintDc = nullptr;
    PAINTSTRUCT paintInfo{};
    std::atomic<bool> closeRequested{false};
    std::atomic<bool> pumpFinished{false};

    std::string versionText;
    std::string yearText;
    std::string footerText;
};

extern ChartState chartState;

// Serialises tick intake, settings and the paint pass's reads of them, which
// run on different threads while the library's own message loop runs. Never
// held while waiting for a message.
extern std::mutex chartLock;

// Between the year and the version in the footer; begins and ends with a blank.
extern const char* const creditText;

// Gives every field its load value and composes the footer from the local
// year. Runs when the library loads; tests call it to start afresh.
void loadChartState();
// Releases the texts and the candles, as the library does when it unloads.
void releaseChartState();

// The body of the windowparam export; `emaBehindCandlesSlot` is the whole
// 4-byte argument slot, of which only the lowest byte counts.
void storeSettings(int maxVisibleCandles, double priceStep, int gridLabelEvery, int priceDigits, int emaPeriod,
                   int emaPenWidth, int emaBehindCandlesSlot, int emaShift);
