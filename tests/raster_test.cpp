// Tests of the stand-in's pixel drawing: which pixels lines, rectangles,
// FillRect and text cover, clipping of coordinates far off the surface, the
// console font loader and the PNG writer. Expected pixels are worked out by
// hand from GDI's rules (and agree with what Wine's GDI draws).
#include "platform/standin/raster.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/standin/bitmap_font.h"

namespace {

using standin::raster::Surface;
using Pixel = std::pair<int, int>;

// Paper and ink differ from each other and from every other colour drawn here, so pixelsOf can
// tell drawn pixels from untouched ones.
constexpr std::uint32_t paper = 0x00C0C0C0;
constexpr std::uint32_t ink = 0x00FF0000;

// resizeSurface fills every new pixel with the given colour, so a fresh surface is all paper.
Surface blank(int width, int height) {
    Surface surface;
    standin::raster::resizeSurface(surface, width, height, paper);
    return surface;
}

// Pixels are row-major with index y × width + x. There is no bounds check, so callers stay inside
// the surface.
std::uint32_t at(const Surface& surface, int x, int y) {
    return surface.pixels[static_cast<std::size_t>(y) * surface.width + x];
}

// Scans every pixel and returns the coordinates whose colour matches exactly. Comparing whole sets
// catches both missing and extra pixels.
std::set<Pixel> pixelsOf(const Surface& surface, std::uint32_t colour) {
    std::set<Pixel> found;
    for (int y = 0; y < surface.height; ++y) {
        for (int x = 0; x < surface.width; ++x) {
            if (at(surface, x, y) == colour) {
                found.insert({x, y});
            }
        }
    }
    return found;
}

// The box is half-open: box(3, 3, 5, 5) is the four pixels with x and y in 3..4. It is empty when
// right ≤ left or bottom ≤ top.
std::set<Pixel> box(int left, int top, int right, int bottom) {
    std::set<Pixel> pixels;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            pixels.insert({x, y});
        }
    }
    return pixels;
}

