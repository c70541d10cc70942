// Pixel drawing for the stand-in's GDI. Which pixels each shape covers was
// worked out by drawing the same shapes with GDI under Wine
// (tests/wine/gdi_primitives_probe.cpp) and is checked against it by
// tests/wine/run_gdi_comparison.sh; the rules are given at each function.
// All geometry is clipped to the surface before any pixel loop, with 64-bit
// (or wider) intermediates, so any int coordinates cost at most the surface.
#include "platform/standin/raster.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

#include "platform/standin/bitmap_font.h"

namespace standin::raster {

namespace {

using Wide = __int128;

void putPixel(Surface& surface, std::int64_t x, std::int64_t y, std::uint32_t colour) {
    if (x >= 0 && y >= 0 && x < surface.width && y < surface.height) {
        surface.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(surface.width) +
                       static_cast<std::size_t>(x)] = colour;
    }
}

// Fills [left, right) x [top, bottom) given in 64 bits, clipped.
void fillClipped(Surface& surface, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                 std::uint32_t colour) {
    left = std::max<std::int64_t>(left, 0);
    top = std::max<std::int64_t>(top, 0);
    right = std::min<std::int64_t>(right, surface.width);
    bottom = std::min<std::int64_t>(bottom, surface.height);
    if (left >= right) {
        return;
    }
    for (std::int64_t y = top; y < bottom; ++y) {
        auto row = surface.pixels.begin() + static_cast<std::ptrdiff_t>(y * surface.width);
        std::fill(row + static_cast<std::ptrdiff_t>(left), row + static_cast<std::ptrdiff_t>(right), colour);
    }
}

// Floor of a / b for b > 0.
Wide floorDiv(Wide a, Wide b) {
    Wide q = a / b;
    if (a % b != 0 && a < 0) {
        --q;
    }
    return q;
}

// A one-pixel line: for each step i along the major axis (the end point left
// out) the minor coordinate is the exact one rounded to nearest, a tie going
// to the smaller coordinate, in every octant. So a line and its reverse cover
// the same pixels apart from their end points, as GDI draws them.
void drawThinLine(Surface& surface, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                  std::uint32_t colour) {
    const std::int64_t dx = x1 - x0;
    const std::int64_t dy = y1 - y0;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t major0 = xMajor ? x0 : y0;
    const std::int64_t minor0 = xMajor ? y0 : x0;
    const std::int64_t majorDelta = xMajor ? dx : dy;
    const std::int64_t minorDelta = xMajor ? dy : dx;
    const std::int64_t majorLimit = xMajor ? surface.width : surface.height;
    const std::int64_t steps = std::llabs(majorDelta);
    if (steps == 0) {
        return;
    }
    const std::int64_t majorStep = majorDelta > 0 ? 1 : -1;
    // Steps whose major coordinate lies on the surface: 0 <= major0 + majorStep * i < majorLimit.
    std::int64_t first = 0;
    std::int64_t last = steps;  // exclusive
    if (majorStep > 0) {
        first = std::max<std::int64_t>(first, -major0);
        last = std::min<std::int64_t>(last, majorLimit - major0);
    } else {
        first = std::max<std::int64_t>(first, major0 - majorLimit + 1);
        last = std::min<std::int64_t>(last, major0 + 1);
    }
    for (std::int64_t i = first; i < last; ++i) {
        // minor0 + ceil(i * minorDelta / steps - 1/2), that is round half down.
        const Wide numerator = 2 * static_cast<Wide>(i) * minorDelta - steps;
        const Wide offset = -floorDiv(-numerator, 2 * static_cast<Wide>(steps));
        const std::int64_t major = major0 + majorStep * i;
        const Wide minor = minor0 + offset;
        if (xMajor) {
            putPixel(surface, major, static_cast<std::int64_t>(minor), colour);
        } else {
            putPixel(surface, static_cast<std::int64_t>(minor), major, colour);
        }
    }
}

// Ceiling of a / b for b > 0.
Wide ceilDiv(Wide a, Wide b) { return -floorDiv(-a, b); }

// Largest s >= 0 with s * s <= value, for value >= 0.
Wide integerSqrt(Wide value) {
    auto root = static_cast<Wide>(std::sqrt(static_cast<double>(value)));
    while (root > 0 && root * root > value) {
        --root;
    }
    while ((root + 1) * (root + 1) <= value) {
        ++root;
    }
    return root;
}

// The widest |U| of the parity of `parity` that the cap covers on the row V,
// in doubled coordinates (see drawCap); -1 when it covers nothing there.
Wide capHalfSpanDoubled(Wide diameter, Wide v, Wide parity) {
    const Wide absV = v < 0 ? -v : v;
    Wide widest = -1;
    const Wide roomAcross = diameter * diameter - (absV - 1) * (absV - 1);  // U^2 < roomAcross
    if (roomAcross >= 1) {
        widest = std::max(widest, integerSqrt(roomAcross - 1));
    }
    const Wide roomAlong = diameter * diameter - absV * absV;  // (|U| - 1)^2 < roomAlong
    if (roomAlong >= 1) {
        widest = std::max(widest, integerSqrt(roomAlong - 1) + 1);
    }
    if (widest >= 0 && (widest - parity) % 2 != 0) {
        --widest;
    }
    return widest;
}

// The round cap of a wide pen, as GDI draws a zero-length wide line (the
// shapes were measured for widths 2 to 41). It is the circle of radius
// r = (penWidth - 1) / 2 traced through pixel centres, each octant stepping
// along its own axis, and filled: with (u, v) a pixel centre's offset from
// the cap's centre, the pixels with u^2 + (|v| - 1/2)^2 < r^2 or
// (|u| - 1/2)^2 + v^2 < r^2. The centre is the end point for odd widths, half a
// pixel up and left of it for even ones. So width 3 is a plus and width 5 a
// 5 by 5 square without its corners; width 2, which the rule leaves empty, is
// the 2 by 2 square above and left of the end point.
void drawCap(Surface& surface, std::int64_t x, std::int64_t y, int penWidth, std::uint32_t colour) {
    if (penWidth == 2) {
        fillClipped(surface, x - 1, y - 1, x + 1, y + 1, colour);
        return;
    }
    // Doubled coordinates keep everything whole: U = 2u, V = 2v, diameter 2r.
    const Wide diameter = static_cast<Wide>(penWidth) - 1;
    const Wide parity = penWidth % 2 == 0 ? 1 : 0;
    const Wide reach = penWidth / 2 + 1;
    const Wide top = std::max<Wide>(static_cast<Wide>(y) - reach, 0);
    const Wide bottom = std::min<Wide>(static_cast<Wide>(y) + reach, surface.height - 1);
    for (Wide row = top; row <= bottom; ++row) {
        const Wide widest = capHalfSpanDoubled(diameter, 2 * (row - y) + parity, parity);
        if (widest < 0) {
            continue;
        }
        // Columns with -widest <= 2 (column - x) + parity <= widest.
        const Wide left = x + ceilDiv(-widest - parity, 2);
        const Wide right = x + floorDiv(widest - parity, 2);
        fillClipped(surface, static_cast<std::int64_t>(std::max<Wide>(left, -1)), static_cast<std::int64_t>(row),
                    static_cast<std::int64_t>(std::min<Wide>(right + 1, surface.width)),
                    static_cast<std::int64_t>(row) + 1, colour);
    }
}

struct Point64 {
    std::int64_t x;
    std::int64_t y;
};

// Fills a convex polygon with GDI's polygon rule: on each row y, the pixels
// from the first edge crossing x (rounded up) to before the last one (rounded
// up), an edge counting on the rows from its upper end up to but not
// including its lower end. Only the rows of the surface are visited.
void fillConvexPolygon(Surface& surface, const Point64* corners, int count, std::uint32_t colour) {
    std::int64_t top = corners[0].y;
    std::int64_t bottom = corners[0].y;
    for (int i = 1; i < count; ++i) {
        top = std::min(top, corners[i].y);
        bottom = std::max(bottom, corners[i].y);
    }
    top = std::max<std::int64_t>(top, 0);
    bottom = std::min<std::int64_t>(bottom, surface.height);
    for (std::int64_t y = top; y < bottom; ++y) {
        bool found = false;
        Wide spanLeft = 0;
        Wide spanRight = 0;
        for (int i = 0; i < count; ++i) {
            const Point64& a = corners[i];
            const Point64& b = corners[(i + 1) % count];
            const Point64& upper = a.y < b.y ? a : b;
            const Point64& lower = a.y < b.y ? b : a;
            if (upper.y == lower.y || y < upper.y || y >= lower.y) {
                continue;
            }
            // The edge's x on row y is upper.x + (y - upper.y) * dx / dy; its ceiling exactly.
            const Wide dy = lower.y - upper.y;
            const Wide crossing = upper.x + ceilDiv(static_cast<Wide>(y - upper.y) * (lower.x - upper.x), dy);
            spanLeft = found ? std::min(spanLeft, crossing) : crossing;
            spanRight = found ? std::max(spanRight, crossing) : crossing;
            found = true;
        }
        if (found) {
            const Wide left = std::max<Wide>(spanLeft, 0);
            const Wide right = std::min<Wide>(spanRight, surface.width);
            if (left < right) {
                fillClipped(surface, static_cast<std::int64_t>(left), y, static_cast<std::int64_t>(right), y + 1,
                            colour);
            }
        }
    }
}

// A wide PS_SOLID pen is a geometric pen with round caps: GDI covers both caps
// (drawCap, the end point included) and the band between them. A horizontal
// band covers the rows y - penWidth / 2 up to penWidth rows on, between the two
// ends; a vertical one likewise in columns. A sloped band is the parallelogram
// through the end points offset across the line by the pen's half width,
// split into x and y parts each rounded to whole pixels: the half on the right
// (larger x) side rounded from (part + 1) / 2, the other from part / 2.
void drawWideLine(Surface& surface, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, int penWidth,
                  std::uint32_t colour) {
    drawCap(surface, x0, y0, penWidth, colour);
    drawCap(surface, x1, y1, penWidth, colour);
    const std::int64_t dx = x1 - x0;
    const std::int64_t dy = y1 - y0;
    const std::int64_t before = penWidth / 2;
    if (dx == 0 && dy == 0) {
        return;
    }
    if (dy == 0) {
        fillClipped(surface, std::min(x0, x1), y0 - before, std::max(x0, x1) + 1, y0 - before + penWidth, colour);
        return;
    }
    if (dx == 0) {
        fillClipped(surface, x0 - before, std::min(y0, y1), x0 - before + penWidth, std::max(y0, y1) + 1, colour);
        return;
    }
    const double length = std::hypot(static_cast<double>(dx), static_cast<double>(dy));
    const double acrossX = penWidth * std::fabs(static_cast<double>(dy)) / length;
    const double acrossY = penWidth * std::fabs(static_cast<double>(dx)) / length;
    const auto roundHalfUp = [](double value) { return static_cast<std::int64_t>(std::floor(value + 0.5)); };
    // On the right-hand side the offset across the line goes up when the line
    // runs down to the right (dx and dy of one sign), and down otherwise.
    const std::int64_t ySign = (dx > 0) == (dy > 0) ? -1 : 1;
    const Point64 rightHalf{roundHalfUp((acrossX + 1) / 2), ySign * roundHalfUp((acrossY + 1) / 2)};
    const Point64 leftHalf{-roundHalfUp(acrossX / 2), -ySign * roundHalfUp(acrossY / 2)};
    const Point64 corners[4] = {{x0 + rightHalf.x, y0 + rightHalf.y},
                                {x1 + rightHalf.x, y1 + rightHalf.y},
                                {x1 + leftHalf.x, y1 + leftHalf.y},
                                {x0 + leftHalf.x, y0 + leftHalf.y}};
    fillConvexPolygon(surface, corners, 4, colour);
}

// The glyph width scaled to the cell height, rounded; without a font the
// cell keeps the 8:14 shape of the preferred one.
int cellWidthInFont(const BitmapFont* font, int height) {
    const std::int64_t glyphWidth = font ? font->glyphWidth : 8;
    const std::int64_t glyphHeight = font ? font->glyphHeight : 14;
    return static_cast<int>(std::max<std::int64_t>(1, (glyphWidth * height + glyphHeight / 2) / glyphHeight));
}

}  // namespace

