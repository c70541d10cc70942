// Slot widths, candle and EMA x, price to y, and the shapes built from them.
#include "candle_geometry.h"

#include "pixel.h"

SlotGeometry slotGeometry(int plotLeft, int plotRight, int candleCount, int candleGap) noexcept {
    SlotGeometry geometry;
    geometry.plotRight = plotRight;
    geometry.candleGap = candleGap;
    // Each edge becomes a double before the subtraction, so right - left cannot overflow an int. A
    // plot from 100 to 700 with 60 candles gives a slot width of 10.0.
    geometry.slotWidth = (static_cast<double>(plotRight) - static_cast<double>(plotLeft)) / candleCount;
    // A plot wider than the int range, from a hostile client rectangle, holds a
    // slot as wide as an int allows.
    geometry.wholeSlotWidth = truncateToPixel(geometry.slotWidth).value_or(0);
    // The subtraction runs in long long, then halves with truncation toward zero: a whole slot of
    // 10 with a gap of 2 gives a half width of 4, and a slot of 11 gives 4 as well.
    geometry.bodyHalfWidth =
        static_cast<int>((static_cast<long long>(geometry.wholeSlotWidth) - geometry.candleGap) / 2);
    return geometry;
}

double candleX(const SlotGeometry& geometry, int i) noexcept {
    // With plotRight 700, slot width 10 and gap 2, candle 0 is centred at 700 - 0 - 4 = 696 and
    // candle 1 at 686, so older candles move left one slot each.
    return geometry.plotRight - i * geometry.slotWidth - (geometry.slotWidth - geometry.candleGap) * 0.5;
}

double emaX(const SlotGeometry& geometry, int i, int emaShift) noexcept {
    // With i = 3 and emaShift = 1 the point sits at slot 2, at 700 - 20 - 4 = 676, the centre of
    // candle 2 in the example above.
    const double shiftedSlot = static_cast<double>(static_cast<long long>(i) - emaShift);
    return geometry.plotRight - shiftedSlot * geometry.slotWidth - (geometry.slotWidth - geometry.candleGap) * 0.5;
}

PriceMapping priceMapping(int plotTop, int plotBottom, double topPrice, double priceSpan) noexcept {
    PriceMapping mapping;
    mapping.plotTop = plotTop;
    // The difference is formed in long long before it becomes a double, so bottom - top cannot
    // overflow an int.
    mapping.plotHeight = static_cast<double>(static_cast<long long>(plotBottom) - plotTop);
    mapping.topPrice = topPrice;
    mapping.priceSpan = priceSpan;
    return mapping;
}

std::optional<int> priceToY(const PriceMapping& mapping, double price) noexcept {
    const std::optional<int> offset =
        truncateToPixel(mapping.plotHeight * ((mapping.topPrice - price) / mapping.priceSpan));
    if (!offset) return std::nullopt;
    // The sum is formed in long long and then clamped, so a clamped offset added to plotTop cannot
    // overflow.
    return clampToInt(static_cast<long long>(mapping.plotTop) + *offset);
}

std::optional<CandleShape> candleShape(const Candle& candle, int i, const SlotGeometry& geometry,
                                       const PriceMapping& mapping) noexcept {
    const double centre = candleX(geometry, i);
    const std::optional<int> x = truncateToPixel(centre);
    const std::optional<int> yHigh = priceToY(mapping, candle.high);
    const std::optional<int> yLow = priceToY(mapping, candle.low);
    const std::optional<int> yOpen = priceToY(mapping, candle.open);
    const std::optional<int> yClose = priceToY(mapping, candle.close);
    // Both edges come from the unrounded centre before truncation: a centre of 696.0 with a half
    // width of 4 gives a right edge of 700 and a left edge of 692.
    const std::optional<int> bodyRight = truncateToPixel(centre + static_cast<double>(geometry.bodyHalfWidth));
    const std::optional<int> bodyLeft = truncateToPixel(centre - static_cast<double>(geometry.bodyHalfWidth));
    if (!x || !yHigh || !yLow || !yOpen || !yClose || !bodyRight || !bodyLeft) return std::nullopt;
    CandleShape shape;
    shape.x = *x;
    shape.yHigh = *yHigh;
    shape.yLow = *yLow;
    shape.yOpen = *yOpen;
    shape.yClose = *yClose;
    shape.bodyRight = *bodyRight;
    shape.bodyLeft = *bodyLeft;
    shape.whiteBody = candle.close > candle.open;
    // This compares pixel rows, not prices, so two close but unequal prices can still give a flat
    // body.
    shape.flatBody = *yOpen == *yClose;
    return shape;
}

std::optional<EmaSegment> emaSegment(const Candle& candle, const Candle& olderNeighbour, int i, int emaShift,
                                     const SlotGeometry& geometry, const PriceMapping& mapping) noexcept {
    if (!candle.emaValid || !olderNeighbour.emaValid || candle.ema == 0.0) return std::nullopt;
    const std::optional<int> y1 = priceToY(mapping, candle.ema);
    const std::optional<int> y2 = priceToY(mapping, olderNeighbour.ema);
    const std::optional<int> x1 = truncateToPixel(emaX(geometry, i, emaShift));
    // Both ends use the same shift, so the segment spans exactly one slot width to the left before
    // truncation.
    const std::optional<int> x2 = truncateToPixel(emaX(geometry, i + 1, emaShift));
    if (!y1 || !y2 || !x1 || !x2) return std::nullopt;
    return EmaSegment{*x1, *y1, *x2, *y2};
}
