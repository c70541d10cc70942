// The paint pass run for every WM_PAINT of the chart window.
#pragma once

#include "../platform/win32.h"

// Draws the grid, candles, EMA line, header and footer between BeginPaint and
// EndPaint. Holds chartLock only while it copies the candles, settings and
// header values, never while it draws. Never throws, and always ends the paint.
void paintChart(HWND window) noexcept;
