// GDI calls of grid rows, candles, EMA segments, header and footer, each
// element with its own pens, brushes and fonts, created and deleted around it.
#include "drawing.h"

#include "pixel.h"
#include "selected_object.h"

// Width 0 lets GDI choose a width to match the height; in GDI a positive height is the cell height
// and a negative one the character height.
HFONT createChartFont(int labelFontHeight) noexcept {
    return CreateFontA(labelFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FIXED_PITCH | FF_MODERN, "Terminal");
}

void drawGridRow(HDC dc, const ChartLayout& layout, int y, const std::string& label, int labelFontHeight) noexcept {
    {
        // The braces end the pen's guard before the label font's guard begins, so only one object
        // of this row is selected at a time.
        SelectedObject pen(dc, CreatePen(PS_SOLID, 1, gridLineColour));
        MoveToEx(dc, layout.plotLeft, y, nullptr);
        LineTo(dc, layout.plotRight, y);
    }
    SelectedObject font(dc, createChartFont(labelFontHeight));
    SetTextColor(dc, chartTextColour);
    // The subtraction is done in long long and then clamped: with y at 100 and a font height of
    // 13, the label top is 100 - 6 = 94.
    const int labelTop = clampToInt(static_cast<long long>(y) - labelFontHeight / 2);
    // The label starts at frameRight, the edge of the right margin, past the grid line's end at
    // plotRight.
    TextOutA(dc, layout.frameRight, labelTop, label.c_str(), lstrlenA(label.c_str()));
}

void drawCandle(HDC dc, const CandleShape& shape) noexcept {
    {
        SelectedObject wick(dc, CreatePen(PS_SOLID, 1, wickColour));
        MoveToEx(dc, shape.x, shape.yHigh, nullptr);
        LineTo(dc, shape.x, shape.yLow);
    }
    // Pen and brush go back in the order they came, before either is deleted,
    // which two nested scope guards would not give.
    const HPEN outline = CreatePen(PS_SOLID, 1, bodyOutlineColour);
    const HGDIOBJ previousPen = SelectObject(dc, outline);
    const HBRUSH fill = CreateSolidBrush(shape.whiteBody ? risingBodyColour : fallingBodyColour);
    const HGDIOBJ previousBrush = SelectObject(dc, fill);
    Rectangle(dc, shape.bodyRight, shape.yOpen, shape.bodyLeft, shape.yClose);
    SelectObject(dc, previousPen);
    SelectObject(dc, previousBrush);
    DeleteObject(outline);
    DeleteObject(fill);
    // When open and close share one pixel row, a line in wick colour is drawn along that row from
    // the right edge to the left.
    if (shape.flatBody) {
        SelectedObject line(dc, CreatePen(PS_SOLID, 1, wickColour));
        MoveToEx(dc, shape.bodyRight, shape.yClose, nullptr);
        LineTo(dc, shape.bodyLeft, shape.yOpen);
    }
}

void drawEmaSegment(HDC dc, const EmaSegment& segment, int penWidth) noexcept {
    SelectedObject pen(dc, CreatePen(PS_SOLID, penWidth, emaColour));
    MoveToEx(dc, segment.x1, segment.y1, nullptr);
    LineTo(dc, segment.x2, segment.y2);
}

void drawHeaderAndFooter(HDC dc, const std::string& header, const std::string& footer, const ChartLayout& layout,
                         int labelFontHeight) noexcept {
    SelectedObject font(dc, createChartFont(labelFontHeight));
    SetTextColor(dc, chartTextColour);
    TextOutA(dc, 0, 0, header.c_str(), lstrlenA(header.c_str()));
    // Both sums run in long long and are clamped. With plotBottom 500 and a font height of 12, the
    // footer's top is 488, so its text rests on the plot's bottom edge.
    const int footerLeft = clampToInt(static_cast<long long>(layout.plotLeft) + 10);
    const int footerTop = clampToInt(static_cast<long long>(layout.plotBottom) - labelFontHeight);
    TextOutA(dc, footerLeft, footerTop, footer.c_str(), lstrlenA(footer.c_str()));
}
