// The table of drawing primitives that the GDI probe draws under Wine and the
// comparer draws with the stand-in's rasteriser. Header only and free of
// platform headers, so the MinGW probe and the native comparer build the very
// same list.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace primitive_cases {

enum class Kind { line, rectangle, fillRect };

// One primitive on a surface of its own, which starts out filled with
// `background` (a pixel value, 0x00RRGGBB). The other colours are COLORREF
// values (0x00BBGGRR).
struct PrimitiveCase {
    std::string name;
    std::string group;  // cases compared and reported together
    Kind kind = Kind::line;
    int width = 0;
    int height = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // line ends, or the rectangle's corners
    int penWidth = 1;                    // 0: no pen (NULL_PEN)
    std::uint32_t penColour = 0;
    bool hasBrush = false;  // false: NULL_BRUSH
    std::uint32_t brushColour = 0;
};

constexpr std::uint32_t background = 0x00A0B0C0;
constexpr std::uint32_t lineColour = 0x000000FF;  // red, as the chart's EMA line
constexpr std::uint32_t black = 0x00000000;
constexpr std::uint32_t white = 0x00FFFFFF;

inline PrimitiveCase lineCase(const std::string& group, int size, int x0, int y0, int x1, int y1, int penWidth) {
    PrimitiveCase c;
    c.name = group + " w" + std::to_string(penWidth) + " (" + std::to_string(x0) + "," + std::to_string(y0) + ")-(" +
             std::to_string(x1) + "," + std::to_string(y1) + ")";
    c.group = group + " w" + std::to_string(penWidth);
    c.kind = Kind::line;
    c.width = size;
    c.height = size;
    c.x0 = x0;
    c.y0 = y0;
    c.x1 = x1;
    c.y1 = y1;
    c.penWidth = penWidth;
    c.penColour = lineColour;
    return c;
}

inline PrimitiveCase rectangleCase(const std::string& group, int left, int top, int right, int bottom, int penWidth,
                                   bool hasBrush, std::uint32_t brushColour) {
    PrimitiveCase c;
    c.name = group + " pen" + std::to_string(penWidth) + (hasBrush ? (brushColour ? " white" : " black") : " hollow") +
             " (" + std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(right) + "," +
             std::to_string(bottom) + ")";
    c.group = group;
    c.kind = Kind::rectangle;
    c.width = 24;
    c.height = 24;
    c.x0 = left;
    c.y0 = top;
    c.x1 = right;
    c.y1 = bottom;
    c.penWidth = penWidth;
    c.penColour = black;
    c.hasBrush = hasBrush;
    c.brushColour = brushColour;
    return c;
}

