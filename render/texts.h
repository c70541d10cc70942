// The texts of the chart: prices in fixed-point form and the header line.
#pragma once

#include <string>

// More digits than a double can mean, and short enough that no text grows
// without bound when the host asks for INT_MAX digits.
constexpr int maxPriceDigits = 30;

// Fixed-point text with `priceDigits` digits after a "." (none, and no point,
// for 0 or a negative count; at most maxPriceDigits), rounded to nearest, a
// leading "-" for a negative value and nothing else around it. Values that are
// not numbers or infinite are written as the C library writes them.
std::string formatPrice(double value, int priceDigits);

// The values of the header line, captured before painting begins.
struct HeaderValues {
    std::string oldestTimeText;
    std::string newestTimeText;  // empty before the first tick
    double newestClose = 0.0;    // 0 before the first tick
    double askPrice = 0.0;
};

// " 70Ticks CandleStick   <oldest> => <newest>  Bid: <close>  Ask: <ask>  EMA: <period>".
std::string headerText(const HeaderValues& values, int ticksPerCandle, int emaPeriod, int priceDigits);