// The first set is taken by value, so the caller's set stays unchanged and calls can nest.
std::set<Pixel> unite(std::set<Pixel> a, const std::set<Pixel>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

struct LineCase {
    const char* what;
    int x0, y0, x1, y1;
    int penWidth;
    std::set<Pixel> expected;
};

// Readable test names and failure messages for the case tables.
std::string caseName(const char* what) {
    // Parameter names may hold only letters, digits and underscores, so every other character
    // becomes '_'. For example, "slope 2/3 without ties" becomes "slope_2_3_without_ties".
    std::string name;
    for (const char* c = what; *c; ++c) {
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
}
// Found by argument-dependent lookup, so a failing case prints its description instead of raw
// bytes.
void PrintTo(const LineCase& c, std::ostream* out) { *out << c.what; }
const auto lineCaseName = [](const ::testing::TestParamInfo<LineCase>& param) { return caseName(param.param.what); };

class LinePixels : public ::testing::TestWithParam<LineCase> {};

// Each case draws on a fresh 10 × 10 surface, large enough that none of the expected pixels are
// clipped.
TEST_P(LinePixels, CoversExactlyTheExpectedPixels) {
    const LineCase& c = GetParam();
    Surface surface = blank(10, 10);
    standin::raster::drawLine(surface, c.x0, c.y0, c.x1, c.y1, c.penWidth, ink);
    EXPECT_EQ(pixelsOf(surface, ink), c.expected) << c.what;
}

// One-pixel lines step along the longer axis, leave out the end point and
// round the other coordinate to nearest, a tie to the smaller coordinate.
INSTANTIATE_TEST_SUITE_P(
    ThinLines, LinePixels,
    ::testing::Values(LineCase{"zero length draws nothing", 3, 3, 3, 3, 1, {}},
                      LineCase{"one pixel long draws its start only", 3, 3, 4, 3, 1, {{3, 3}}},
                      LineCase{"width 0 draws as width 1", 3, 3, 5, 3, 0, {{3, 3}, {4, 3}}},
                      LineCase{"horizontal, end left out", 1, 2, 5, 2, 1, {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},
                      LineCase{"vertical upwards", 2, 5, 2, 1, 1, {{2, 5}, {2, 4}, {2, 3}, {2, 2}}},
                      LineCase{"diagonal", 0, 0, 3, 3, 1, {{0, 0}, {1, 1}, {2, 2}}},
                      LineCase{"shallow down, tie to the upper row", 0, 0, 4, 1, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}}},
                      LineCase{"shallow down reversed, same tie", 4, 1, 0, 0, 1, {{4, 1}, {3, 1}, {2, 0}, {1, 0}}},
                      LineCase{"shallow up, tie to the upper row", 0, 4, 4, 3, 1, {{0, 4}, {1, 4}, {2, 3}, {3, 3}}},
                      LineCase{"steep right, tie to the left column", 0, 0, 1, 4, 1, {{0, 0}, {0, 1}, {0, 2}, {1, 3}}},
                      LineCase{"steep left, tie to the left column", 5, 0, 4, 4, 1, {{5, 0}, {5, 1}, {4, 2}, {4, 3}}},
                      LineCase{"slope 2/3 without ties", 0, 0, 3, 2, 1, {{0, 0}, {1, 1}, {2, 1}}}),
    lineCaseName);

// Wide pens have round caps and keep the end point; even widths lie half a
// pixel up and to the left of the path.
INSTANTIATE_TEST_SUITE_P(
    WideLines, LinePixels,
    ::testing::Values(
        LineCase{"width 2 dot", 4, 4, 4, 4, 2, box(3, 3, 5, 5)},
        LineCase{"width 3 dot is a plus", 4, 4, 4, 4, 3, {{4, 3}, {3, 4}, {4, 4}, {5, 4}, {4, 5}}},
        LineCase{"width 4 dot is a square without corners", 4, 4, 4, 4, 4, unite(box(3, 2, 5, 6), box(2, 3, 6, 5))},
        LineCase{"width 5 dot is a square without corners", 4, 4, 4, 4, 5, unite(box(3, 2, 6, 7), box(2, 3, 7, 6))},
        LineCase{"width 2 horizontal keeps its end point", 2, 5, 6, 5, 2, box(1, 4, 7, 6)},
        LineCase{"width 3 horizontal with round ends", 2, 5, 6, 5, 3, unite(box(2, 4, 7, 7), box(1, 5, 8, 6))},
        LineCase{"width 3 vertical with round ends", 5, 6, 5, 2, 3, unite(box(4, 2, 7, 7), box(5, 1, 6, 8))},
        // Band corners (2,0) (6,2) (5,4) (1,2): offsets (1,-1) on the right,
        // (0,1) on the left; rows 1 to 3 filled from edge to edge, plus the caps.
        LineCase{"width 2 sloped band between round ends", 1, 1, 5, 3, 2,
                 unite(unite(box(0, 0, 2, 1), box(0, 1, 4, 2)), unite(box(1, 2, 6, 3), box(3, 3, 6, 4)))},
        LineCase{"width 8 dot is rounder than a square", 5, 5, 5, 5, 8,
                 unite(unite(box(3, 1, 7, 2), box(2, 2, 8, 3)),
                       unite(box(1, 3, 9, 7), unite(box(2, 7, 8, 8), box(3, 8, 7, 9))))}),
    lineCaseName);

// These endpoints are about 2^32 apart on each axis, more than an int can hold. The slope is still
// exactly 1, so the pixels inside are (i, i) for i from 0 to 9.
TEST(LineClipping, HugeCoordinatesDrawTheInSurfacePixels) {
    Surface surface = blank(10, 10);
    standin::raster::drawLine(surface, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1, ink);
    std::set<Pixel> diagonal;
    for (int i = 0; i < 10; ++i) {
        diagonal.insert({i, i});
    }
    EXPECT_EQ(pixelsOf(surface, ink), diagonal);

    surface = blank(10, 10);
    // Right to left, with both ends off the surface, the whole of row 5 is covered. A thin line
    // leaves out only its end point, which lies far outside.
    standin::raster::drawLine(surface, INT_MAX, 5, INT_MIN, 5, 1, ink);
    EXPECT_EQ(pixelsOf(surface, ink), box(0, 5, 10, 6));

    surface = blank(10, 10);
    // A width-3 pen centred on column 4 covers columns 3 to 5 from top to bottom.
    standin::raster::drawLine(surface, 4, INT_MIN, 4, INT_MAX, 3, ink);
    EXPECT_EQ(pixelsOf(surface, ink), box(3, 0, 6, 10));

    surface = blank(10, 10);
    // Both ends lie near row INT_MAX, far below the surface, so even a width-5 pen reaches
    // nothing.
    standin::raster::drawLine(surface, INT_MIN, INT_MAX, INT_MAX, INT_MAX - 7, 5, ink);
    EXPECT_TRUE(pixelsOf(surface, ink).empty());

    surface = blank(10, 10);
    // A pen of width INT_MAX reaches every pixel of the 10 × 10 surface, 100 in all.
    standin::raster::drawLine(surface, 3, 3, 6, 8, INT_MAX, ink);
    EXPECT_EQ(pixelsOf(surface, ink).size(), 100u) << "a pen wider than the surface covers it";

    surface = blank(10, 10);
    // Runs about 5 rows above the diagonal across the surface.
    standin::raster::drawLine(surface, INT_MIN, INT_MIN, INT_MAX, INT_MAX - 10, 4, ink);
    EXPECT_FALSE(pixelsOf(surface, ink).empty());
}

TEST(LineClipping, SlopeIsKeptAcrossTheSurfaceEdge) {
    // From (-6, 0) to (14, 5): one row down every 4 columns; at x = 0 the
    // exact row is 1.5 and the tie goes up to row 1.
    Surface surface = blank(10, 10);
    // The start is 6 columns off the left edge. Only keeping the slope from (-6, 0) gives row 1 at
    // x = 0.
    standin::raster::drawLine(surface, -6, 0, 14, 5, 1, ink);
    std::set<Pixel> expected;
    // Worked example: at x = 4 the exact row is 10 / 4 = 2.5, the tie rounds down, and (4 + 7) / 4
    // = 2 in integer division agrees. At x = 5 it is 2.75, giving 3.
    for (int x = 0; x < 10; ++x) {
        // The exact row (x + 6) / 4 rounded half down: floor((x + 7) / 4).
        expected.insert({x, (x + 7) / 4});
    }
    EXPECT_EQ(pixelsOf(surface, ink), expected);
}

// The pen is black and the brush white, both distinct from the grey paper, so outline and fill can
// be counted apart.
constexpr std::uint32_t penColour = 0x00000000;
constexpr std::uint32_t brushColour = 0x00FFFFFF;

// outline and fill are the exact pixel sets expected in the pen and brush colours. penWidth
// defaults to 1 for every case but the wide-pen one.
struct RectangleCase {
    const char* what;
    int left, top, right, bottom;
    bool hasPen;
    bool hasBrush;
    std::set<Pixel> outline;
    std::set<Pixel> fill;
    int penWidth = 1;
};

void PrintTo(const RectangleCase& c, std::ostream* out) { *out << c.what; }
const auto rectangleCaseName = [](const ::testing::TestParamInfo<RectangleCase>& param) {
    return caseName(param.param.what);
};

class RectanglePixels : public ::testing::TestWithParam<RectangleCase> {};

// The four orders swap left with right and top with bottom. Corners given in any order must cover
// the same pixels.
TEST_P(RectanglePixels, CornersInAnyOrderCoverTheSamePixels) {
    const RectangleCase& c = GetParam();
    const int orders[4][4] = {{c.left, c.top, c.right, c.bottom},
                              {c.right, c.top, c.left, c.bottom},
                              {c.left, c.bottom, c.right, c.top},
                              {c.right, c.bottom, c.left, c.top}};
    for (const auto& order : orders) {
        Surface surface = blank(12, 12);
        standin::raster::drawRectangle(surface, order[0], order[1], order[2], order[3], c.hasPen, c.penWidth, penColour,
                                       c.hasBrush, brushColour);
        EXPECT_EQ(pixelsOf(surface, penColour), c.outline) << c.what << " from " << order[0] << "," << order[1];
        EXPECT_EQ(pixelsOf(surface, brushColour), c.fill) << c.what << " from " << order[0] << "," << order[1];
    }
}

// For corners (2, 3) and (7, 8) with a pen, the outline covers columns 2–6 and rows 3–7, with the
// right and bottom edges left out, and the fill covers 3–5 by 4–6. Without a pen the fill covers
// 2–5 by 3–6. With huge corners only the bottom outline row 5 is in view, and the fill takes rows
// 0–4.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, RectanglePixels,
    ::testing::Values(
        RectangleCase{"outline and fill leave out the right column and bottom row", 2, 3, 7, 8, true, true,
                      unite(unite(box(2, 3, 7, 4), box(2, 7, 7, 8)), unite(box(2, 3, 3, 8), box(6, 3, 7, 8))),
                      box(3, 4, 6, 7)},
        RectangleCase{"hollow",
                      2,
                      3,
                      7,
                      8,
                      true,
                      false,
                      unite(unite(box(2, 3, 7, 4), box(2, 7, 7, 8)), unite(box(2, 3, 3, 8), box(6, 3, 7, 8))),
                      {}},
        RectangleCase{"without a pen the fill is one smaller", 2, 3, 7, 8, false, true, {}, box(2, 3, 6, 7)},
        RectangleCase{"two by two is all outline", 4, 4, 6, 6, true, true, box(4, 4, 6, 6), {}},
        RectangleCase{"one wide is a column of outline", 4, 2, 5, 9, true, true, box(4, 2, 5, 9), {}},
        RectangleCase{"one high is a row of outline", 1, 6, 9, 7, true, true, box(1, 6, 9, 7), {}},
        RectangleCase{"one by one draws nothing", 4, 4, 5, 5, true, true, {}, {}},
        RectangleCase{"zero wide draws nothing", 4, 2, 4, 9, true, true, {}, {}},
        RectangleCase{"zero high draws nothing", 1, 6, 9, 6, true, true, {}, {}},
        RectangleCase{"a wide pen is centred on the one-pixel outline's path with round joins",
                      5,
                      5,
                      9,
                      9,
                      true,
                      true,
                      [] {
                          // The outline path runs along 5 and 8. The width-2 pen also covers the
                          // pixel up and to the left of it, so it reaches from 4 to 8, leaving
                          // only (6, 6) inside for the brush.
                          std::set<Pixel> frame = box(4, 4, 9, 9);
                          frame.erase({6, 6});
                          return frame;
                      }(),
                      {{6, 6}},
                      2},
        RectangleCase{"huge corners are clipped", INT_MIN, INT_MIN, INT_MAX, 6, true, true, box(0, 5, 12, 6),
                      box(0, 0, 12, 5)}),
    rectangleCaseName);

