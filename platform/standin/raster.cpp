// Pixel drawing for the stand-in's GDI. Which pixels each shape covers was
// worked out by drawing the same shapes with GDI under Wine
// (tests/wine/gdi_primitives_probe.cpp) and is checked against it by
// tests/wine/run_gdi_comparison.sh; the rules are given at each function.
// All geometry is clipped to the surface before any pixel loop, with 64-bit
// (or wider) intermediates, so any int coordinates cost at most the surface.
#include "platform/standin/raster.h"

#include "platform/standin/bitmap_font.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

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

// A wide PS_SOLID pen draws the segment with round caps at both ends, the end
// point included: a pixel is covered when its sample point lies within the
// cap radius of the segment. Even widths sample at the pixel's lower right
// corner (the stroke is centred between pixels), odd widths at its centre.
void drawWideLine(Surface& surface, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, int penWidth,
                  std::uint32_t colour) {
    const double radius = penWidth / 2.0 - 0.25;
    const double sampleOffset = penWidth % 2 == 0 ? 0.5 : 0.0;
    const auto reach = static_cast<std::int64_t>(std::ceil(radius)) + 1;
    const std::int64_t left = std::max<std::int64_t>(std::min(x0, x1) - reach, 0);
    const std::int64_t right = std::min<std::int64_t>(std::max(x0, x1) + reach, surface.width - 1);
    const std::int64_t top = std::max<std::int64_t>(std::min(y0, y1) - reach, 0);
    const std::int64_t bottom = std::min<std::int64_t>(std::max(y0, y1) + reach, surface.height - 1);
    const double ax = static_cast<double>(x0);
    const double ay = static_cast<double>(y0);
    const double dx = static_cast<double>(x1 - x0);
    const double dy = static_cast<double>(y1 - y0);
    const double lengthSquared = dx * dx + dy * dy;
    for (std::int64_t y = top; y <= bottom; ++y) {
        for (std::int64_t x = left; x <= right; ++x) {
            const double px = static_cast<double>(x) + sampleOffset - ax;
            const double py = static_cast<double>(y) + sampleOffset - ay;
            double t = lengthSquared > 0 ? (px * dx + py * dy) / lengthSquared : 0.0;
            t = std::clamp(t, 0.0, 1.0);
            const double ex = px - t * dx;
            const double ey = py - t * dy;
            if (ex * ex + ey * ey <= radius * radius) {
                putPixel(surface, x, y, colour);
            }
        }
    }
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
    // row. The pen runs round the inside of what remains; the brush fills
    // what the pen leaves, or, without a pen, the same smaller rectangle.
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
    const std::int64_t inset = std::max(penWidth, 1);
    if (hasBrush) {
        fillClipped(surface, l + inset, t + inset, r - inset, b - inset, brushColour);
    }
    // The outline is the closed path through the four inner corners drawn
    // with one-pixel steps, so a 1 by 1 rectangle has no outline at all.
    if (r - l == 1 && b - t == 1) {
        return;
    }
    fillClipped(surface, l, t, r, std::min(t + inset, b), penColour);
    fillClipped(surface, l, std::max(b - inset, t), r, b, penColour);
    fillClipped(surface, l, t, std::min(l + inset, r), b, penColour);
    fillClipped(surface, std::max(r - inset, l), t, r, b, penColour);
}

int textCellWidth(int cellHeight) {
    return cellWidthInFont(consoleFont(), textCellHeight(cellHeight));
}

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
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(surface.width) * static_cast<std::size_t>(surface.height) * 3);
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
