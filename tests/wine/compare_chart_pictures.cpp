// Compares the chart the stand-in paints with the chart real GDI painted
// under Wine: feeds the same ticks and settings through the exports that
// chart_host --capture fed the 64-bit DLL, pumps the window until a
// timer-caused paint is done, and compares the client area pixel by pixel
// with the capture. Text cells are left out (Wine substitutes another font
// for "Terminal"); everything else (background, grid lines, wicks, bodies,
// flat-body lines, the EMA) must agree exactly. Writes both pictures and a
// difference picture as PNG files for inspection.
//
//   compare_chart_pictures TICKS.csv SETTINGS WINE.raw OUT_PREFIX WINE_TEXT_CELL REQUIRED
//     SETTINGS        the eight windowparam values comma-separated, or "none"
//     WINE_TEXT_CELL  WIDTHxHEIGHT of the widest character of the font Wine
//                     gave the chart (chart_host --capture prints it)
//     REQUIRED        what the paint must draw for the case to count, e.g.
//                     grid,wick,white,black,flat,ema2 (see missingElements)
//   writes OUT_PREFIX_standin.png, OUT_PREFIX_wine.png, OUT_PREFIX_diff.png;
//   exits 0 when no compared pixel differs and everything required was
//   drawn, 1 otherwise, 2 on bad input.
//
// The second form compares two pictures Wine painted of the same chart with
// different DLLs (the 32-bit and the 64-bit one, say): they must be equal in
// every pixel but those of the header's two time stamps, the only text that
// differs between two runs (the time the ticks arrived). The stand-in's
// paint of the same ticks and settings gives the header's text and where it
// starts; the font Wine gave has a fixed pitch, so each character of it has
// a cell of its own.
//
//   compare_chart_pictures --same-chart TICKS.csv SETTINGS A.raw B.raw OUT_PREFIX WIDTHxHEIGHT,ADVANCE
//     WIDTHxHEIGHT,ADVANCE  Wine's text cell and its font's fixed advance
//                           (chart_host --capture prints them)
//   writes OUT_PREFIX_diff.png (A faded, differing pixels red, the time
//   stamps blue); exits 0 when no pixel outside the time stamps differs.
#include "chart/chart_state.h"
#include "host/exports.h"
#include "platform/standin/clock.h"
#include "platform/standin/raster.h"
#include "platform/standin/recorder.h"
#include "fixture_ticks.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {


// The raw picture chart_host writes: width and height as little-endian
// int32, then 0x00RRGGBB little-endian uint32 pixels, rows top down.
bool readRaw(const std::string& path, standin::raster::Surface& picture) {
    std::ifstream file(path, std::ios::binary);
    const auto readWord = [&file](std::uint32_t& value) {
        unsigned char bytes[4] = {};
        if (!file.read(reinterpret_cast<char*>(bytes), 4)) return false;
        value = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
        return true;
    };
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (!readWord(width) || !readWord(height) || width == 0 || height == 0 || width > 10000 || height > 10000) {
        return false;
    }
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    for (std::uint32_t& pixel : picture.pixels) {
        if (!readWord(pixel)) return false;
        pixel &= 0x00FFFFFFu;
    }
    return true;
}

// Paints the chart in the stand-in as chart_host --capture does under Wine:
// settings, ticks, windowmakeopen(title, 0), then windowontimer until a
// paint has followed a timer message. Returns the window, null on failure.
HWND paintInStandIn(const FixtureTicks& ticks, const std::vector<double>& settings) {
    standin::resetAll();
    loadChartState();
    // Header texts are left out of the comparison; a fixed time only makes
    // the stand-in's picture the same from run to run.
    SYSTEMTIME noon{};
    noon.wYear = 2026;
    noon.wMonth = 1;
    noon.wDay = 5;
    noon.wHour = 12;
    standin::setLocalTime(noon);
    if (!settings.empty()) {
        windowparam(static_cast<int>(settings[0]), settings[1], static_cast<int>(settings[2]),
                    static_cast<int>(settings[3]), static_cast<int>(settings[4]), static_cast<int>(settings[5]),
                    static_cast<int>(settings[6]), static_cast<int>(settings[7]));
    }
    for (const auto& tick : ticks) sendticks(tick.first, tick.second);
    windowmakeopen("Chart capture", 0);
    HWND window = chartState.chartWindow;
    if (window == nullptr) return nullptr;

    bool timerSeen = false;
    for (int call = 0; call < 12; ++call) {
        standin::clearCalls();
        windowontimer();
        for (const standin::Call& logged : standin::calls()) {
            if (logged.name != "DispatchMessageA") continue;
            const auto message = logged.args.at(1);
            if (message == WM_TIMER) timerSeen = true;
            if (message == WM_PAINT && timerSeen) return window;
        }
    }
    return nullptr;
}

