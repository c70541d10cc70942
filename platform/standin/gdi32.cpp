// GDI32 half of the stand-in: pens, brushes and fonts with their selection
// into device contexts, the window surfaces that device contexts draw into,
// and the drawing calls, which go through raster.h. FillRect lives here too:
// it is USER32 in Windows but only draws.
#include "internal.h"
#include "raster.h"
#include "recorder.h"
#include "surface.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>

// Largest window surface painted; see standin::setSurfaceLimit.
std::atomic<int> surfaceLimitSide{8192};
// With the side limit above, this bounds the surface acquireWindowDc builds: the width is capped
// by the side, and the height by the side and by this area divided by the width. At the defaults
// 8192 * 8192 equals 64 * 1024 * 1024, so a full-side square is the largest surface.
std::atomic<long long> surfaceLimitArea{64LL * 1024 * 1024};

namespace {

using standin::detail::handleFromNumber;
using standin::detail::handleNumber;
using standin::detail::logCall;
using standin::detail::takeInjectedFailure;

// Picks which of a device context's three slots SelectObject replaces.
enum class ObjectKind { Pen, Brush, Font };

// One record shape serves all three kinds: penStyle and penWidth matter only for pens, colour for
// pens and brushes, and fontHeight only for fonts.
struct GdiObject {
    ObjectKind kind = ObjectKind::Pen;
    // Stock objects are left out of liveGdiObjects and selectedGdiObjects. DeleteObject reports
    // success on them without erasing them.
    bool stock = false;
    int penStyle = PS_SOLID;
    int penWidth = 1;
    COLORREF colour = 0;
    int fontHeight = 0;
    // How many device-context slots hold this object, released DCs included.
    int selections = 0;
};

// Per-HDC state. The slots hold handle numbers that key into `objects`, not pointers. A selected
// object cannot be deleted, so a slot always names an existing object.
struct DeviceContext {
    HWND window = nullptr;
    // Set by releaseWindowDc or dropWindowSurface. Every drawing call then fails on this DC, but
    // its slots still count as selections.
    bool released = false;
    std::uintptr_t pen = 0;
    std::uintptr_t brush = 0;
    std::uintptr_t font = 0;
    COLORREF textColour = RGB(0, 0, 0);
    COLORREF backgroundColour = RGB(255, 255, 255);
    // The current position that MoveToEx sets and LineTo draws from and then advances.
    POINT position{0, 0};
};

// The default objects every DC starts with, shared like Windows' stock objects.
constexpr std::uintptr_t stockPen = 0x100;
// Stock handles sit above the 1..31 system colour brush range and below firstHandleValue, so they
// never collide with either.
constexpr std::uintptr_t stockBrush = 0x101;
constexpr std::uintptr_t stockFont = 0x102;
// TextOutA's cell height with the default font or a font asked for at height 0.
constexpr int defaultFontHeight = 14;
// PS_NULL: a pen that draws nothing.
constexpr int nullPenStyle = 5;
// What a window's surface shows where nothing has been painted yet.
constexpr std::uint32_t unpaintedPixel = 0x000000;
// Win32's CLR_INVALID, returned by SetTextColor for a DC that is unknown or released.
constexpr COLORREF invalidColour = 0xFFFFFFFF;

// Guards objects, deviceContexts, surfaces and the deletion counter. Per internal.h it may be
// taken while the USER32 lock is held, never the reverse.
std::mutex gdiMutex;
std::map<std::uintptr_t, GdiObject> objects;
std::map<std::uintptr_t, DeviceContext> deviceContexts;
std::map<HWND, standin::raster::Surface> surfaces;
// Counts DeleteObject calls refused because some DC slot still held the object.
int deletionsWhileSelectedCount = 0;

// Runs at static initialisation and again from resetGdi32, which clears the map, stock entries
// included.
void addStockObjects() {
    GdiObject pen;
    pen.kind = ObjectKind::Pen;
    pen.stock = true;
    pen.colour = RGB(0, 0, 0);
    objects[stockPen] = pen;
    GdiObject brush;
    brush.kind = ObjectKind::Brush;
    brush.stock = true;
    brush.colour = RGB(255, 255, 255);
    objects[stockBrush] = brush;
    GdiObject font;
    font.kind = ObjectKind::Font;
    font.stock = true;
    font.fontHeight = defaultFontHeight;
    objects[stockFont] = font;
}

// This static object is defined after `objects`, so the map is already constructed when the stock
// entries are added before any call arrives.
struct StockObjectsAtStart {
    StockObjectsAtStart() { addStockObjects(); }
} stockObjectsAtStart;

std::uintptr_t numberOf(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }

// The pointer stays valid while other entries are inserted, because std::map does not move
// elements. Only erasing this entry invalidates it.
GdiObject* findObject(std::uintptr_t handle) {
    const auto found = objects.find(handle);
    return found == objects.end() ? nullptr : &found->second;
}

// A DC that may still be drawn with: acquired and not yet released.
DeviceContext* findLiveDc(HDC dc) {
    const auto found = deviceContexts.find(numberOf(dc));
    if (found == deviceContexts.end() || found->second.released) return nullptr;
    return &found->second;
}

// Null when the window has no surface. Drawing calls then succeed but paint nothing.
standin::raster::Surface* surfaceOf(const DeviceContext& dc) {
    const auto found = surfaces.find(dc.window);
    return found == surfaces.end() ? nullptr : &found->second;
}

// Returns a reference so SelectObject can swap the handle in place. Font falls out of the switch
// to the font slot.
std::uintptr_t& slotFor(DeviceContext& dc, ObjectKind kind) {
    switch (kind) {
    case ObjectKind::Pen:
        return dc.pen;
    case ObjectKind::Brush:
        return dc.brush;
    case ObjectKind::Font:
        break;
    }
    return dc.font;
}

// Used by releaseWindowDc to decide whether a released DC can be forgotten.
bool holdsOnlyStockObjects(const DeviceContext& dc) {
    return dc.pen == stockPen && dc.brush == stockBrush && dc.font == stockFont;
}

// Colours of the system colour brushes (COLOR_x + 1) the stand-in knows;
// false for the others.
bool systemColour(std::uintptr_t brush, COLORREF& colour) {
    // System colour brush handles are COLOR_x + 1. For example, handle 16 becomes 15
    // (COLOR_BTNFACE) and yields RGB(240, 240, 240); handle 6 becomes COLOR_WINDOW, white.
    switch (brush - 1) {
    case COLOR_WINDOW:
        colour = RGB(255, 255, 255);
        return true;
    case 8:  // COLOR_WINDOWTEXT
        colour = RGB(0, 0, 0);
        return true;
    case 15:  // COLOR_BTNFACE
        colour = RGB(240, 240, 240);
        return true;
    default:
        return false;
    }
}

bool brushColour(std::uintptr_t brush, COLORREF& colour) {
    // Handles 1 to 31 are only looked up as system colours, so an unknown one fails. Handle 0
    // falls through to findObject, which finds nothing.
    if (brush != 0 && brush <= 31) return systemColour(brush, colour);
    const GdiObject* object = findObject(brush);
    if (object == nullptr || object->kind != ObjectKind::Brush) return false;
    colour = object->colour;
    return true;
}

// The caller must hold gdiMutex. Returns 0 for a dead DC, or for a brush that is neither a known
// system colour nor a created brush (a pen handle fails the kind check). Otherwise it returns 1,
// even when there is no surface to paint. The brush need not be selected.
int fillRectLocked(HDC dc, const RECT& rect, HBRUSH brush) {
    DeviceContext* context = findLiveDc(dc);
    COLORREF colour = 0;
    if (context == nullptr || !brushColour(numberOf(brush), colour)) return 0;
    if (standin::raster::Surface* surface = surfaceOf(*context)) {
        standin::raster::fillRect(*surface, rect.left, rect.top, rect.right, rect.bottom,
                                  standin::raster::pixelFromColorref(colour));
    }
    return 1;
}

// Numbers come from newHandleValue and are never reused, so a deleted handle never aliases a later
// object.
template <typename Handle>
Handle createObject(const GdiObject& object) {
    std::lock_guard<std::mutex> lock(gdiMutex);
    const std::uintptr_t handle = standin::detail::newHandleValue();
    objects[handle] = object;
    return handleFromNumber<Handle>(handle);
}

}  // namespace

