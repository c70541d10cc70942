#include "tick_intake.h"

#include "../chart/chart_state.h"
#include "aggregate_tick.h"


namespace {

// Appends `value` zero-filled to at least `width` digits; every tick does
// this, so it avoids the cost of a formatted print.
void appendZeroFilled(std::string& text, unsigned value, int width) {
    char digits[8];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int fill = count; fill < width; ++fill) text.push_back('0');
    while (count > 0) text.push_back(digits[--count]);
}

}  // namespace

std::string formatTimeText(const SYSTEMTIME& time) {
    std::string text;
    text.reserve(12);
    appendZeroFilled(text, time.wHour, 2);
    text.push_back(':');
    appendZeroFilled(text, time.wMinute, 2);
    text.push_back(':');
    appendZeroFilled(text, time.wSecond, 2);
    text.push_back('.');
    appendZeroFilled(text, time.wMilliseconds, 3);
    return text;
}

void takeTick(double bid, double ask) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    chartState.lastTickTime = formatTimeText(now);
    aggregateTick(chartState.lastTickTime, bid, ask);
}
