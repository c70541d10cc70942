// Price texts and the header line.
#include "render/texts.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Each row gives a value, a digit count and the exact expected text. Rounding goes to the nearest:
// 1.2345678 at 5 digits gives 1.23457, and -110.1336 at 3 gives -110.134. The tie -2.5 at 0 digits
// gives -2. The INT_MAX row shows that a large count is held at 30 digits after the point.
TEST(FormatPrice, FixedDigitsRoundedToNearest) {
    const struct {
        double value;
        int digits;
        const char* text;
    } cases[] = {
        {110.133, 3, "110.133"},
        {110.133, 5, "110.13300"},
        {110.133, 0, "110"},
        {1.2345678, 5, "1.23457"},
        {150.6, 0, "151"},
        {0.0, 3, "0.000"},
        {-110.1336, 3, "-110.134"},
        {-2.5, 0, "-2"},
        {1234567.891, 2, "1234567.89"},
        // A negative count writes no digits after the point, and no point.
        {110.133, -1, "110"},
        {110.6, INT_MIN, "111"},
        {1.5, INT_MAX, "1.500000000000000000000000000000"},
    };
    for (const auto& c : cases) {
        // Names the value and the digit count, so a failing row can be found among the others.
        SCOPED_TRACE(std::to_string(c.value) + " at " + std::to_string(c.digits));
        EXPECT_EQ(formatPrice(c.value, c.digits), c.text);
    }
}

// The most negative finite double, written at maxPriceDigits. The expected size counts 1 sign, 309
// integer digits, 1 point and 30 fraction digits, so the text is written in full with no exponent
// and no cut.
TEST(FormatPrice, WidestDoubleIsWrittenWhole) {
    const std::string text = formatPrice(-1.7976931348623157e308, maxPriceDigits);
    EXPECT_EQ(text.size(), 1u + 309u + 1u + 30u);
    EXPECT_EQ(text.substr(0, 5), "-1797");
}

// With default HeaderValues, the empty time texts leave only the spaces around "=>", and the zero
// prices still show the 3 requested digits.
TEST(HeaderText, BeforeTheFirstTick) {
    EXPECT_EQ(headerText(HeaderValues{}, 70, 20, 3), " 70Ticks CandleStick    =>   Bid: 0.000  Ask: 0.000  EMA: 20");
}

// The tick count runs straight into "Ticks", and the EMA number is written as a plain integer,
// even when it is -3 or INT_MIN. A digit count of 0 or below writes the prices with no point, so
// 1.10521 becomes 1.
TEST(HeaderText, JoinsItsPiecesWithoutSeparators) {
    HeaderValues values;
    values.oldestTimeText = "09:00:00.000";
    values.newestTimeText = "09:05:07.042";
    values.newestClose = 1.10521;
    values.askPrice = 1.10534;
    EXPECT_EQ(headerText(values, 70, 20, 5),
              " 70Ticks CandleStick   09:00:00.000 => 09:05:07.042  Bid: 1.10521  Ask: 1.10534  EMA: 20");
    EXPECT_EQ(headerText(values, 70, -3, 0),
              " 70Ticks CandleStick   09:00:00.000 => 09:05:07.042  Bid: 1  Ask: 1  EMA: -3");
    EXPECT_EQ(headerText(values, 70, INT_MIN, -5),
              " 70Ticks CandleStick   09:00:00.000 => 09:05:07.042  Bid: 1  Ask: 1  EMA: -2147483648");
}

}  // namespace