namespace standin {

// Negative limits clamp to 0. A side of 0 makes every surface empty, though client sizes are
// unaffected.
void setSurfaceLimit(int largestSide, long long largestArea) {
    surfaceLimitSide = std::max(largestSide, 0);
    surfaceLimitArea = std::max(largestArea, 0LL);
}

}  // namespace standin

namespace standin::detail {

HDC acquireWindowDc(HWND window, int clientWidth, int clientHeight) {
    // Like a window larger than the screen, a client area beyond the largest
    // surface keeps its size but is only painted where the surface reaches.
    const int largestSide = surfaceLimitSide.load();
    const long long largestArea = surfaceLimitArea.load();
    // Negative client sizes become 0. For example, with limits of 8192 and 1,000,000, a 2000 by
    // 3000 client gets a 2000 by 500 surface. A zero width skips the division and caps the height
    // only by the side.
    const int width = std::clamp(clientWidth, 0, largestSide);
    const int height = std::clamp(clientHeight, 0, static_cast<int>(std::min<long long>(
                                                       largestSide, width == 0 ? largestSide : largestArea / width)));
    std::lock_guard<std::mutex> lock(gdiMutex);
    // The first acquire for a window creates an empty surface. resizeSurface keeps the overlapping
    // old pixels and fills any new area with unpaintedPixel.
    raster::resizeSurface(surfaces[window], width, height, unpaintedPixel);
    const std::uintptr_t handle = newHandleValue();
    // Each acquire makes a fresh DC holding the stock objects, with a handle that no earlier DC
    // has used.
    DeviceContext dc;
    dc.window = window;
    dc.pen = stockPen;
    dc.brush = stockBrush;
    dc.font = stockFont;
    deviceContexts[handle] = dc;
    return handleFromNumber<HDC>(handle);
}

void releaseWindowDc(HDC dc) {
    std::lock_guard<std::mutex> lock(gdiMutex);
    const auto found = deviceContexts.find(numberOf(dc));
    // An unknown or already forgotten handle is ignored.
    if (found == deviceContexts.end()) return;
    // A DC left holding only stock objects has nothing more to tell; one
    // holding a created object is kept so the selection stays counted.
    if (holdsOnlyStockObjects(found->second)) {
        deviceContexts.erase(found);
        return;
    }
    // The DC stays in the map, so its selections stay counted until resetGdi32 clears the map.
    // SelectObject refuses released DCs, so nothing else lowers those counts.
    found->second.released = true;
}

// DCs of the window are marked released rather than erased, even ones holding only stock objects,
// so later drawing with them fails.
void dropWindowSurface(HWND window) {
    std::lock_guard<std::mutex> lock(gdiMutex);
    surfaces.erase(window);
    for (auto& entry : deviceContexts) {
        if (entry.second.window == window) entry.second.released = true;
    }
}

// Takes gdiMutex itself; std::mutex is not recursive, so the caller must not already hold it.
int fillRectUnlogged(HDC dc, const RECT& rect, HBRUSH brush) {
    std::lock_guard<std::mutex> lock(gdiMutex);
    return fillRectLocked(dc, rect, brush);
}

// Handle numbers keep counting across this reset; only the maps and the counter start over.
void resetGdi32() {
    std::lock_guard<std::mutex> lock(gdiMutex);
    objects.clear();
    addStockObjects();
    deviceContexts.clear();
    surfaces.clear();
    deletionsWhileSelectedCount = 0;
}

}  // namespace standin::detail