// FillRect leaves out the right column and bottom row. Huge coordinates are clipped to the
// surface, and a zero-wide rectangle fills nothing.
TEST(FillRect, FillsHalfOpenRectangleClipped) {
    Surface surface = blank(8, 8);
    standin::raster::fillRect(surface, 2, 3, 5, 7, ink);
    EXPECT_EQ(pixelsOf(surface, ink), box(2, 3, 5, 7));

    surface = blank(8, 8);
    standin::raster::fillRect(surface, INT_MIN, -3, INT_MAX, 2, ink);
    EXPECT_EQ(pixelsOf(surface, ink), box(0, 0, 8, 2));

    surface = blank(8, 8);
    standin::raster::fillRect(surface, 3, 2, 3, 7, ink);
    EXPECT_TRUE(pixelsOf(surface, ink).empty());
}

// From (5, 7) to (2, 3) the fill covers columns 3–5 and rows 4–7. The second coordinate is still
// the one left out, so this is not the same set as filling (2, 3)–(5, 7).
TEST(FillRect, ReversedAxisRunsBackwardsFromTheFirstCoordinate) {
    Surface surface = blank(8, 8);
    standin::raster::fillRect(surface, 5, 7, 2, 3, ink);
    EXPECT_EQ(pixelsOf(surface, ink), box(3, 4, 6, 8));
}