struct TextCell {
    int left;
    int top;
    int right;
    int bottom;
};

// The text cells of the last paint, from its TextOutA calls (dc, x, y,
// length), each as wide and high as the larger of the two fonts' cells.
std::vector<TextCell> textCells(const std::vector<standin::Call>& paintCalls, int cellWidth, int cellHeight) {
    std::vector<TextCell> cells;
    for (const standin::Call& logged : paintCalls) {
        if (logged.name != "TextOutA") continue;
        const int x = static_cast<int>(logged.args.at(1));
        const int y = static_cast<int>(logged.args.at(2));
        const int length = static_cast<int>(logged.args.at(3));
        cells.push_back({x, y, x + length * cellWidth, y + cellHeight});
    }
    return cells;
}

// The cells of every time stamp (HH:MM:SS.mmm) in the paint's texts, one
// `advance` per character.
std::vector<TextCell> timeStampCells(const std::vector<standin::Call>& paintCalls, int advance, int cellHeight) {
    static const std::string shape = "00:00:00.000";
    const auto fits = [](const std::string& text, std::size_t at) {
        for (std::size_t i = 0; i < shape.size(); ++i) {
            const bool digit = std::isdigit(static_cast<unsigned char>(text[at + i])) != 0;
            if (shape[i] == '0' ? !digit : text[at + i] != shape[i]) return false;
        }
        return true;
    };
    std::vector<TextCell> cells;
    for (const standin::Call& logged : paintCalls) {
        if (logged.name != "TextOutA" || logged.text.size() < shape.size()) continue;
        const int x = static_cast<int>(logged.args.at(1));
        const int y = static_cast<int>(logged.args.at(2));
        for (std::size_t at = 0; at + shape.size() <= logged.text.size(); ++at) {
            if (!fits(logged.text, at)) continue;
            const int left = x + static_cast<int>(at) * advance;
            cells.push_back({left, y, left + static_cast<int>(shape.size()) * advance, y + cellHeight});
            at += shape.size() - 1;
        }
    }
    return cells;
}

bool insideAny(const std::vector<TextCell>& cells, int x, int y) {
    return std::any_of(cells.begin(), cells.end(), [x, y](const TextCell& cell) {
        return x >= cell.left && x < cell.right && y >= cell.top && y < cell.bottom;
    });
}

// What the paint drew, read from its calls: a comparison of two blank
// pictures proves nothing, so each case names the elements its fixture and
// settings must bring about.
struct Coverage {
    int gridLines = 0;
    int wicks = 0;
    int whiteBodies = 0;
    int blackBodies = 0;
    int flatLines = 0;
    std::map<std::int64_t, int> emaSegmentsByWidth;
};

Coverage coverageOf(const std::vector<standin::Call>& paintCalls) {
    constexpr std::int64_t gridColour = 0xDFDFDF;
    constexpr std::int64_t wickColour = 0x404040;
    constexpr std::int64_t emaColour = 0x0000FF;
    Coverage coverage;
    std::int64_t penWidth = 0;
    std::int64_t penColour = -1;
    std::int64_t brushColour = -1;
    std::int64_t fromX = 0;
    std::int64_t fromY = 0;
    for (const standin::Call& logged : paintCalls) {
        if (logged.name == "CreatePen") {
            penWidth = logged.args.at(1);
            penColour = logged.args.at(2);
        } else if (logged.name == "CreateSolidBrush") {
            brushColour = logged.args.at(0);
        } else if (logged.name == "Rectangle") {
            (brushColour == 0xFFFFFF ? coverage.whiteBodies : coverage.blackBodies)++;
        } else if (logged.name == "MoveToEx") {
            fromX = logged.args.at(1);
            fromY = logged.args.at(2);
        } else if (logged.name == "LineTo") {
            const bool vertical = logged.args.at(1) == fromX;
            const bool horizontal = logged.args.at(2) == fromY;
            if (penColour == gridColour) coverage.gridLines++;
            if (penColour == wickColour && vertical) coverage.wicks++;
            if (penColour == wickColour && horizontal && !vertical) coverage.flatLines++;
            if (penColour == emaColour) coverage.emaSegmentsByWidth[penWidth]++;
        }
    }
    return coverage;
}