std::uint32_t pixelFromColorref(std::uint32_t colorref) {
    return (colorref & 0xFFu) << 16 | (colorref & 0xFF00u) | (colorref >> 16 & 0xFFu);
}

void resizeSurface(Surface& surface, int width, int height, std::uint32_t fill) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
    const int keptWidth = std::min(width, surface.width);
    const int keptHeight = std::min(height, surface.height);
    for (int y = 0; y < keptHeight; ++y) {
        const auto from = surface.pixels.begin() + static_cast<std::ptrdiff_t>(y) * surface.width;
        std::copy(from, from + keptWidth, pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
    }
    surface.width = width;
    surface.height = height;
    surface.pixels = std::move(pixels);
}

void fillRect(Surface& surface, int left, int top, int right, int bottom, std::uint32_t colour) {
    // A reversed axis runs from the first coordinate backwards, as PatBlt with
    // a negative extent does: [right + 1, left + 1) rather than [right, left).
    const auto span = [](std::int64_t from, std::int64_t to) {
        return from <= to ? std::pair<std::int64_t, std::int64_t>(from, to)
                          : std::pair<std::int64_t, std::int64_t>(to + 1, from + 1);
    };
    const auto [x0, x1] = span(left, right);
    const auto [y0, y1] = span(top, bottom);
    fillClipped(surface, x0, y0, x1, y1, colour);
}

