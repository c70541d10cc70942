// The stand-in's USER32 windows: creation and destruction, position and size
// with Wine's frame metrics, styles, texts and owners, the default window
// procedure, and message boxes that answer at once. Also the state that all
// of USER32 shares, and its reset.
#include "recorder.h"
#include "surface.h"
#include "user32_internal.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace standin::user32 {

// The shared state below is reached under userMutex in these files. queueChanged is the one
// condition variable for every wait (sent results, posts, timers, idle marks), so each waiter
// re-checks its own condition after notify_all.
std::mutex userMutex;
std::condition_variable queueChanged;
std::map<std::string, WindowClass> classes;
// Keyed by numeric handle value. Map order decides which window retrieve serves first.
std::map<std::uintptr_t, Window> windows;
std::map<DWORD, ThreadQueue> queues;
// Threads blocked in GetMessageA with nothing to retrieve and no timer to wait for.
std::multiset<DWORD> idleThreads;
// Contexts handed out by beginPaint and not yet ended.
std::set<std::uintptr_t> openPaintDcs;

}  // namespace standin::user32

namespace {

using namespace standin::user32;

// Style bits the system adds or reads that the chart never names.
constexpr DWORD borderStyle = 0x00800000;
constexpr DWORD dialogFrameStyle = 0x00400000;
constexpr DWORD childStyle = 0x40000000;
constexpr DWORD clipSiblingsStyle = 0x04000000;
constexpr DWORD windowEdgeExStyle = 0x00000100;

// Frame metrics of Wine's default theme, which the chart meets when it runs
// under Wine: a 4-pixel sizing border on each side and a 19-pixel caption, so
// a 640 by 480 window with WS_CAPTION | WS_THICKFRAME has a 632 by 453 client
// area. The dialog frame (3) and thin border (1) of other styles follow the
// same metrics.
constexpr int sizingBorder = 4;
constexpr int dialogFrame = 3;
constexpr int thinBorder = 1;
constexpr int captionHeight = 19;

}  // namespace

namespace standin::user32 {

Window* findWindow(HWND window) {
    const auto found = windows.find(numberOf(window));
    return found == windows.end() ? nullptr : &found->second;
}

RECT clientRectOf(const Window& window) {
    int border = 0;
    // Only one border kind applies: a thick frame takes precedence over a dialog frame, which
    // takes precedence over a thin border.
    if (window.style & WS_THICKFRAME) {
        border = sizingBorder;
    } else if (window.style & dialogFrameStyle) {
        border = dialogFrame;
    } else if (window.style & borderStyle) {
        border = thinBorder;
    }
    // The caption counts only when every WS_CAPTION bit is set. A 300 by 200 window with a dialog
    // frame and no caption gets a 294 by 194 client area.
    const int caption = (window.style & WS_CAPTION) == WS_CAPTION ? captionHeight : 0;
    const LONG width = window.rect.right - window.rect.left - 2 * border;
    const LONG height = window.rect.bottom - window.rect.top - 2 * border - caption;
    // A window smaller than its frame clamps to 0. The client origin is always 0, 0.
    return RECT{0, 0, std::max<LONG>(width, 0), std::max<LONG>(height, 0)};
}

int copyText(const std::string& text, LPSTR buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    // Truncates to size - 1 and always terminates. "hello" into size 4 gives "hel" and returns 3;
    // a null buffer or size 0 or less writes nothing.
    const int length = std::min(static_cast<int>(text.size()), size - 1);
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(length));
    buffer[length] = '\0';
    return length;
}

namespace {

void forgetWindowLocked(HWND window) {
    // The caller holds userMutex. The window's timers go with its record. Posted messages for it
    // are dropped from every thread's queue, so none is retrieved for a dead handle.
    windows.erase(numberOf(window));
    for (auto& entry : queues) {
        std::deque<PostedMessage>& posted = entry.second.posted;
        posted.erase(std::remove_if(posted.begin(), posted.end(),
                                    [window](const PostedMessage& message) { return message.window == window; }),
                     posted.end());
    }
    standin::detail::dropWindowSurface(window);
    queueChanged.notify_all();
}

}  // namespace