// `required` is a comma-separated list of grid, wick, white, black, flat and
// emaN (EMA segments drawn with a pen N pixels wide); returns those missing.
std::string missingElements(const Coverage& coverage, const std::string& required) {
    std::string missing;
    std::istringstream names(required);
    std::string name;
    while (std::getline(names, name, ',')) {
        int count = 0;
        if (name == "grid") {
            count = coverage.gridLines;
        } else if (name == "wick") {
            count = coverage.wicks;
        } else if (name == "white") {
            count = coverage.whiteBodies;
        } else if (name == "black") {
            count = coverage.blackBodies;
        } else if (name == "flat") {
            count = coverage.flatLines;
        } else if (name.rfind("ema", 0) == 0 && name.size() > 3) {
            const auto found = coverage.emaSegmentsByWidth.find(std::atoi(name.c_str() + 3));
            count = found == coverage.emaSegmentsByWidth.end() ? 0 : found->second;
        }
        if (count == 0) missing += " " + name;
    }
    return missing;
}

std::string describe(const Coverage& coverage) {
    std::string text = std::to_string(coverage.gridLines) + " grid lines, " + std::to_string(coverage.wicks) +
                       " wicks, " + std::to_string(coverage.whiteBodies) + " white and " +
                       std::to_string(coverage.blackBodies) + " black bodies, " +
                       std::to_string(coverage.flatLines) + " flat-body lines";
    for (const auto& entry : coverage.emaSegmentsByWidth) {
        text += ", " + std::to_string(entry.second) + " EMA segments " + std::to_string(entry.first) + " wide";
    }
    return text;
}

std::vector<double> parseSettings(const std::string& text, bool& valid) {
    valid = true;
    std::vector<double> values;
    if (text == "none") return values;
    std::istringstream fields(text);
    std::string field;
    while (std::getline(fields, field, ',')) {
        try {
            values.push_back(std::stod(field));
        } catch (...) {
            valid = false;
        }
    }
    valid = valid && values.size() == 8;
    return values;
}

// Faded copy of the first picture (the stand-in's when it is one of the
// two): pixels differing from the other red, the cells left out tinted blue.
standin::raster::Surface differencePicture(const standin::raster::Surface& picture,
                                           const standin::raster::Surface& other,
                                           const std::vector<TextCell>& cells) {
    standin::raster::Surface difference = picture;
    for (int y = 0; y < difference.height; ++y) {
        for (int x = 0; x < difference.width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * difference.width + x;
            const std::uint32_t pixel = picture.pixels[at];
            const auto fade = [pixel](int shift) { return (((pixel >> shift) & 0xFF) + 3 * 0xFF) / 4; };
            std::uint32_t shown = static_cast<std::uint32_t>(fade(16) << 16 | fade(8) << 8 | fade(0));
            if (insideAny(cells, x, y)) {
                shown &= 0x00C0C0FFu;
            } else if (pixel != other.pixels[at]) {
                shown = 0x00FF0000u;
            }
            difference.pixels[at] = shown;
        }
    }
    return difference;
}

