// The GDI calls of the chart's elements. Each function only draws what it is
// given; every number was worked out before.
#pragma once

#include "../chart/chart_state.h"
#include "candle_geometry.h"

#include <string>

constexpr COLORREF gridLineColour = 0x00DFDFDF;  // RGB(223, 223, 223)
constexpr COLORREF chartTextColour = 0x00FF4100;  // RGB(0, 65, 255)
constexpr COLORREF wickColour = 0x00404040;       // RGB(64, 64, 64)
constexpr COLORREF bodyOutlineColour = 0x00000000;
constexpr COLORREF risingBodyColour = 0x00FFFFFF;
constexpr COLORREF fallingBodyColour = 0x00000000;
constexpr COLORREF emaColour = 0x000000FF;  // RGB(255, 0, 0)
// Pen width of EMA segments drawn before their candles.
constexpr int emaBehindPenWidth = 3;

// The font of every text of the chart, created afresh for each use.
HFONT createChartFont(int labelFontHeight) noexcept;

// A grid line across the plot at y and its label in the right margin, centred
// on the line.
void drawGridRow(HDC dc, const ChartLayout& layout, int y, const std::string& label, int labelFontHeight) noexcept;

// Wick, body and, for a flat body, the line along it.
void drawCandle(HDC dc, const CandleShape& shape) noexcept;

void drawEmaSegment(HDC dc, const EmaSegment& segment, int penWidth) noexcept;

// The header at the client origin and the footer just inside the plot's
// bottom-left corner, in one font.
void drawHeaderAndFooter(HDC dc, const std::string& header, const std::string& footer, const ChartLayout& layout,
                         int labelFontHeight) noexcept;