// DestroyWindow without a log entry. Only the owning thread may destroy a
// window; WM_DESTROY reaches the procedure while the window still exists.
BOOL destroyWindow(HWND window) {
    std::unique_lock<std::mutex> lock(userMutex);
    Window* target = findWindow(window);
    // The destroying flag turns a nested DestroyWindow, such as one made during WM_DESTROY, into
    // FALSE rather than a second destruction.
    if (target == nullptr || target->destroying || target->ownerThread != GetCurrentThreadId()) return FALSE;
    target->destroying = true;
    // Hidden first so no WM_PAINT is retrieved for the window while WM_DESTROY runs.
    target->visible = false;
    callProcedure(lock, window, WM_DESTROY, 0, 0);
    // callProcedure re-locks before returning, so the record is dropped under the lock.
    forgetWindowLocked(window);
    return TRUE;
}

}  // namespace standin::user32

namespace standin::detail {

void resetUser32() {
    std::lock_guard<std::mutex> lock(userMutex);
    // A sender still waiting gets 0, as when the target window goes away.
    for (auto& entry : queues) {
        // Waiting senders hold their own shared_ptr to each record, so marking them done here
        // still reaches them after the queues are cleared.
        for (auto& sent : entry.second.sent) sent->done = true;
    }
    queues.clear();
    windows.clear();
    classes.clear();
    openPaintDcs.clear();
    // Wakes every waiter so each re-checks its condition against the emptied state.
    queueChanged.notify_all();
}

}  // namespace standin::detail

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    const std::string classText =
        className == nullptr || isResourceId(className) ? std::string() : std::string(className);
    logCall("CreateWindowExA",
            {exStyle, style, x, y, width, height, handleNumber(parent), handleNumber(menu), handleNumber(instance),
             handleNumber(param)},
            classText + "|" + textOf(windowName));
    if (takeInjectedFailure("CreateWindowExA")) return nullptr;
    std::unique_lock<std::mutex> lock(userMutex);
    const WindowClass* windowClass = findClass(className);
    // An unknown class creates nothing and returns null.
    if (windowClass == nullptr) return nullptr;
    Window window;
    window.classKey = classKeyOf(windowClass->name);
    window.title = textOf(windowName);
    // As Windows does for a top-level window: siblings clipped, and the raised
    // edge of a sizing or dialog frame.
    window.style = style & ~static_cast<DWORD>(WS_VISIBLE);
    if (!(style & childStyle)) window.style |= clipSiblingsStyle;
    window.exStyle = exStyle;
    if (style & (WS_THICKFRAME | dialogFrameStyle)) window.exStyle |= windowEdgeExStyle;
    // A negative width or height becomes 0.
    window.rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    // The creating thread owns the window: it receives the window's messages and alone may destroy
    // it.
    window.ownerThread = GetCurrentThreadId();
    window.procedure = windowClass->procedure;
    const HWND handle = handleFromNumber<HWND>(standin::detail::newHandleValue());
    // Registered before WM_CREATE so the procedure can already use its handle.
    windows[numberOf(handle)] = window;
    // The creation parameters record is not modelled: WM_CREATE gets lParam 0.
    if (callProcedure(lock, handle, WM_CREATE, 0, 0) == -1) {
        lock.unlock();
        destroyWindow(handle);
        return nullptr;
    }
    Window* created = findWindow(handle);
    // The procedure may have destroyed the window during WM_CREATE.
    if (created == nullptr) return nullptr;
    if (style & WS_VISIBLE) {
        created->visible = true;
        // Visible from creation means the whole client area is invalid, with erase, so the first
        // GetMessageA after creation yields WM_PAINT.
        invalidateLocked(*created, clientRectOf(*created), true);
    }
    return handle;
}

BOOL WINAPI DestroyWindow(HWND window) {
    logCall("DestroyWindow", {handleNumber(window)});
    return destroyWindow(window);
}

BOOL WINAPI IsWindow(HWND window) {
    logCall("IsWindow", {handleNumber(window)});
    std::lock_guard<std::mutex> lock(userMutex);
    return findWindow(window) != nullptr ? TRUE : FALSE;
}