// Going from 4 × 3 to 6 × 2 keeps pixels by position, not by index. (2, 1) stays ink at its new
// index 1 × 6 + 2, column 3 of the old area stays paper, and the new column 4 takes the new
// colour.
TEST(Surface, ResizeKeepsWhatFitsAndFillsTheRest) {
    Surface surface = blank(4, 3);
    surface.pixels[1 * 4 + 2] = ink;
    standin::raster::resizeSurface(surface, 6, 2, 0x00123456);
    ASSERT_EQ(surface.pixels.size(), 12u);
    EXPECT_EQ(at(surface, 2, 1), ink);
    EXPECT_EQ(at(surface, 3, 0), paper);
    EXPECT_EQ(at(surface, 4, 0), 0x00123456u);
    // A negative width leaves an empty surface with no pixels.
    standin::raster::resizeSurface(surface, -5, 3, paper);
    EXPECT_EQ(surface.width, 0);
    EXPECT_TRUE(surface.pixels.empty());
}

// A COLORREF stores 0x00BBGGRR, so turning it into 0x00RRGGBB swaps the red and blue bytes. The
// top byte, 0x02 in the third case, is dropped.
TEST(Colours, ColorrefBecomesRgbPixel) {
    EXPECT_EQ(standin::raster::pixelFromColorref(0x00FF4100), 0x000041FFu);  // RGB(0, 65, 255)
    EXPECT_EQ(standin::raster::pixelFromColorref(0x000000FF), 0x00FF0000u);
    EXPECT_EQ(standin::raster::pixelFromColorref(0x02DFDFDF), 0x00DFDFDFu);
}

