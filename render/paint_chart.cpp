#include "paint_chart.h"

#include "../host/chart_state.h"

void paintChart(HWND window) noexcept {
    chartState.paintDc = BeginPaint(window, &chartState.paintInfo);
    EndPaint(window, &chartState.paintInfo);
}
