// Test controls of the stand-in's USER32 and GDI32 halves: the log of calls,
// the GDI objects alive and selected, injected failures, message boxes, and
// the pictures of windows.
#pragma once

#include "win32_api.h"

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

// One USER32 or GDI32 call as the chart made it. `args` holds the integer
// arguments in order, handles as their numeric values and COLORREFs as is;
// `text` holds the text argument (TextOutA's text, up to its length;
// CreateFontA's face; CreateWindowExA's class and window name joined by '|';
// MessageBoxA's text and caption joined by '|'; the class name of
// RegisterClassExA and UnregisterClassA), empty for calls without one.
// Records passed in are spelled out in place of their pointer: a RECT as
// left, top, right, bottom (InvalidateRect with a null rect has only window
// and erase flag), a MSG as hwnd, message, wParam, lParam, a WNDCLASSEXA as
// its fields in order without the class name, EndPaint's PAINTSTRUCT as its
// hdc. Pointers the call only writes to (MSG*, RECT*, PAINTSTRUCT*, POINT*,
// text buffers) are left out; GetClassNameA and GetWindowTextA keep the
// buffer size. Calls the stand-in makes itself (DefWindowProcA erasing or
// validating, BeginPaint sending WM_ERASEBKGND) are not logged.
struct Call {
    std::string name;
    std::vector<std::int64_t> args;
    std::string text;
};

std::vector<Call> calls();
void clearCalls();

// GDI objects made by CreatePen, CreateSolidBrush and CreateFontA.
int liveGdiObjects();             // created and not yet deleted
int selectedGdiObjects();         // created objects currently selected into some DC
int deletionsWhileSelected();     // DeleteObject calls on an object still selected
int openPaints();                 // BeginPaint calls not yet matched by EndPaint

// The next `count` calls of `function` fail as Win32 reports failure (still
// logged). Honoured by RegisterClassExA (0), CreateWindowExA (null), SetTimer
// (0), GetClientRect (FALSE), GetMessageA (-1), BeginPaint (null), CreatePen,
// CreateSolidBrush, CreateFontA and SelectObject (null). A count of 0 or less
// cancels what is pending for `function`.
void failNext(const std::string& function, int count = 1);

struct MessageBoxShown {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};
std::vector<MessageBoxShown> messageBoxes();

// A window's client area as painted so far, 0x00RRGGBB per pixel, rows top down.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
Picture windowPicture(HWND window);
// Writes windowPicture(window) as a PNG file; false when it cannot be written.
bool saveWindowPng(HWND window, const std::string& path);

// Returns once thread `threadId` waits in GetMessageA with nothing that could
// ever arrive (no message queued, nothing to paint, no timer), so that a test
// can act on a message loop that is known to be idle.
void waitUntilThreadIdle(DWORD threadId);

// Windows are painted into a surface of at most `largestSide` pixels a side
// and `largestArea` pixels in all (8192 and 64 Mi at start); a larger client
// area keeps its size, and only the part the surface covers is painted.
void setSurfaceLimit(int largestSide, long long largestArea);

// Forgets every window, class, timer, queued message, GDI object, logged call,
// injected failure and message box, and resets the clocks.
void resetAll();

}  // namespace standin