namespace standin {

// Created objects not yet deleted, for leak checks.
int liveGdiObjects() {
    std::lock_guard<std::mutex> lock(gdiMutex);
    int count = 0;
    for (const auto& entry : objects) count += entry.second.stock ? 0 : 1;
    return count;
}

int selectedGdiObjects() {
    std::lock_guard<std::mutex> lock(gdiMutex);
    int count = 0;
    // Counts selections held by released DCs as well.
    for (const auto& entry : objects) count += !entry.second.stock && entry.second.selections > 0 ? 1 : 0;
    return count;
}

int deletionsWhileSelected() {
    std::lock_guard<std::mutex> lock(gdiMutex);
    return deletionsWhileSelectedCount;
}

// Copies the pixels under the lock. A window with no surface yields an empty picture.
Picture windowPicture(HWND window) {
    std::lock_guard<std::mutex> lock(gdiMutex);
    Picture picture;
    const auto found = surfaces.find(window);
    if (found == surfaces.end()) return picture;
    picture.width = found->second.width;
    picture.height = found->second.height;
    picture.pixels = found->second.pixels;
    return picture;
}

bool saveWindowPng(HWND window, const std::string& path) {
    raster::Surface copy;
    {
        std::lock_guard<std::mutex> lock(gdiMutex);
        const auto found = surfaces.find(window);
        if (found == surfaces.end()) return false;
        // Only the copy is made under the lock, so the slow file write does not hold up drawing
        // calls.
        copy = found->second;
    }
    return raster::writePng(copy, path);
}

}  // namespace standin