BOOL WINAPI ShowWindow(HWND window, int command) {
    logCall("ShowWindow", {handleNumber(window), command});
    std::lock_guard<std::mutex> lock(userMutex);
    Window* target = findWindow(window);
    if (target == nullptr) return FALSE;
    const bool wasVisible = target->visible;
    // Any command other than SW_HIDE shows the window.
    target->visible = command != SW_HIDE;
    // A window that appears must paint all of itself.
    if (!wasVisible && target->visible) invalidateLocked(*target, clientRectOf(*target), true);
    queueChanged.notify_all();
    // Returns the previous visibility, not whether the call succeeded.
    return wasVisible ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND window) {
    logCall("IsWindowVisible", {handleNumber(window)});
    std::lock_guard<std::mutex> lock(userMutex);
    const Window* target = findWindow(window);
    return target != nullptr && target->visible ? TRUE : FALSE;
}

BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    logCall("SetWindowPos", {handleNumber(window), handleNumber(insertAfter), x, y, width, height, flags});
    RECT newClient{};
    {
        std::lock_guard<std::mutex> lock(userMutex);
        Window* target = findWindow(window);
        if (target == nullptr) return FALSE;
        const RECT oldClient = clientRectOf(*target);
        RECT& rect = target->rect;
        if (!(flags & SWP_NOMOVE)) {
            // A move keeps the window's width and height.
            rect = RECT{x, y, x + (rect.right - rect.left), y + (rect.bottom - rect.top)};
        }
        if (!(flags & SWP_NOSIZE)) {
            rect.right = rect.left + std::max(width, 0);
            rect.bottom = rect.top + std::max(height, 0);
        }
        newClient = clientRectOf(*target);
        const bool widthChanged = newClient.right != oldClient.right;
        const bool heightChanged = newClient.bottom != oldClient.bottom;
        // When the client size is unchanged, nothing is invalidated and no WM_SIZE is sent, even
        // after a move.
        if (!widthChanged && !heightChanged) return TRUE;
        const WindowClass* windowClass = classOf(*target);
        const UINT classStyle = windowClass != nullptr ? windowClass->style : 0;
        // A class with CS_HREDRAW or CS_VREDRAW repaints everything when that dimension changes.
        if ((widthChanged && (classStyle & CS_HREDRAW)) || (heightChanged && (classStyle & CS_VREDRAW))) {
            invalidateLocked(*target, newClient, true);
        } else {
            // Only the newly uncovered strips need painting.
            if (newClient.right > oldClient.right) {
                // Growing a 632 by 453 client area to 700 by 500 invalidates {632, 0, 700, 500}
                // and {0, 453, 700, 500}. Shrinking invalidates nothing.
                invalidateLocked(*target, RECT{oldClient.right, 0, newClient.right, newClient.bottom}, true);
            }
            if (newClient.bottom > oldClient.bottom) {
                invalidateLocked(*target, RECT{0, oldClient.bottom, newClient.right, newClient.bottom}, true);
            }
        }
    }
    // Width goes in the low 16 bits and height in the high ones: 700 by 500 packs to 0x01F402BC.
    const LPARAM size = static_cast<LPARAM>((static_cast<DWORD>(newClient.bottom) << 16) |
                                            (static_cast<DWORD>(newClient.right) & 0xFFFF));
    // Sent after the lock is released, since sendMessage locks.
    sendMessage(window, WM_SIZE, 0, size);
    return TRUE;
}

BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
    logCall("GetWindowRect", {handleNumber(window)});
    std::lock_guard<std::mutex> lock(userMutex);
    const Window* target = findWindow(window);
    if (target == nullptr || rect == nullptr) return FALSE;
    *rect = target->rect;
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
    logCall("GetClientRect", {handleNumber(window)});
    if (takeInjectedFailure("GetClientRect")) return FALSE;
    std::lock_guard<std::mutex> lock(userMutex);
    const Window* target = findWindow(window);
    if (target == nullptr || rect == nullptr) return FALSE;
    *rect = clientRectOf(*target);
    return TRUE;
}

