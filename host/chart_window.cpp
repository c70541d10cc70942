#include "chart_window.h"

#include "../chart/chart_state.h"
#include "../render/paint_chart.h"

#include <mutex>
#include <vector>

const char* const chartClassName = "SubWindow";

namespace {

// Every window made since load, for disarmChartWindows; a second
// windowmakeopen leaves the first window on screen with its own timer.
std::mutex createdWindowsLock;
std::vector<HWND> createdWindows;

void rememberWindow(HWND window) {
    try {
        std::lock_guard<std::mutex> lock(createdWindowsLock);
        createdWindows.push_back(window);
    } catch (...) {
        // Only the unload clean-up misses this window; the chart still works.
    }
}

HBRUSH classBackground(HWND window) {
#ifdef _WIN64
    return reinterpret_cast<HBRUSH>(GetClassLongPtrA(window, GCLP_HBRBACKGROUND));
#else
    return reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(GetClassLongA(window, GCL_HBRBACKGROUND)));
#endif
}

void eraseBackground(HWND window, HDC dc) {
    RECT client{};
    GetClientRect(window, &client);
    FillRect(dc, &client, classBackground(window));
}

void invalidateClientArea(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    InvalidateRect(window, &client, TRUE);
}

// Whether this copy of the library registered the class. One unloaded while
// another thread's chart window lived on cannot unregister it and leaves it
// with DefWindowProcA (disarmChartWindows); windows that a later copy makes
// from that class need this copy's procedure and the timer their WM_CREATE
// never started.
bool classRegisteredHere = false;

void adoptLeftoverClassWindow(HWND window) {
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&windowProcedure));
    SetTimer(window, repaintTimerId, static_cast<UINT>(chartState.settings.repaintIntervalMs), nullptr);
}

void registerChartClass() {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = nullptr;
    windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hIconSm = LoadIconA(nullptr, IDI_APPLICATION);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = chartClassName;
    if (RegisterClassExA(&windowClass) == 0) {
        MessageBoxA(nullptr, "Window Class Creation Failed", "Window Class Failed", MB_OK | MB_ICONERROR);
    } else {
        classRegisteredHere = true;
    }
}

void handleOneMessage(MSG& message, HWND window) {
    // A failed GetMessageA (-1) is dispatched like a message; only the quit
    // message (0) is not.
    if (GetMessageA(&message, window, 0, 0) != 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        SetTimer(window, repaintTimerId, static_cast<UINT>(chartState.settings.repaintIntervalMs), nullptr);
        return 0;
    case WM_DESTROY:
        KillTimer(window, repaintTimerId);
        PostQuitMessage(0);
        return 0;
    case WM_PAINT:
        paintChart(window);
        return 0;
    case WM_CLOSE:
        return 0;
    case WM_ERASEBKGND:
        eraseBackground(window, reinterpret_cast<HDC>(wParam));
        return 1;
    case WM_TIMER:
        invalidateClientArea(window);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

int openChartWindow(const char* title, int runLoopSlot) {
    registerChartClass();
    chartState.chartWindow = CreateWindowExA(WS_EX_COMPOSITED, chartClassName, title, WS_CAPTION | WS_THICKFRAME, 150,
                                             150, 640, 480, nullptr, nullptr, nullptr, nullptr);
    if (chartState.chartWindow == nullptr) {
        MessageBoxA(nullptr, "Window Creation Failed", "Window Creation Failed", MB_OK | MB_ICONERROR);
        return 0;
    }
    if (!classRegisteredHere) adoptLeftoverClassWindow(chartState.chartWindow);
    rememberWindow(chartState.chartWindow);
    ShowWindow(chartState.chartWindow, SW_SHOWNORMAL);
    if ((runLoopSlot & 0xFF) != 1) return 0;
    if (chartState.pumpFinished) return 0;

    MSG message{};
    for (;;) {
        handleOneMessage(message, chartState.chartWindow);
        if (chartState.closeRequested) {
            chartState.pumpFinished = true;
            return 0;
        }
    }
}

void pumpOneMessage() {
    // A null window would make GetMessageA take the host's own messages.
    if (chartState.chartWindow == nullptr) return;
    MSG message{};
    handleOneMessage(message, chartState.chartWindow);
}

void requestClose() { chartState.closeRequested = true; }

void disarmChartWindows() {
    std::lock_guard<std::mutex> lock(createdWindowsLock);
    const DWORD thisThread = GetCurrentThreadId();
    for (HWND window : createdWindows) {
        if (!IsWindow(window)) continue;
        KillTimer(window, repaintTimerId);
        const auto defaultProcedure = reinterpret_cast<LONG_PTR>(&DefWindowProcA);
        SetClassLongPtrA(window, GCLP_WNDPROC, defaultProcedure);
        SetWindowLongPtrA(window, GWLP_WNDPROC, defaultProcedure);
        if (GetWindowThreadProcessId(window, nullptr) == thisThread) DestroyWindow(window);
    }
    createdWindows.clear();
    UnregisterClassA(chartClassName, nullptr);
    chartState.chartWindow = nullptr;
}
