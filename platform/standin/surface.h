// How the stand-in's USER32 and GDI32 halves meet: every window has a pixel
// surface the size of its client area, owned by the GDI half, and painting
// hands out a device context that draws into it.
#pragma once

#include "win32_api.h"

namespace standin::detail {

// A device context that draws into `window`'s surface, which is (re)sized to
// the given client size first, keeping what it can of the old pixels.
HDC acquireWindowDc(HWND window, int clientWidth, int clientHeight);
// Ends the use of a DC from acquireWindowDc. Objects still selected into it
// stay recorded as such, so tests can see a pass that left one selected.
void releaseWindowDc(HDC dc);
// Forgets the window's surface (the window was destroyed).
void dropWindowSurface(HWND window);

}  // namespace standin::detail
