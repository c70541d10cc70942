// The library boundary: each export catches everything, since the caller is a
// trading terminal that must never see an exception or a crash from here.
#include "exports.h"

#include "../chart/chart_state.h"
#include "../ticks/tick_intake.h"
#include "chart_window.h"

#include <mutex>

extern "C" {

int WINAPI add(int a, int b) {
    // Two's-complement wrap-around without signed overflow.
    return static_cast<int>(static_cast<unsigned int>(a) + static_cast<unsigned int>(b));
}

void WINAPI sendticks(double bid, double ask) {
    try {
        std::lock_guard<std::mutex> lock(chartLock);
        takeTick(bid, ask);
    } catch (...) {
        // No memory for a new candle: the tick is dropped, the series is whole.
    }
}

void WINAPI windowmakeclose() { requestClose(); }

int WINAPI windowmakeopen(const char* title, int runLoop) {
    try {
        return openChartWindow(title, runLoop);
    } catch (...) {
        return 0;
    }
}

void WINAPI windowontimer() {
    try {
        pumpOneMessage();
    } catch (...) {
    }
}

void WINAPI windowparam(int maxVisibleCandles, double priceStep, int gridLabelEvery, int priceDigits, int emaPeriod,
                        int emaPenWidth, int emaBehindCandles, int emaShift) {
    try {
        std::lock_guard<std::mutex> lock(chartLock);
        storeSettings(maxVisibleCandles, priceStep, gridLabelEvery, priceDigits, emaPeriod, emaPenWidth,
                      emaBehindCandles, emaShift);
    } catch (...) {
    }
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    // A null `reserved` on detach means FreeLibrary while the process lives
    // on: its windows must not call into the unmapped code. When the process
    // is ending, other threads are gone and their windows with them.
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        try {
            disarmChartWindows();
        } catch (...) {
        }
    }
    return TRUE;
}
