// Plot rectangle and label edge from the client rectangle, margins and insets.
#include "layout.h"

#include "pixel.h"

ChartLayout layoutForClient(const ChartLayout& margins, const RECT& client) noexcept {
    ChartLayout layout = margins;
    // Edges are widened to long long so that each sum of edge, margin and inset is exact before
    // clamping. A right edge of 800 with marginRight 60 and padRight 5 gives frameRight 740 and
    // plotRight 735.
    const long long left = client.left;
    const long long top = client.top;
    const long long right = client.right;
    const long long bottom = client.bottom;
    layout.frameRight = clampToInt(right - margins.marginRight);
    layout.plotLeft = clampToInt(left + margins.marginLeft + margins.padLeft);
    layout.plotTop = clampToInt(top + margins.marginTop + margins.padTop);
    layout.plotRight = clampToInt(right - margins.marginRight - margins.padRight);
    layout.plotBottom = clampToInt(bottom - margins.marginBottom - margins.padBottom);
    return layout;
}