constexpr std::uint32_t textBlue = 0x000041FF;
constexpr std::uint32_t textWhite = 0x00FFFFFF;

// Skipped when no console font is found. Height -14 gives the same 14-row cell as 14, and height
// 28 doubles the 8-column width to 16.
TEST(Text, FontCellIsEightByFourteenAtTheChartsHeight) {
    if (!standin::raster::consoleFont()) {
        GTEST_SKIP() << "no console font installed";
    }
    EXPECT_EQ(standin::raster::textCellHeight(14), 14);
    EXPECT_EQ(standin::raster::textCellWidth(14), 8);
    EXPECT_EQ(standin::raster::textCellHeight(-14), 14);
    EXPECT_EQ(standin::raster::textCellWidth(28), 16);
}

TEST(Text, OpaqueCellsWithGlyphPixelsInside) {
    Surface surface = blank(60, 30);
    // Drawing returns the width used: 5 characters × the cell width.
    const int width = standin::raster::drawText(surface, 3, 5, "1.5 W", 14, textBlue, textWhite);
    const int cell = standin::raster::textCellWidth(14);
    EXPECT_EQ(width, 5 * cell);
    const std::set<Pixel> cells = box(3, 5, 3 + width, 19);
    const std::set<Pixel> glyphs = pixelsOf(surface, textBlue);
    const std::set<Pixel> backgroundPixels = pixelsOf(surface, textWhite);
    // Every cell pixel is either glyph or background, so text cells are opaque and no paper shows
    // through inside them.
    EXPECT_EQ(unite(glyphs, backgroundPixels), cells);
    EXPECT_FALSE(glyphs.empty());
    // Counts the glyph pixels whose column falls within cell number index. Cell 3 is the space in
    // "1.5 W".
    const auto inCell = [&](int index) {
        int count = 0;
        for (const Pixel& p : glyphs) {
            count += p.first >= 3 + index * cell && p.first < 3 + (index + 1) * cell;
        }
        return count;
    };
    EXPECT_GT(inCell(0), 0);
    EXPECT_EQ(inCell(3), 0) << "the blank has no ink";
    EXPECT_GT(inCell(4), inCell(1)) << "W has more ink than .";
}

// With no font, each character other than the space is drawn as a one-pixel outline of its 8 × 14
// cell. The third cell's outline is therefore the first one shifted 16 columns right, and
// background fills the rest of all three cells.
TEST(Text, WithoutAFontEachCharacterIsAnOutlinedCell) {
    Surface surface = blank(40, 20);
    const int width = standin::raster::drawTextInFont(surface, nullptr, 2, 1, "a b", 14, textBlue, textWhite);
    EXPECT_EQ(width, 3 * 8);
    const std::set<Pixel> firstCell = box(2, 1, 10, 15);
    const std::set<Pixel> firstInside = box(3, 2, 9, 14);
    std::set<Pixel> firstOutline;
    for (const Pixel& p : firstCell) {
        if (!firstInside.count(p)) {
            firstOutline.insert(p);
        }
    }
    std::set<Pixel> thirdOutline;
    for (const Pixel& p : firstOutline) {
        thirdOutline.insert({p.first + 16, p.second});
    }
    EXPECT_EQ(pixelsOf(surface, textBlue), unite(firstOutline, thirdOutline));
    EXPECT_EQ(pixelsOf(surface, textWhite).size(), 3u * 8 * 14 - pixelsOf(surface, textBlue).size());
}

