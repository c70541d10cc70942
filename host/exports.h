// The six functions the host imports. On 32-bit Windows they are stdcall and
// exported under their decorated names (_add@8 ...) by the module definition
// files beside this header.
#pragma once

#include "../platform/win32.h"

extern "C" {
int WINAPI add(int a, int b);
void WINAPI sendticks(double bid, double ask);
void WINAPI windowmakeclose();
int WINAPI windowmakeopen(const char* title, int runLoop);
void WINAPI windowontimer();
void WINAPI windowparam(int maxVisibleCandles, double priceStep, int gridLabelEvery, int priceDigits, int emaPeriod,
                        int emaPenWidth, int emaBehindCandles, int emaShift);
}

// The library entry point. A plain function off Windows, so tests can play
// the loader's part.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