inline std::vector<PrimitiveCase> allCases() {
    std::vector<PrimitiveCase> cases;
    for (int penWidth = 1; penWidth <= 5; ++penWidth) {
        // Every short line from the middle of a small surface: all eight
        // octants, the axes, the diagonals, and lines 0 and 1 pixel long.
        for (int dy = -7; dy <= 7; ++dy) {
            for (int dx = -7; dx <= 7; ++dx) {
                cases.push_back(lineCase("short", 25, 12, 12, 12 + dx, 12 + dy, penWidth));
            }
        }
        // Longer lines at many slopes, from the middle to the border of a
        // larger surface, both ways round.
        for (int t = -40; t <= 40; t += 3) {
            const int ends[4][2] = {{90, 45 + t}, {0, 45 - t}, {45 + t, 0}, {45 - t, 90}};
            for (const auto& end : ends) {
                cases.push_back(lineCase("long", 91, 45, 45, end[0], end[1], penWidth));
                cases.push_back(lineCase("long reversed", 91, end[0], end[1], 45, 45, penWidth));
            }
        }
        // Lines that leave the surface, far and less far, including the
        // largest coordinates GDI keeps exact.
        const int farAway = 1 << 26;
        const int crossings[][4] = {{-30, 7, 70, 31},
                                    {70, 31, -30, 7},
                                    {5, -40, 29, 80},
                                    {-1000, -990, 1040, 1050},
                                    {-100000, 30, 100000, 10},
                                    {-farAway, 20, farAway, 21},
                                    {farAway, 3, -farAway, 37},
                                    {20, -farAway, 21, farAway},
                                    {-farAway, -farAway + 20, farAway, farAway + 20},
                                    {INT_MIN, 5, INT_MAX, 30},
                                    {INT_MAX, INT_MAX, INT_MIN, INT_MIN},
                                    {17, INT_MIN, 23, INT_MAX}};
        for (const auto& crossing : crossings) {
            cases.push_back(lineCase("clipped", 41, crossing[0], crossing[1], crossing[2], crossing[3], penWidth));
        }
    }
    // Pens wider than the chart's usual ones: dots and lines at a few slopes.
    for (int penWidth : {6, 7, 8, 10, 15, 21}) {
        for (const auto& end : {std::pair<int, int>{30, 30},
                                {30, 51},
                                {51, 30},
                                {9, 30},
                                {30, 9},
                                {47, 37},
                                {41, 13},
                                {13, 19},
                                {20, 47},
                                {-20, 90}}) {
            cases.push_back(lineCase("wider", 61, 30, 30, end.first, end.second, penWidth));
        }
    }
    // The round cap alone (a zero-length line) for more widths.
    for (int penWidth : {9, 11, 12, 13, 14, 16, 20, 25, 30, 31, 40, 41}) {
        cases.push_back(lineCase("wider", 61, 30, 30, 30, 30, penWidth));
    }
    // Rectangles: corners in all four orders, sizes down to zero, the pen
    // widths and brushes the chart uses.
    const int boxes[][4] = {{4, 5, 15, 12},
                            {3, 3, 5, 5},
                            {3, 3, 4, 4},
                            {3, 3, 4, 9},
                            {3, 3, 9, 4},
                            {6, 6, 6, 14},
                            {6, 6, 14, 6},
                            {6, 6, 6, 6},
                            {5, 5, 7, 15},
                            {-50, -40, 12, 13},
                            {8, 8, 1 << 30, -(1 << 30)}};
    for (const auto& box : boxes) {
        const int corners[4][4] = {{box[0], box[1], box[2], box[3]},
                                   {box[2], box[1], box[0], box[3]},
                                   {box[0], box[3], box[2], box[1]},
                                   {box[2], box[3], box[0], box[1]}};
        for (const auto& corner : corners) {
            for (int penWidth : {0, 1}) {
                cases.push_back(
                    rectangleCase("rectangle", corner[0], corner[1], corner[2], corner[3], penWidth, true, white));
                cases.push_back(
                    rectangleCase("rectangle", corner[0], corner[1], corner[2], corner[3], penWidth, true, black));
            }
            cases.push_back(rectangleCase("rectangle", corner[0], corner[1], corner[2], corner[3], 1, false, 0));
        }
    }
    // Rectangles outlined with wide pens.
    const int wideBoxes[][4] = {{4, 5, 15, 12}, {5, 5, 9, 9}, {6, 6, 8, 8}, {6, 6, 7, 12}, {3, 9, 18, 10}};
    for (const auto& box : wideBoxes) {
        for (int penWidth = 2; penWidth <= 5; ++penWidth) {
            PrimitiveCase c =
                rectangleCase("rectangle wide pen", box[0], box[1], box[2], box[3], penWidth, true, white);
            cases.push_back(c);
            c = rectangleCase("rectangle wide pen", box[2], box[3], box[0], box[1], penWidth, false, 0);
            cases.push_back(c);
        }
    }
    // FillRect as the chart uses it, and the edge cases of its rectangle.
    const int fills[][4] = {{0, 0, 24, 24}, {-5, -5, 100, 100}, {3, 4, 10, 11}, {10, 11, 3, 4}, {3, 4, 3, 11}};
    for (const auto& fill : fills) {
        PrimitiveCase c = rectangleCase("fillrect", fill[0], fill[1], fill[2], fill[3], 0, true, white);
        c.kind = Kind::fillRect;
        c.name = "fillrect (" + std::to_string(fill[0]) + "," + std::to_string(fill[1]) + "," +
                 std::to_string(fill[2]) + "," + std::to_string(fill[3]) + ")";
        cases.push_back(c);
    }
    return cases;
}

}  // namespace primitive_cases
