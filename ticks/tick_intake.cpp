#include "tick_intake.h"

#include "../host/chart_state.h"
#include "aggregate_tick.h"

#include <cstdio>

std::string formatTimeText(const SYSTEMTIME& time) {
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u.%03u", static_cast<unsigned>(time.wHour),
                  static_cast<unsigned>(time.wMinute), static_cast<unsigned>(time.wSecond),
                  static_cast<unsigned>(time.wMilliseconds));
    return text;
}

void takeTick(double bid, double ask) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    chartState.lastTickTime = formatTimeText(now);
    aggregateTick(chartState.lastTickTime, bid, ask);
}