// Text placed far off the surface still returns its full width, 5 and then 100 cells. Near INT_MAX
// that width would not fit added to x, yet nothing is drawn and all 400 pixels stay paper.
TEST(Text, FarOffOrEmptyTextIsClippedSafely) {
    Surface surface = blank(20, 20);
    EXPECT_EQ(standin::raster::drawText(surface, INT_MAX - 3, INT_MIN, "12345", 14, textBlue, textWhite),
              5 * standin::raster::textCellWidth(14));
    EXPECT_EQ(standin::raster::drawText(surface, INT_MIN, 2, std::string(100, 'x'), 14, textBlue, textWhite),
              100 * standin::raster::textCellWidth(14));
    EXPECT_EQ(pixelsOf(surface, paper).size(), 400u) << "nothing reaches the surface";
    // Empty text takes no width and draws nothing.
    EXPECT_EQ(standin::raster::drawText(surface, 0, 0, "", 14, textBlue, textWhite), 0);
    EXPECT_EQ(pixelsOf(surface, paper).size(), 400u);
}

// Only the first candidate path is tried. If that font is installed it must load with 8 × 14
// glyphs and different glyphs for 'A' and 'B'.
TEST(Font, PreferredConsoleFontLoadsWithAsciiGlyphs) {
    const std::string path = standin::raster::consoleFontCandidates().front();
    if (!std::filesystem::exists(path)) {
        GTEST_SKIP() << path << " not installed";
    }
    const auto font = standin::raster::loadPsfFont(path);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->glyphWidth, 8);
    EXPECT_EQ(font->glyphHeight, 14);
    EXPECT_NE(font->glyphOfCharacter['A'], font->glyphOfCharacter['B']);
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Writes the value least significant byte first, four bytes.
void appendLe32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

TEST(Font, Psf2WithUnicodeTableMapsCharactersToTheirGlyphs) {
    // 10 by 3 glyphs (two bytes a row); glyph g has row 0 = g. The table
    // lists the glyphs in reverse: glyph g stands for character 127 - g, and
    // glyph 0 also for U+00E9 (two UTF-8 bytes) and for a sequence.
    constexpr std::uint32_t count = 128;
    std::vector<std::uint8_t> bytes = {0x72, 0xB5, 0x4A, 0x86};
    // The header size of 32 covers the 4 leading bytes plus these seven 4-byte fields. The 6 bytes
    // per glyph are 3 rows of 2 bytes.
    for (std::uint32_t value : {0u, 32u, 1u, count, 6u, 3u, 10u}) {
        appendLe32(bytes, value);
    }
    for (std::uint32_t glyph = 0; glyph < count; ++glyph) {
        // Rows are 2 bytes each: row 0 is (glyph, 0xC0), row 1 is blank, and row 2 is (0xFF,
        // 0x40).
        const std::uint8_t rows[6] = {static_cast<std::uint8_t>(glyph), 0xC0, 0, 0, 0xFF, 0x40};
        bytes.insert(bytes.end(), rows, rows + 6);
    }
    for (std::uint32_t glyph = 0; glyph < count; ++glyph) {
        // Each character is below 0x80, so one byte is its whole UTF-8 form.
        bytes.push_back(static_cast<std::uint8_t>(127 - glyph));
        if (glyph == 0) {
            // Glyph 0 also gets U+00E9 as two UTF-8 bytes, then 0xFE, then the sequence 'e'
            // followed by a combining accent.
            bytes.insert(bytes.end(), {0xC3, 0xA9, 0xFE, 'e', 0xCC, 0x81});
        }
        // 0xFF ends each glyph's list of characters.
        bytes.push_back(0xFF);
    }
    const std::string path = testing::TempDir() + "raster_test_font.psf";
    writeBytes(path, bytes);
    const auto font = standin::raster::loadPsfFont(path);
    std::filesystem::remove(path);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->glyphWidth, 10);
    EXPECT_EQ(font->glyphHeight, 3);
    EXPECT_EQ(font->glyphOfCharacter['A'], 127 - 'A');
    EXPECT_EQ(font->glyphOfCharacter[0xE9], 0);
    // 0xE8 is listed by no glyph, so it maps to the same glyph as '?'.
    EXPECT_EQ(font->glyphOfCharacter[0xE8], font->glyphOfCharacter['?']) << "unlisted characters show as '?'";
    EXPECT_TRUE(font->pixelSet(5, 5, 0));  // row 0 of glyph 5 is 00000101 00...
    // Column 4 of 0x05 is clear: only columns 5 and 7 are set.
    EXPECT_FALSE(font->pixelSet(5, 4, 0));
    EXPECT_TRUE(font->pixelSet(5, 9, 2));  // row 2's second byte 0x40 is the tenth column
    EXPECT_TRUE(font->pixelSet(5, 8, 0));  // row 0's second byte 0xC0
}