// --same-chart: the second form described at the top.
int compareWinePictures(char** argv) {
    FixtureTicks ticks;
    bool settingsValid = false;
    const std::vector<double> settings = parseSettings(argv[3], settingsValid);
    standin::raster::Surface first;
    standin::raster::Surface second;
    int cellWidth = 0;
    int cellHeight = 0;
    int advance = 0;
    if (!readFixtureTicks(argv[2], ticks) || !settingsValid || !readRaw(argv[4], first) ||
        !readRaw(argv[5], second) || std::sscanf(argv[7], "%dx%d,%d", &cellWidth, &cellHeight, &advance) != 3 ||
        advance <= 0) {
        std::printf("cannot read the ticks, settings, captures or text cell and advance\n");
        return 2;
    }
    if (first.width != second.width || first.height != second.height) {
        std::printf("FAIL: client area %dx%d against %dx%d\n", first.width, first.height, second.width,
                    second.height);
        return 1;
    }
    if (paintInStandIn(ticks, settings) == nullptr) {
        std::printf("FAIL: the stand-in's chart window did not paint after a timer message\n");
        return 1;
    }
    const std::vector<TextCell> stamps = timeStampCells(standin::calls(), advance, cellHeight);
    if (stamps.size() != 2) {
        std::printf("FAIL: the header shows %zu time stamps, 2 expected\n", stamps.size());
        return 1;
    }
    long compared = 0;
    long differing = 0;
    std::vector<std::pair<int, int>> firstDiffering;
    for (int y = 0; y < first.height; ++y) {
        for (int x = 0; x < first.width; ++x) {
            if (insideAny(stamps, x, y)) continue;
            ++compared;
            const std::size_t at = static_cast<std::size_t>(y) * first.width + x;
            if (first.pixels[at] == second.pixels[at]) continue;
            ++differing;
            if (firstDiffering.size() < 10) firstDiffering.emplace_back(x, y);
        }
    }
    const std::string diffPath = std::string(argv[6]) + "_diff.png";
    const bool written = standin::raster::writePng(differencePicture(first, second, stamps), diffPath);
    std::printf("%dx%d client area: %ld pixels compared, %ld in the header's 2 time stamps left out, %ld differ\n",
                first.width, first.height, compared, static_cast<long>(first.width) * first.height - compared,
                differing);
    for (const auto& point : firstDiffering) std::printf("  differs at %d,%d\n", point.first, point.second);
    if (!written) std::printf("(%s could not be written)\n", diffPath.c_str());
    return differing == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 8 && std::string(argv[1]) == "--same-chart") return compareWinePictures(argv);
    if (argc != 7) {
        std::printf("usage: %s TICKS.csv SETTINGS WINE.raw OUT_PREFIX WIDTHxHEIGHT REQUIRED\n"
                    "       %s --same-chart TICKS.csv SETTINGS A.raw B.raw OUT_PREFIX WIDTHxHEIGHT,ADVANCE\n",
                    argv[0], argv[0]);
        return 2;
    }
    FixtureTicks ticks;
    bool settingsValid = false;
    const std::vector<double> settings = parseSettings(argv[2], settingsValid);
    standin::raster::Surface winePicture;
    int wineCellWidth = 0;
    int wineCellHeight = 0;
    if (!readFixtureTicks(argv[1], ticks) || !settingsValid || !readRaw(argv[3], winePicture) ||
        std::sscanf(argv[5], "%dx%d", &wineCellWidth, &wineCellHeight) != 2) {
        std::printf("cannot read the ticks, settings, capture or text cell size\n");
        return 2;
    }
    const std::string outPrefix = argv[4];

    HWND window = paintInStandIn(ticks, settings);
    if (window == nullptr) {
        std::printf("FAIL: the stand-in's chart window did not paint after a timer message\n");
        return 1;
    }
    const standin::Picture painted = standin::windowPicture(window);
    standin::raster::Surface standinPicture{painted.width, painted.height, painted.pixels};
    const bool written = standin::raster::writePng(standinPicture, outPrefix + "_standin.png") &&
                         standin::raster::writePng(winePicture, outPrefix + "_wine.png");
    if (standinPicture.width != winePicture.width || standinPicture.height != winePicture.height) {
        std::printf("FAIL: client area %dx%d in the stand-in, %dx%d under Wine\n", standinPicture.width,
                    standinPicture.height, winePicture.width, winePicture.height);
        return 1;
    }

    const int fontHeight = chartState.settings.labelFontHeight;
    const int cellWidth = std::max(standin::raster::textCellWidth(fontHeight), wineCellWidth);
    const int cellHeight = std::max(standin::raster::textCellHeight(fontHeight), wineCellHeight);
    const std::vector<standin::Call> paintCalls = standin::calls();
    const std::vector<TextCell> cells = textCells(paintCalls, cellWidth, cellHeight);
    const Coverage coverage = coverageOf(paintCalls);
    const std::string missing = missingElements(coverage, argv[6]);

    long compared = 0;
    long differing = 0;
    // Differing pixels by (stand-in colour, Wine colour), to tell a shape's
    // edge from a wrong colour at a glance.
    std::map<std::pair<std::uint32_t, std::uint32_t>, long> differingByColours;
    std::vector<std::pair<int, int>> firstDiffering;
    for (int y = 0; y < standinPicture.height; ++y) {
        for (int x = 0; x < standinPicture.width; ++x) {
            if (insideAny(cells, x, y)) continue;
            ++compared;
            const std::size_t at = static_cast<std::size_t>(y) * standinPicture.width + x;
            if (standinPicture.pixels[at] == winePicture.pixels[at]) continue;
            ++differing;
            ++differingByColours[{standinPicture.pixels[at], winePicture.pixels[at]}];
            if (firstDiffering.size() < 10) firstDiffering.emplace_back(x, y);
        }
    }
    const bool differenceWritten =
        standin::raster::writePng(differencePicture(standinPicture, winePicture, cells), outPrefix + "_diff.png");

    const long textPixels = static_cast<long>(standinPicture.width) * standinPicture.height - compared;
    std::printf("%dx%d client area: %ld pixels compared, %ld in %zu text cells left out, %ld differ; drawn: %s\n",
                standinPicture.width, standinPicture.height, compared, textPixels, cells.size(), differing,
                describe(coverage).c_str());
    if (!missing.empty()) std::printf("  the paint drew none of:%s\n", missing.c_str());
    for (const auto& entry : differingByColours) {
        std::printf("  %ld pixels: stand-in %06x, Wine %06x\n", entry.second, entry.first.first,
                    entry.first.second);
    }
    for (const auto& point : firstDiffering) std::printf("  differs at %d,%d\n", point.first, point.second);
    if (!written || !differenceWritten) std::printf("(a PNG file could not be written under %s)\n", outPrefix.c_str());
    return differing == 0 && missing.empty() ? 0 : 1;
}