HPEN WINAPI CreatePen(int style, int width, COLORREF colour) {
    // Every creation call is logged before the injected failure is checked, so a failed call still
    // shows in the log.
    logCall("CreatePen", {style, width, colour});
    if (takeInjectedFailure("CreatePen")) return nullptr;
    GdiObject pen;
    pen.kind = ObjectKind::Pen;
    pen.penStyle = style;
    // Width is stored as given. LineTo draws widths below 1 as 1.
    pen.penWidth = width;
    pen.colour = colour;
    return createObject<HPEN>(pen);
}

HBRUSH WINAPI CreateSolidBrush(COLORREF colour) {
    logCall("CreateSolidBrush", {colour});
    if (takeInjectedFailure("CreateSolidBrush")) return nullptr;
    GdiObject brush;
    brush.kind = ObjectKind::Brush;
    brush.colour = colour;
    return createObject<HBRUSH>(brush);
}

HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outputPrecision, DWORD clipPrecision,
                         DWORD quality, DWORD pitchAndFamily, LPCSTR face) {
    // Only the height is kept. The other arguments are only logged, and a null face is logged as
    // empty text.
    logCall("CreateFontA",
            {height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet, outputPrecision,
             clipPrecision, quality, pitchAndFamily},
            face == nullptr ? std::string() : std::string(face));
    if (takeInjectedFailure("CreateFontA")) return nullptr;
    GdiObject font;
    font.kind = ObjectKind::Font;
    // A negative height asks for the character height, 0 for the default.
    font.fontHeight = height == 0 ? defaultFontHeight : std::abs(height);
    return createObject<HFONT>(font);
}

HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
    logCall("SelectObject", {handleNumber(dc), handleNumber(object)});
    if (takeInjectedFailure("SelectObject")) return nullptr;
    std::lock_guard<std::mutex> lock(gdiMutex);
    DeviceContext* context = findLiveDc(dc);
    GdiObject* selected = findObject(numberOf(object));
    // Returns null for an injected failure, a dead DC or an unknown object.
    if (context == nullptr || selected == nullptr) return nullptr;
    std::uintptr_t& slot = slotFor(*context, selected->kind);
    const std::uintptr_t previous = slot;
    // The old object's count drops before the new one's rises, so selecting the object already in
    // the slot leaves its count unchanged.
    if (GdiObject* previousObject = findObject(previous)) --previousObject->selections;
    slot = numberOf(object);
    ++selected->selections;
    return handleFromNumber<HGDIOBJ>(previous);
}

// No injected failure is checked here. An unknown handle gives FALSE.
BOOL WINAPI DeleteObject(HGDIOBJ object) {
    logCall("DeleteObject", {handleNumber(object)});
    std::lock_guard<std::mutex> lock(gdiMutex);
    const auto found = objects.find(numberOf(object));
    if (found == objects.end()) return FALSE;
    if (found->second.stock) return TRUE;
    if (found->second.selections > 0) {
        // Windows refuses to delete an object a DC still holds; it stays alive.
        ++deletionsWhileSelectedCount;
        return FALSE;
    }
    objects.erase(found);
    return TRUE;
}

COLORREF WINAPI SetTextColor(HDC dc, COLORREF colour) {
    logCall("SetTextColor", {handleNumber(dc), colour});
    std::lock_guard<std::mutex> lock(gdiMutex);
    DeviceContext* context = findLiveDc(dc);
    // Returns the previous colour, or invalidColour when the DC is dead.
    if (context == nullptr) return invalidColour;
    const COLORREF previous = context->textColour;
    context->textColour = colour;
    return previous;
}

BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
    logCall("MoveToEx", {handleNumber(dc), x, y});
    std::lock_guard<std::mutex> lock(gdiMutex);
    DeviceContext* context = findLiveDc(dc);
    if (context == nullptr) return FALSE;
    // The previous position is reported only when asked for.
    if (previous != nullptr) *previous = context->position;
    context->position = POINT{x, y};
    return TRUE;
}

BOOL WINAPI LineTo(HDC dc, int x, int y) {
    logCall("LineTo", {handleNumber(dc), x, y});
    std::lock_guard<std::mutex> lock(gdiMutex);
    DeviceContext* context = findLiveDc(dc);
    if (context == nullptr) return FALSE;
    const GdiObject* pen = findObject(context->pen);
    standin::raster::Surface* surface = surfaceOf(*context);
    // Only PS_NULL is singled out; every other pen style draws as a solid line.
    if (pen != nullptr && pen->penStyle != nullPenStyle && surface != nullptr) {
        standin::raster::drawLine(*surface, context->position.x, context->position.y, x, y,
                                  pen->penWidth < 1 ? 1 : pen->penWidth,
                                  standin::raster::pixelFromColorref(pen->colour));
    }
    // The position moves even when nothing was drawn, so the next LineTo continues from here.
    context->position = POINT{x, y};
    return TRUE;
}

BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom) {
    logCall("Rectangle", {handleNumber(dc), left, top, right, bottom});
    std::lock_guard<std::mutex> lock(gdiMutex);
    DeviceContext* context = findLiveDc(dc);
    if (context == nullptr) return FALSE;
    const GdiObject* pen = findObject(context->pen);
    const GdiObject* brush = findObject(context->brush);
    standin::raster::Surface* surface = surfaceOf(*context);
    // Without a surface the call still succeeds; the current position is never touched by
    // Rectangle.
    if (surface == nullptr) return TRUE;
    const bool hasPen = pen != nullptr && pen->penStyle != nullPenStyle;
    // A pen width of 0 or 1 draws the one-pixel outline.
    standin::raster::drawRectangle(*surface, left, top, right, bottom, hasPen,
                                   hasPen && pen->penWidth > 1 ? pen->penWidth : 1,
                                   standin::raster::pixelFromColorref(hasPen ? pen->colour : 0), brush != nullptr,
                                   standin::raster::pixelFromColorref(brush != nullptr ? brush->colour : 0));
    return TRUE;
}

BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
    // The text is counted in bytes and needs no terminating NUL; it is logged before being
    // checked.
    const std::string shown = text == nullptr || length <= 0 ? std::string() : std::string(text, length);
    logCall("TextOutA", {handleNumber(dc), x, y, length}, shown);
    // A length of 0 succeeds with nothing drawn, while a negative length fails after being logged.
    if (text == nullptr || length < 0) return FALSE;
    std::lock_guard<std::mutex> lock(gdiMutex);
    DeviceContext* context = findLiveDc(dc);
    if (context == nullptr) return FALSE;
    const GdiObject* font = findObject(context->font);
    standin::raster::Surface* surface = surfaceOf(*context);
    if (surface != nullptr && !shown.empty()) {
        // drawText paints the background behind every cell, then the glyphs in the text colour.
        standin::raster::drawText(*surface, x, y, shown, font != nullptr ? font->fontHeight : defaultFontHeight,
                                  standin::raster::pixelFromColorref(context->textColour),
                                  standin::raster::pixelFromColorref(context->backgroundColour));
    }
    return TRUE;
}

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    // A null rectangle is logged with only the DC and brush, then fails with 0.
    if (rect == nullptr) {
        logCall("FillRect", {handleNumber(dc), handleNumber(brush)});
        return 0;
    }
    logCall("FillRect", {handleNumber(dc), rect->left, rect->top, rect->right, rect->bottom, handleNumber(brush)});
    std::lock_guard<std::mutex> lock(gdiMutex);
    return fillRectLocked(dc, *rect, brush);
}