void drawLine(Surface& surface, int x0, int y0, int x1, int y1, int penWidth, std::uint32_t colour) {
    if (penWidth <= 1) {
        drawThinLine(surface, x0, y0, x1, y1, colour);
    } else {
        drawWideLine(surface, x0, y0, x1, y1, penWidth, colour);
    }
}

void drawRectangle(Surface& surface, int left, int top, int right, int bottom, bool hasPen, int penWidth,
                   std::uint32_t penColour, bool hasBrush, std::uint32_t brushColour) {
    // GDI orders the corners, then leaves out the right column and the bottom
    // row. The pen strokes the closed path round the edge of what remains;
    // the brush fills inside that path, or, without a pen, the rectangle
    // that remains less its right column and bottom row.
    const std::int64_t l = std::min(left, right);
    const std::int64_t r = std::max(left, right);
    const std::int64_t t = std::min(top, bottom);
    const std::int64_t b = std::max(top, bottom);
    if (r == l || b == t) {
        return;
    }
    if (!hasPen) {
        if (hasBrush) {
            fillClipped(surface, l, t, r - 1, b - 1, brushColour);
        }
        return;
    }
    if (hasBrush) {
        fillClipped(surface, l + 1, t + 1, r - 1, b - 1, brushColour);
    }
    if (penWidth > 1) {
        // A wide pen strokes the same closed path, centred on it, with round
        // joins: the four sides as wide lines with their round ends.
        drawWideLine(surface, l, t, r - 1, t, penWidth, penColour);
        drawWideLine(surface, r - 1, t, r - 1, b - 1, penWidth, penColour);
        drawWideLine(surface, r - 1, b - 1, l, b - 1, penWidth, penColour);
        drawWideLine(surface, l, b - 1, l, t, penWidth, penColour);
        return;
    }
    // The outline is the closed path through the four inner corners drawn
    // with one-pixel steps, so a 1 by 1 rectangle has no outline at all.
    if (r - l == 1 && b - t == 1) {
        return;
    }
    fillClipped(surface, l, t, r, t + 1, penColour);
    fillClipped(surface, l, b - 1, r, b, penColour);
    fillClipped(surface, l, t, l + 1, b, penColour);
    fillClipped(surface, r - 1, t, r, b, penColour);
}

