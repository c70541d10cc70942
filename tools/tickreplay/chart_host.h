// Plays the host's part towards the chart library: settings, the window in
// windowontimer mode, one sendticks per tick with the stand-in's local clock
// set to the tick's own time, and pumping until the window has painted.
#pragma once

#include "platform/standin/recorder.h"
#include "tick_csv.h"

#include <cstdint>
#include <string>
#include <vector>

// The eight values windowparam takes, with the chart's load values.
struct ChartParams {
    int maxVisibleCandles = 120;
    double priceStep = 0.001;
    int gridLabelEvery = 20;
    int priceDigits = 3;
    int emaPeriod = 20;
    int emaPenWidth = 2;
    bool emaBehindCandles = false;
    int emaShift = 1;
};

struct ClientSize {
    int width = 0;
    int height = 0;
};

// windowparam, then windowmakeopen(title, 0). False when no window came up.
bool openChart(const std::string& title, const ChartParams& params);

// Resizes the chart window so that its client area, and so the picture, gets
// the given size, as a user dragging the border would. Gives the client size
// the window ended up with.
ClientSize resizeChartClient(int width, int height);
ClientSize chartClientSize();

// Sets the local clock to the tick's time and calls sendticks.
void sendTick(const Tick& tick);

// Calls windowontimer until the chart window has finished a paint that shows
// every tick sent so far. False if no paint came within a bounded number of calls.
bool pumpUntilPainted();

// Writes the chart window's picture as PNG; false when it cannot be written.
bool saveChartPng(const std::string& path);

// The chart window's picture as it was last painted.
standin::Picture chartPicture();

// Every colour the chart paints, as 0x00RRGGBB: the window's background, the
// grid, texts, wicks, bodies and the EMA.
std::vector<std::uint32_t> chartPalette();
