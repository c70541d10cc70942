// The pixel rectangles of one paint, worked out from the window's client area.
#pragma once

#include "../chart/chart_state.h"

// `margins` with its five computed fields filled in from `client`. Plain
// integer arithmetic without clamping: a client area narrower or lower than
// the margins gives a plot rectangle whose right or bottom edge lies before
// its left or top edge, and that stands. Only sums beyond the int range,
// which no real client rectangle reaches, stand at the range's nearest end.
ChartLayout layoutForClient(const ChartLayout& margins, const RECT& client) noexcept;
