// Price texts and the header line.
#include "texts.h"

#include <algorithm>
#include <cstdio>

std::string formatPrice(double value, int priceDigits) {
    // The clamp turns a negative count into 0, so "%.*f" writes no point, and it caps huge counts
    // so the text always fits the buffer below.
    const int digits = std::clamp(priceDigits, 0, maxPriceDigits);
    // Enough for the widest double (309 integer digits), a sign, a point and
    // the digits.
    char text[400];
    const int length = std::snprintf(text, sizeof text, "%.*f", digits, value);
    // snprintf returns a negative length only on an encoding error, which gives an empty text.
    if (length < 0) return std::string();
    // snprintf reports the length it wanted to write, and min keeps that to what the buffer
    // actually holds.
    return std::string(text, static_cast<std::size_t>(std::min<int>(length, sizeof text - 1)));
}

// The "Bid" shown is the newest close, and the tick count and EMA period are written as plain
// integers.
std::string headerText(const HeaderValues& values, int ticksPerCandle, int emaPeriod, int priceDigits) {
    const std::string closeText = formatPrice(values.newestClose, priceDigits);
    const std::string askText = formatPrice(values.askPrice, priceDigits);
    const std::string periodText = std::to_string(emaPeriod);
    const std::string countText = std::to_string(ticksPerCandle);
    std::string header;
    header += " ";
    header += countText;
    header += "Ticks CandleStick   ";
    header += values.oldestTimeText;
    header += " => ";
    header += values.newestTimeText;
    header += "  Bid: ";
    header += closeText;
    header += "  Ask: ";
    header += askText;
    header += "  EMA: ";
    header += periodText;
    return header;
}
