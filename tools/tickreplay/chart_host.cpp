// The host side of a replay, through the six exports and the stand-in's
// clock and recorder.
#include "chart_host.h"

#include "chart/chart_state.h"
#include "host/exports.h"
#include "render/drawing.h"
#include "platform/standin/clock.h"
#include "platform/standin/recorder.h"

#include <algorithm>

namespace {

// A timer message, the repaint it asks for, and room for the messages a
// resize or the window's creation may have queued before them.
constexpr int maxPumpCallsPerPaint = 16;

bool paintFinishedSinceClear() {
    const auto log = standin::calls();
    return std::any_of(log.begin(), log.end(), [](const standin::Call& call) { return call.name == "EndPaint"; });
}

std::uint32_t rgbOf(COLORREF colour) {
    return static_cast<std::uint32_t>(GetRValue(colour)) << 16 | static_cast<std::uint32_t>(GetGValue(colour)) << 8 |
           GetBValue(colour);
}

ClientSize clientSizeOf(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return {client.right - client.left, client.bottom - client.top};
}

}  // namespace

bool openChart(const std::string& title, const ChartParams& params) {
    windowparam(params.maxVisibleCandles, params.priceStep, params.gridLabelEvery, params.priceDigits,
                params.emaPeriod, params.emaPenWidth, params.emaBehindCandles ? 1 : 0, params.emaShift);
    windowmakeopen(title.c_str(), 0);
    return chartState.chartWindow != nullptr;
}

ClientSize resizeChartClient(int width, int height) {
    HWND window = chartState.chartWindow;
    RECT outer{};
    GetWindowRect(window, &outer);
    const ClientSize client = clientSizeOf(window);
    // The frame (caption and sizing border) stays as it is; only the client grows.
    const int frameWidth = (outer.right - outer.left) - client.width;
    const int frameHeight = (outer.bottom - outer.top) - client.height;
    SetWindowPos(window, nullptr, 0, 0, width + frameWidth, height + frameHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return clientSizeOf(window);
}

ClientSize chartClientSize() { return clientSizeOf(chartState.chartWindow); }

void sendTick(const Tick& tick) {
    SYSTEMTIME local{};
    local.wYear = static_cast<WORD>(tick.time.year);
    local.wMonth = static_cast<WORD>(tick.time.month);
    local.wDay = static_cast<WORD>(tick.time.day);
    local.wHour = static_cast<WORD>(tick.time.hour);
    local.wMinute = static_cast<WORD>(tick.time.minute);
    local.wSecond = static_cast<WORD>(tick.time.second);
    local.wMilliseconds = static_cast<WORD>(tick.time.millisecond);
    standin::setLocalTime(local);
    sendticks(tick.bid, tick.ask);
}

bool pumpUntilPainted() {
    // Ticks and pumping share this thread, so any paint that ends after this
    // point shows every tick sent so far.
    standin::clearCalls();
    bool painted = false;
    for (int call = 0; call < maxPumpCallsPerPaint && !painted; ++call) {
        windowontimer();
        painted = paintFinishedSinceClear();
    }
    // The log holds every drawing call of the pass; drop it to keep memory flat.
    standin::clearCalls();
    return painted;
}

bool saveChartPng(const std::string& path) { return standin::saveWindowPng(chartState.chartWindow, path); }

standin::Picture chartPicture() { return standin::windowPicture(chartState.chartWindow); }

std::vector<std::uint32_t> chartPalette() {
    // The window class's COLOR_WINDOW brush and the text cells' background are white.
    const COLORREF chartColours[] = {RGB(255, 255, 255), gridLineColour,    chartTextColour,   wickColour,
                                     bodyOutlineColour,  risingBodyColour, fallingBodyColour, emaColour};
    std::vector<std::uint32_t> palette;
    for (const COLORREF colour : chartColours) {
        const std::uint32_t rgb = rgbOf(colour);
        if (std::find(palette.begin(), palette.end(), rgb) == palette.end()) palette.push_back(rgb);
    }
    return palette;
}
