// Where candles and EMA segments go: slot widths, x of a candle and of its EMA
// point, the y of a price, and the pixel shapes built from them.
#pragma once

#include "../chart/candle_series.h"

#include <optional>

struct SlotGeometry {
    int plotRight = 0;
    int candleGap = 0;
    double slotWidth = 0.0;  // plot width over the number of candles
    int wholeSlotWidth = 0;  // slotWidth truncated toward zero
    int bodyHalfWidth = 0;   // (wholeSlotWidth - candleGap) / 2, truncated toward zero
};

// For `candleCount` candles (at least 1) across the plot.
SlotGeometry slotGeometry(int plotLeft, int plotRight, int candleCount, int candleGap) noexcept;

// Centre of the body of candle i (0 the newest, at the right).
double candleX(const SlotGeometry& geometry, int i) noexcept;
// EMA point of candle i: its candleX moved `emaShift` slots to the right. The
// slot difference is formed in 64 bits, so any shift is exact.
double emaX(const SlotGeometry& geometry, int i, int emaShift) noexcept;

struct PriceMapping {
    int plotTop = 0;
    double plotHeight = 0.0;
    double topPrice = 0.0;
    double priceSpan = 0.0;
};

PriceMapping priceMapping(int plotTop, int plotBottom, double topPrice, double priceSpan) noexcept;

// plotTop + T(plotHeight * ((topPrice - price) / priceSpan)), the division
// first and plotTop added after the truncation, so a price a little above the
// top maps to plotTop itself. No pixel when the product is not a number; sums
// beyond the int range stand at its nearest end.
std::optional<int> priceToY(const PriceMapping& mapping, double price) noexcept;

// The pixels of one candle. The body's corners are given right-hand corner
// first and in open and close order, as Rectangle receives them.
struct CandleShape {
    int x = 0;
    int yHigh = 0;
    int yLow = 0;
    int yOpen = 0;
    int yClose = 0;
    int bodyRight = 0;
    int bodyLeft = 0;
    bool whiteBody = false;  // close strictly above open
    bool flatBody = false;   // open and close on one pixel row
};

// No shape when one of the candle's prices maps to no pixel (a price that is
// not a number): such a candle is left out whole.
std::optional<CandleShape> candleShape(const Candle& candle, int i, const SlotGeometry& geometry,
                                       const PriceMapping& mapping) noexcept;

struct EmaSegment {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
};

// The segment from candle i's EMA point to its older neighbour's. None unless
// both EMAs are valid and candle i's EMA is not 0 (NaN is not 0), and none
// when either end maps to no pixel.
std::optional<EmaSegment> emaSegment(const Candle& candle, const Candle& olderNeighbour, int i, int emaShift,
                                     const SlotGeometry& geometry, const PriceMapping& mapping) noexcept;
