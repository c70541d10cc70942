// Pixel drawing for the stand-in's GDI: a 32-bit surface and the shapes GDI
// draws on it, with GDI's rules for which pixels a shape covers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace standin::raster {

struct BitmapFont;

// 0x00RRGGBB per pixel, rows top down.
struct Surface {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// Converts a COLORREF (0x00BBGGRR) to a surface pixel.
std::uint32_t pixelFromColorref(std::uint32_t colorref);

// Resizes, keeping the pixels that still fit; new pixels get `fill`.
void resizeSurface(Surface& surface, int width, int height, std::uint32_t fill);

// FillRect: fills [left, right) x [top, bottom), clipped to the surface. An
// axis given the wrong way round is filled as GDI does, from the first
// coordinate backwards: [right + 1, left + 1).
void fillRect(Surface& surface, int left, int top, int right, int bottom, std::uint32_t colour);

// A line from (x0, y0) towards (x1, y1) as LineTo draws it with a PS_SOLID pen
// of `penWidth`. Widths 0 and 1 draw one-pixel steps with the end point left
// out; wider pens draw GDI's band with round caps, the end point included
// (raster.cpp has the exact rules). Any int coordinates, clipped first, so
// the cost is bounded by the surface.
void drawLine(Surface& surface, int x0, int y0, int x1, int y1, int penWidth, std::uint32_t colour);

// Rectangle(): corners in any order; outlined with the pen (if any) and filled
// with the brush (if any), as GDI does: the right column and bottom row are
// left out, a zero-wide or zero-high rectangle draws nothing, a 1 by 1 one
// with a one-pixel pen draws nothing, and without a pen the brush fills a
// rectangle one pixel smaller to the right and bottom.
void drawRectangle(Surface& surface, int left, int top, int right, int bottom, bool hasPen, int penWidth,
                   std::uint32_t penColour, bool hasBrush, std::uint32_t brushColour);

// TextOutA in a fixed-pitch bitmap font standing in for "Terminal" at the
// requested cell height, top-left at (x, y), with an opaque background.
// Returns the width in pixels of the text cell drawn.
int drawText(Surface& surface, int x, int y, const std::string& text, int cellHeight, std::uint32_t textColour,
             std::uint32_t backgroundColour);

// The character cell of drawText's font for a requested cell height (the
// CreateFontA height: 0 means the default 14, a negative height counts as its
// magnitude). Every character of the fixed-pitch font advances by the width.
int textCellHeight(int cellHeight);
int textCellWidth(int cellHeight);

// drawText in the given font; with no font (no console font file found) each
// character but the blank is drawn as the outline of its cell.
int drawTextInFont(Surface& surface, const BitmapFont* font, int x, int y, const std::string& text, int cellHeight,
                   std::uint32_t textColour, std::uint32_t backgroundColour);

// Writes the surface as an 8-bit RGB PNG file; false on any failure.
bool writePng(const Surface& surface, const std::string& path);

}  // namespace standin::raster
