// The chart window: its class, creation, window procedure and the two ways
// its messages are pumped.
#pragma once

#include "../platform/win32.h"

constexpr UINT_PTR repaintTimerId = 10;
extern const char* const chartClassName;

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Bodies of the windowmakeopen, windowontimer and windowmakeclose exports.
int openChartWindow(const char* title, int runLoopSlot);
void pumpOneMessage();
void requestClose();

// Leaves every window this library made unable to reach its code once the
// library is unmapped: no timer, the default window procedure, destroyed where
// the calling thread owns it, and the class unregistered.
void disarmChartWindows();
