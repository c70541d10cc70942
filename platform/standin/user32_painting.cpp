// The stand-in's USER32 painting: invalid regions kept as their bounding
// rectangle, and the paint that validates them and hands out a device
// context drawing into the window's surface.
#include "recorder.h"
#include "surface.h"
#include "user32_internal.h"

#include <algorithm>

namespace {

using namespace standin::user32;

// Zero or negative width or height counts as empty: {5, 5, 5, 10} is empty.
bool isEmpty(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

}  // namespace

namespace standin::user32 {

void invalidateLocked(Window& window, const RECT& area, bool erase) {
    const RECT client = clientRectOf(window);
    // The caller holds userMutex. With client {0, 0, 632, 453}, area {600, 400, 700, 500} clips to
    // {600, 400, 632, 453}. An area wholly outside the client area changes nothing.
    const RECT clipped{std::max(area.left, client.left), std::max(area.top, client.top),
                       std::min(area.right, client.right), std::min(area.bottom, client.bottom)};
    if (isEmpty(clipped)) return;
    if (window.invalid) {
        RECT& bounds = window.invalidRect;
        // Regions merge as a bounding box: {0, 0, 10, 10} and {20, 20, 30, 30} become {0, 0, 30,
        // 30}, so the gap between them is painted too.
        bounds = RECT{std::min(bounds.left, clipped.left), std::min(bounds.top, clipped.top),
                      std::max(bounds.right, clipped.right), std::max(bounds.bottom, clipped.bottom)};
    } else {
        window.invalidRect = clipped;
        window.invalid = true;
    }
    // An erase request persists until the next BeginPaint, even if later invalidations do not ask
    // for one.
    window.eraseRequested = window.eraseRequested || erase;
    // Wakes the owning thread's GetMessageA so it can return WM_PAINT.
    queueChanged.notify_all();
}

// BeginPaint without a log entry.
HDC beginPaint(HWND window, PAINTSTRUCT* paint) {
    if (paint == nullptr) return nullptr;
    std::unique_lock<std::mutex> lock(userMutex);
    Window* target = findWindow(window);
    if (target == nullptr) return nullptr;
    // The update region is validated first: what the erase or the paint
    // invalidates again makes a new WM_PAINT.
    const RECT paintRect = target->invalid ? target->invalidRect : RECT{0, 0, 0, 0};
    const bool erase = target->invalid && target->eraseRequested;
    target->invalid = false;
    target->eraseRequested = false;
    target->invalidRect = RECT{0, 0, 0, 0};
    const RECT client = clientRectOf(*target);
    // The device context is sized to the client area's width and height.
    const HDC dc = standin::detail::acquireWindowDc(window, client.right, client.bottom);
    // The context is tracked as open until endPaint, and openPaints counts it.
    openPaintDcs.insert(numberOf(dc));
    // Unlocked before the erase because sendMessage takes userMutex itself.
    lock.unlock();
    const bool erased = erase && sendMessage(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0;
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    // A nonzero WM_ERASEBKGND answer means the procedure erased the background. Otherwise fErase
    // stays TRUE so the painter erases it.
    paint->fErase = erase && !erased ? TRUE : FALSE;
    paint->rcPaint = paintRect;
    return dc;
}

BOOL endPaint(const PAINTSTRUCT* paint) {
    // A null PAINTSTRUCT has no context to release and still reports success.
    if (paint == nullptr) return TRUE;
    {
        std::lock_guard<std::mutex> lock(userMutex);
        openPaintDcs.erase(numberOf(paint->hdc));
    }
    standin::detail::releaseWindowDc(paint->hdc);
    return TRUE;
}

}  // namespace standin::user32

namespace standin {

int openPaints() {
    std::lock_guard<std::mutex> lock(userMutex);
    // The number of contexts from beginPaint not yet passed to endPaint.
    return static_cast<int>(openPaintDcs.size());
}

}  // namespace standin

BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    if (rect != nullptr) {
        logCall("InvalidateRect", {handleNumber(window), rect->left, rect->top, rect->right, rect->bottom, erase});
    } else {
        logCall("InvalidateRect", {handleNumber(window), erase});
    }
    // Invalidating every window at once (a null window) is not modelled.
    std::lock_guard<std::mutex> lock(userMutex);
    Window* target = findWindow(window);
    if (target == nullptr) return FALSE;
    // A null rect invalidates the whole client area. A given rect is clipped to it like any other.
    invalidateLocked(*target, rect != nullptr ? *rect : clientRectOf(*target), erase != FALSE);
    return TRUE;
}

BOOL WINAPI UpdateWindow(HWND window) {
    logCall("UpdateWindow", {handleNumber(window)});
    {
        std::lock_guard<std::mutex> lock(userMutex);
        const Window* target = findWindow(window);
        if (target == nullptr) return FALSE;
        // A hidden or already valid window gets no WM_PAINT but still reports success.
        if (!target->visible || !target->invalid) return TRUE;
    }
    // Sent synchronously after the lock is dropped, since sendMessage locks.
    sendMessage(window, WM_PAINT, 0, 0);
    return TRUE;
}

HDC WINAPI BeginPaint(HWND window, PAINTSTRUCT* paint) {
    logCall("BeginPaint", {handleNumber(window)});
    if (takeInjectedFailure("BeginPaint")) return nullptr;
    return beginPaint(window, paint);
}

BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint) {
    // The log records the painted context's handle number, or 0 without a PAINTSTRUCT.
    logCall("EndPaint", {handleNumber(window), paint != nullptr ? handleNumber(paint->hdc) : 0});
    return endPaint(paint);
}
