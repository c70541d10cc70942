// The paint pass run for every WM_PAINT of the chart window.
#pragma once

#include "../platform/win32.h"

// Begins and ends the paint itself. Never throws.
void paintChart(HWND window) noexcept;