LONG WINAPI GetWindowLongA(HWND window, int index) {
    logCall("GetWindowLongA", {handleNumber(window), index});
    std::lock_guard<std::mutex> lock(userMutex);
    const Window* target = findWindow(window);
    if (target == nullptr) return 0;
    switch (index) {
    case GWL_STYLE:
        // WS_VISIBLE is reported from the visible flag.
        return static_cast<LONG>(target->style | (target->visible ? static_cast<DWORD>(WS_VISIBLE) : 0));
    case GWL_EXSTYLE:
        return static_cast<LONG>(target->exStyle);
    default:
        // Any other index reads as 0.
        return 0;
    }
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
    logCall("SetWindowLongPtrA", {handleNumber(window), index, value});
    std::lock_guard<std::mutex> lock(userMutex);
    Window* target = findWindow(window);
    if (target == nullptr) return 0;
    LONG_PTR previous = 0;
    switch (index) {
    case GWLP_WNDPROC:
        previous = reinterpret_cast<LONG_PTR>(target->procedure);
        // The new procedure serves the next call made through callProcedure. The old one is
        // returned so the caller can chain to it.
        target->procedure = reinterpret_cast<WNDPROC>(value);
        break;
    case GWL_STYLE:
        previous = static_cast<LONG_PTR>(target->style | (target->visible ? static_cast<DWORD>(WS_VISIBLE) : 0));
        target->style = static_cast<DWORD>(value) & ~static_cast<DWORD>(WS_VISIBLE);
        // The WS_VISIBLE bit of the new value sets visibility; the rest becomes the stored style.
        target->visible = (value & WS_VISIBLE) != 0;
        queueChanged.notify_all();
        break;
    case GWL_EXSTYLE:
        previous = static_cast<LONG_PTR>(target->exStyle);
        target->exStyle = static_cast<DWORD>(value);
        break;
    default:
        // An unknown index changes nothing and returns 0.
        break;
    }
    return previous;
}

int WINAPI GetWindowTextA(HWND window, LPSTR buffer, int size) {
    logCall("GetWindowTextA", {handleNumber(window), size});
    std::lock_guard<std::mutex> lock(userMutex);
    const Window* target = findWindow(window);
    if (target == nullptr) {
        // A missing window still leaves an empty, terminated string when a buffer is given.
        if (buffer != nullptr && size > 0) buffer[0] = '\0';
        return 0;
    }
    return copyText(target->title, buffer, size);
}

DWORD WINAPI GetWindowThreadProcessId(HWND window, DWORD* processId) {
    logCall("GetWindowThreadProcessId", {handleNumber(window)});
    std::lock_guard<std::mutex> lock(userMutex);
    const Window* target = findWindow(window);
    if (target == nullptr) return 0;
    // Reports the host process's id from getpid.
    if (processId != nullptr) *processId = static_cast<DWORD>(getpid());
    return target->ownerThread;
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    logCall("MessageBoxA", {handleNumber(owner), type}, textOf(text) + "|" + textOf(caption));
    // Nothing waits for a user: the box is recorded and answered IDOK at once.
    standin::detail::recordMessageBox(owner, textOf(text), textOf(caption), type);
    return IDOK;
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    logCall("DefWindowProcA", {handleNumber(window), message, static_cast<std::int64_t>(wParam), lParam});
    switch (message) {
    case WM_CLOSE:
        // Closing destroys the window, which sends WM_DESTROY to its procedure first.
        destroyWindow(window);
        return 0;
    case WM_ERASEBKGND: {
        RECT client{};
        HBRUSH background = nullptr;
        {
            std::lock_guard<std::mutex> lock(userMutex);
            const Window* target = findWindow(window);
            const WindowClass* windowClass = target != nullptr ? classOf(*target) : nullptr;
            // Without a class brush the answer 0 tells beginPaint not to count the background as
            // erased, so fErase is set.
            if (windowClass == nullptr || windowClass->background == nullptr) return 0;
            client = clientRectOf(*target);
            background = windowClass->background;
        }
        // The fill happens outside the lock, and the answer 1 tells beginPaint the background was
        // erased.
        standin::detail::fillRectUnlogged(reinterpret_cast<HDC>(wParam), client, background);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        // A begin and end pair validates the window so WM_PAINT does not come back for the same
        // region.
        if (beginPaint(window, &paint) != nullptr) endPaint(&paint);
        return 0;
    }
    default:
        return 0;
    }
}