// PSF1 glyphs are always 8 wide. The header gives 2 bytes per glyph, so 2 rows, and each glyph is
// its own number followed by 0x81.
TEST(Font, Psf1WithoutTableMapsCharacterToSameGlyph) {
    std::vector<std::uint8_t> bytes = {0x36, 0x04, 0x00, 0x02};
    for (int glyph = 0; glyph < 256; ++glyph) {
        bytes.push_back(static_cast<std::uint8_t>(glyph));
        bytes.push_back(0x81);
    }
    const std::string path = testing::TempDir() + "raster_test_font1.psf";
    writeBytes(path, bytes);
    const auto font = standin::raster::loadPsfFont(path);
    std::filesystem::remove(path);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->glyphWidth, 8);
    EXPECT_EQ(font->glyphHeight, 2);
    EXPECT_EQ(font->glyphOfCharacter['Z'], 'Z');
    // 0x81 in row 1 sets columns 0 and 7, so column 7 is ink and column 6 is not.
    EXPECT_TRUE(font->pixelSet('Z', 7, 1));
    EXPECT_FALSE(font->pixelSet('Z', 6, 1));
}

TEST(Font, MissingOrMalformedFilesAreRefused) {
    EXPECT_FALSE(standin::raster::loadPsfFont("/nonexistent/font.psf.gz"));
    const std::string path = testing::TempDir() + "raster_test_bad_font.psf";
    {
        std::ofstream out(path, std::ios::binary);
        out << "\x36\x04\x00\x0e" << std::string(100, '\x55');  // PSF1 header promising 256 glyphs, data cut short
    }
    EXPECT_FALSE(standin::raster::loadPsfFont(path));
    std::filesystem::remove(path);
}

// Returns an empty surface when libpng cannot open or decode the file. Otherwise it reads the file
// as 8-bit RGB and packs each pixel as 0x00RRGGBB, the same form the surface uses.
Surface readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Surface surface;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return surface;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        return surface;
    }
    surface.width = static_cast<int>(image.width);
    surface.height = static_cast<int>(image.height);
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        surface.pixels.push_back(static_cast<std::uint32_t>(rgb[i]) << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    }
    return surface;
}

TEST(Png, RoundTripKeepsEveryPixel) {
    Surface surface = blank(17, 9);
    // The wide line and the fill use two further colours, so the round trip is checked on more
    // than two pixel values.
    standin::raster::drawLine(surface, 0, 0, 16, 8, 3, 0x00123456);
    standin::raster::fillRect(surface, 10, 1, 15, 4, 0x00FEDCBA);
    const std::string path = testing::TempDir() + "raster_test_round_trip.png";
    ASSERT_TRUE(standin::raster::writePng(surface, path));
    const Surface back = readPng(path);
    EXPECT_EQ(back.width, 17);
    EXPECT_EQ(back.height, 9);
    // Comparing the whole vectors checks every pixel and its position.
    EXPECT_EQ(back.pixels, surface.pixels);
    std::filesystem::remove(path);
}

TEST(Png, FailureLeavesNoFileBehind) {
    const Surface surface = blank(4, 4);
    // Writing into a directory that does not exist fails and leaves no file there.
    EXPECT_FALSE(standin::raster::writePng(surface, "/nonexistent-directory/picture.png"));
    EXPECT_FALSE(std::filesystem::exists("/nonexistent-directory/picture.png"));

    // The target is a directory: the file is written but cannot replace it.
    const std::filesystem::path directory = testing::TempDir() + "raster_test_png_dir";
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory / "target.png");
    EXPECT_FALSE(standin::raster::writePng(surface, (directory / "target.png").string()));
    // Counting every entry catches any temporary file left beside the directory named target.png.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        ++entries;
        EXPECT_EQ(entry.path().filename(), "target.png");
    }
    EXPECT_EQ(entries, 1) << "no partial file is left beside the target";
    std::filesystem::remove_all(directory);

    // A zero-sized surface is refused rather than written.
    EXPECT_FALSE(standin::raster::writePng(Surface{}, testing::TempDir() + "raster_test_empty.png"));
}

}  // namespace
