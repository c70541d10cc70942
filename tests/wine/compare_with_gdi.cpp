// Compares the stand-in's rasteriser with GDI: reads the pixels that
// gdi_primitives_probe.exe drew under Wine for every case of
// primitive_cases.h, draws the same cases with standin::raster, and reports,
// per group of cases, how many cases and pixels differ. Exits non-zero when
// any compared pixel differs, printing the first differing pixel and both
// pictures of the first failing cases. A second argument shows every case
// whose name contains it.
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/standin/raster.h"
#include "tests/wine/primitive_cases.h"

namespace {

using primitive_cases::Kind;
using primitive_cases::PrimitiveCase;

// Cases whose Wine picture is not GDI's answer but a limit of Wine, with the
// reason; these are drawn (they must not crash or hang) but not compared.
// Everything else must match pixel for pixel.
const char* wineLimitation(const PrimitiveCase& c) {
    // GDI's device coordinates are meant to stay within 27 bits; beyond
    // that Wine's line clipping overflows and puts the line elsewhere (its
    // rectangles stay right, and are compared).
    constexpr std::int64_t gdiRange = std::int64_t{1} << 27;
    for (const std::int64_t v : {c.x0, c.y0, c.x1, c.y1}) {
        if (c.kind == Kind::line && (v < -gdiRange || v > gdiRange)) {
            return "line coordinate beyond 2^27";
        }
    }
    // Wine builds a wide line's band as a region with a band per row and
    // draws nothing at all when the line spans 2^27 rows.
    const std::int64_t rows = static_cast<std::int64_t>(c.y1) - c.y0;
    if (c.kind == Kind::line && c.penWidth > 1 && (rows >= gdiRange || rows <= -gdiRange)) {
        return "wide line 2^27 rows tall";
    }
    return nullptr;
}

standin::raster::Surface drawWithRaster(const PrimitiveCase& c) {
    standin::raster::Surface surface;
    standin::raster::resizeSurface(surface, c.width, c.height, primitive_cases::background);
    switch (c.kind) {
        case Kind::line:
            standin::raster::drawLine(surface, c.x0, c.y0, c.x1, c.y1, c.penWidth,
                                      standin::raster::pixelFromColorref(c.penColour));
            break;
        case Kind::rectangle:
            standin::raster::drawRectangle(surface, c.x0, c.y0, c.x1, c.y1, c.penWidth > 0, c.penWidth,
                                           standin::raster::pixelFromColorref(c.penColour), c.hasBrush,
                                           standin::raster::pixelFromColorref(c.brushColour));
            break;
        case Kind::fillRect:
            standin::raster::fillRect(surface, c.x0, c.y0, c.x1, c.y1,
                                      standin::raster::pixelFromColorref(c.brushColour));
            break;
    }
    return surface;
}

void printPicture(const char* title, const std::vector<std::uint32_t>& pixels, int width, int height) {
    std::printf("  %s:\n", title);
    for (int y = 0; y < height; ++y) {
        std::string row;
        bool any = false;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = pixels[static_cast<std::size_t>(y) * width + x];
            char mark = '?';
            if (pixel == primitive_cases::background) {
                mark = '.';
            } else if (pixel == 0x00FF0000) {
                mark = '#';
            } else if (pixel == 0x00000000) {
                mark = 'X';
            } else if (pixel == 0x00FFFFFF) {
                mark = 'o';
            }
            any = any || mark != '.';
            row += mark;
        }
        if (any) {
            std::printf("  %3d %s\n", y, row.c_str());
        }
    }
}

struct GroupResult {
    int cases = 0;
    int differingCases = 0;
    int notCompared = 0;
    long long differingPixels = 0;
    long long drawnPixels = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s gdi-pixels-file [name-substring-to-show]\n", argv[0]);
        return 2;
    }
    const std::string show = argc > 2 ? argv[2] : "";
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    std::map<std::string, GroupResult> groups;
    std::vector<std::string> groupOrder;
    int shownFailures = 0;
    for (const PrimitiveCase& c : primitive_cases::allCases()) {
        std::vector<std::uint32_t> expected(static_cast<std::size_t>(c.width) * c.height);
        in.read(reinterpret_cast<char*>(expected.data()), static_cast<std::streamsize>(expected.size() * 4));
        if (!in) {
            std::fprintf(stderr, "%s ends before case %s\n", argv[1], c.name.c_str());
            return 2;
        }
        const standin::raster::Surface actual = drawWithRaster(c);
        if (!groups.count(c.group)) {
            groupOrder.push_back(c.group);
        }
        GroupResult& result = groups[c.group];
        if (const char* reason = wineLimitation(c)) {
            ++result.notCompared;
            if (!show.empty() && c.name.find(show) != std::string::npos) {
                std::printf("%s: not compared (%s)\n", c.name.c_str(), reason);
            }
            continue;
        }
        ++result.cases;
        long long differing = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            differing += expected[i] != actual.pixels[i];
            result.drawnPixels += expected[i] != primitive_cases::background;
        }
        result.differingPixels += differing;
        result.differingCases += differing > 0;
        const bool wanted = !show.empty() && c.name.find(show) != std::string::npos;
        if (wanted || (differing > 0 && show.empty() && shownFailures < 3)) {
            shownFailures += !wanted;
            std::printf("%s: %lld pixels differ\n", c.name.c_str(), differing);
            for (std::size_t i = 0; i < expected.size() && differing > 0; ++i) {
                if (expected[i] != actual.pixels[i]) {
                    std::printf("  first at (%zu,%zu): GDI 0x%06X, raster 0x%06X\n", i % c.width, i / c.width,
                                static_cast<unsigned>(expected[i]), static_cast<unsigned>(actual.pixels[i]));
                    break;
                }
            }
            if (differing > 0 || wanted) {
                printPicture("GDI", expected, c.width, c.height);
                printPicture("raster", actual.pixels, c.width, c.height);
            }
        }
    }
    bool pass = true;
    std::printf("%-22s %6s %8s %8s %10s %10s\n", "group", "cases", "skipped", "differ", "px differ", "px drawn");
    for (const std::string& name : groupOrder) {
        const GroupResult& result = groups[name];
        pass = pass && result.differingPixels == 0;
        std::printf("%-22s %6d %8d %8d %10lld %10lld%s\n", name.c_str(), result.cases, result.notCompared,
                    result.differingCases, result.differingPixels, result.drawnPixels,
                    result.differingPixels == 0 ? "" : "  FAIL");
    }
    return pass ? 0 : 1;
}
