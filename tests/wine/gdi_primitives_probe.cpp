// A Windows program that draws every case of primitive_cases.h with GDI into a
// 32-bit top-down DIB section and appends the raw pixels, case after case, to
// the file named by its first argument. Run under Wine, its output is the
// reference the stand-in's rasteriser is compared with. It also prints the
// metrics of the font the chart asks for, for the record.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "primitive_cases.h"

namespace {

// Paints the background by writing straight into the DIB section's memory, then draws with GDI.
// The GdiFlush calls keep direct memory access and batched GDI drawing in order: the first runs
// before GDI draws over the direct writes, the second before the caller reads the pixels back.
bool drawCase(HDC dc, std::uint32_t* pixels, const primitive_cases::PrimitiveCase& c) {
    for (int i = 0; i < c.width * c.height; ++i) {
        pixels[i] = primitive_cases::background;
    }
    GdiFlush();
    switch (c.kind) {
        case primitive_cases::Kind::line: {
            HPEN pen = CreatePen(PS_SOLID, c.penWidth, c.penColour);
            HGDIOBJ oldPen = SelectObject(dc, pen);
            MoveToEx(dc, c.x0, c.y0, nullptr);
            LineTo(dc, c.x1, c.y1);
            SelectObject(dc, oldPen);
            DeleteObject(pen);
            break;
        }
        case primitive_cases::Kind::rectangle: {
            // A pen width of 0 selects NULL_PEN, and a case without a brush selects NULL_BRUSH.
            // Rectangle then draws only the fill or only the outline, as drawWithRaster does when
            // it passes penWidth > 0 and hasBrush.
            HPEN pen = c.penWidth > 0 ? CreatePen(PS_SOLID, c.penWidth, c.penColour) : nullptr;
            HBRUSH brush = c.hasBrush ? CreateSolidBrush(c.brushColour) : nullptr;
            HGDIOBJ oldPen = SelectObject(dc, pen ? static_cast<HGDIOBJ>(pen) : GetStockObject(NULL_PEN));
            HGDIOBJ oldBrush = SelectObject(dc, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
            Rectangle(dc, c.x0, c.y0, c.x1, c.y1);
            // The old pen and brush go back into the DC before the created ones are deleted,
            // because GDI objects should not be deleted while still selected.
            SelectObject(dc, oldPen);
            SelectObject(dc, oldBrush);
            if (pen) DeleteObject(pen);
            if (brush) DeleteObject(brush);
            break;
        }
        case primitive_cases::Kind::fillRect: {
            HBRUSH brush = CreateSolidBrush(c.brushColour);
            // FillRect fills the left and top edges but not the right and bottom ones. For
            // example, {2, 2, 5, 4} covers columns 2 to 4 and rows 2 to 3.
            RECT rect = {c.x0, c.y0, c.x1, c.y1};
            FillRect(dc, &rect, brush);
            DeleteObject(brush);
            break;
        }
    }
    GdiFlush();
    return true;
}

void printFontMetrics(HDC dc) {
    // Asks for the chart's label font: height 14, "Terminal", SHIFTJIS_CHARSET, fixed pitch. The
    // face Wine actually substitutes is what gets reported.
    HFONT font = CreateFontA(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FIXED_PITCH | FF_MODERN, "Terminal");
    HGDIOBJ oldFont = SelectObject(dc, font);
    TEXTMETRICA metrics;
    SIZE extent = {0, 0};
    char face[64] = {0};
    GetTextMetricsA(dc, &metrics);
    // With a fixed-pitch font, the width of ten digits divided by 10 gives the advance of one
    // character.
    GetTextExtentPoint32A(dc, "0123456789", 10, &extent);
    GetTextFaceA(dc, sizeof face, face);
    std::printf(
        "font \"%s\": height %ld ascent %ld descent %ld average width %ld maximum width %ld, "
        "\"0123456789\" is %ld x %ld\n",
        face, static_cast<long>(metrics.tmHeight), static_cast<long>(metrics.tmAscent),
        static_cast<long>(metrics.tmDescent), static_cast<long>(metrics.tmAveCharWidth),
        static_cast<long>(metrics.tmMaxCharWidth), static_cast<long>(extent.cx), static_cast<long>(extent.cy));
    SelectObject(dc, oldFont);
    DeleteObject(font);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s output-file\n", argv[0]);
        return 2;
    }
    FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    // The one memory DC holds each case's DIB in turn, and it is deleted after the last case.
    HDC dc = CreateCompatibleDC(nullptr);
    printFontMetrics(dc);
    const std::vector<primitive_cases::PrimitiveCase> cases = primitive_cases::allCases();
    for (const auto& c : cases) {
        BITMAPINFO info;
        std::memset(&info, 0, sizeof info);
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = c.width;
        // A negative height makes the DIB top-down, so pixel (x, y) sits at index y * width + x,
        // the order the comparer reads.
        info.bmiHeader.biHeight = -c.height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!bitmap || !bits) {
            std::fprintf(stderr, "CreateDIBSection failed for %s\n", c.name.c_str());
            return 1;
        }
        HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
        auto* pixels = static_cast<std::uint32_t*>(bits);
        drawCase(dc, pixels, c);
        // The top byte is cleared so each word has the form 0x00RRGGBB, like the raster's pixels.
        for (int i = 0; i < c.width * c.height; ++i) {
            pixels[i] &= 0x00FFFFFF;
        }
        // No size or name is written, so the reader must walk allCases() in the same order to find
        // each case's pixels.
        std::fwrite(pixels, sizeof(std::uint32_t), static_cast<std::size_t>(c.width) * c.height, out);
        SelectObject(dc, oldBitmap);
        DeleteObject(bitmap);
    }
    DeleteDC(dc);
    // A failed close returns 1, so a truncated file is not taken as the reference.
    if (std::fclose(out) != 0) {
        return 1;
    }
    std::printf("%zu cases\n", cases.size());
    return 0;
}