int textCellWidth(int cellHeight) { return cellWidthInFont(consoleFont(), textCellHeight(cellHeight)); }

int textCellHeight(int cellHeight) {
    constexpr int defaultHeight = 14;
    constexpr int largestHeight = 1024;
    if (cellHeight == 0) {
        return defaultHeight;
    }
    const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(cellHeight));
    return static_cast<int>(std::min<std::int64_t>(magnitude, largestHeight));
}

int drawText(Surface& surface, int x, int y, const std::string& text, int cellHeight, std::uint32_t textColour,
             std::uint32_t backgroundColour) {
    return drawTextInFont(surface, consoleFont(), x, y, text, cellHeight, textColour, backgroundColour);
}

int drawTextInFont(Surface& surface, const BitmapFont* font, int x, int y, const std::string& text, int cellHeight,
                   std::uint32_t textColour, std::uint32_t backgroundColour) {
    const int height = textCellHeight(cellHeight);
    const int width = cellWidthInFont(font, height);
    const std::int64_t total = static_cast<std::int64_t>(width) * static_cast<std::int64_t>(text.size());
    fillClipped(surface, x, y, x + total, static_cast<std::int64_t>(y) + height, backgroundColour);
    // Only the characters whose cells reach the surface are drawn.
    const std::int64_t firstVisible = std::max<std::int64_t>(0, -static_cast<std::int64_t>(x) / width - 1);
    for (std::int64_t index = firstVisible; index < static_cast<std::int64_t>(text.size()); ++index) {
        const std::int64_t cellLeft = x + index * width;
        if (cellLeft >= surface.width) {
            break;
        }
        const auto character = static_cast<unsigned char>(text[static_cast<std::size_t>(index)]);
        if (!font) {
            // No font file: each character but the blank is an outlined box.
            if (character != ' ') {
                fillClipped(surface, cellLeft, y, cellLeft + width, static_cast<std::int64_t>(y) + 1, textColour);
                fillClipped(surface, cellLeft, static_cast<std::int64_t>(y) + height - 1, cellLeft + width,
                            static_cast<std::int64_t>(y) + height, textColour);
                fillClipped(surface, cellLeft, y, cellLeft + 1, static_cast<std::int64_t>(y) + height, textColour);
                fillClipped(surface, cellLeft + width - 1, y, cellLeft + width, static_cast<std::int64_t>(y) + height,
                            textColour);
            }
            continue;
        }
        const int glyph = font->glyphOfCharacter[character];
        for (int row = 0; row < height; ++row) {
            const int glyphRow = static_cast<int>(static_cast<std::int64_t>(row) * font->glyphHeight / height);
            for (int column = 0; column < width; ++column) {
                const int glyphColumn = static_cast<int>(static_cast<std::int64_t>(column) * font->glyphWidth / width);
                if (font->pixelSet(glyph, glyphColumn, glyphRow)) {
                    putPixel(surface, cellLeft + column, static_cast<std::int64_t>(y) + row, textColour);
                }
            }
        }
    }
    return static_cast<int>(std::min<std::int64_t>(total, std::numeric_limits<int>::max()));
}

bool writePng(const Surface& surface, const std::string& path) {
    if (surface.width <= 0 || surface.height <= 0 || path.empty()) {
        return false;
    }
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(surface.width) * static_cast<std::size_t>(surface.height) *
                                  3);
    for (std::size_t i = 0; i < surface.pixels.size(); ++i) {
        rgb[3 * i] = static_cast<std::uint8_t>(surface.pixels[i] >> 16);
        rgb[3 * i + 1] = static_cast<std::uint8_t>(surface.pixels[i] >> 8);
        rgb[3 * i + 2] = static_cast<std::uint8_t>(surface.pixels[i]);
    }
    // Written beside the target and renamed over it, so that a failure
    // half-way leaves neither a partial file nor a changed old one.
    std::string temporary = path + ".partial-XXXXXX";
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) {
        return false;
    }
    fchmod(descriptor, 0644);
    FILE* file = fdopen(descriptor, "wb");
    if (!file) {
        close(descriptor);
        unlink(temporary.c_str());
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(surface.width);
    image.height = static_cast<png_uint_32>(surface.height);
    image.format = PNG_FORMAT_RGB;
    const bool written = png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    const bool flushed = std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    const bool closed = std::fclose(file) == 0;
    if (!written || !flushed || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace standin::raster
