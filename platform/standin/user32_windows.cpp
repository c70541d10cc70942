// USER32 half of the stand-in: window classes, windows with Wine's frame
// metrics, per-thread message queues, timers on the monotonic clock of
// clock.h, invalidation and painting, and message boxes that answer at once.
// One lock guards it all; it is never held while a window procedure runs.
#include "clock.h"
#include "internal.h"
#include "recorder.h"
#include "surface.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cctype>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <unistd.h>

namespace {

using standin::detail::handleFromNumber;
using standin::detail::handleNumber;
using standin::detail::logCall;
using standin::detail::takeInjectedFailure;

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

constexpr UINT minimumTimerPeriod = 10;
constexpr ATOM firstClassAtom = 0xC000;

struct WindowClass {
    std::string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC procedure = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    HICON smallIcon = nullptr;
};

struct Timer {
    UINT_PTR id = 0;
    UINT periodMs = 0;
    std::uint64_t dueMs = 0;
    TIMERPROC callback = nullptr;
};

struct Window {
    std::string classKey;
    std::string title;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{};
    DWORD ownerThread = 0;
    WNDPROC procedure = nullptr;
    bool visible = false;
    bool destroying = false;
    // The invalid region, kept as its bounding rectangle.
    bool invalid = false;
    RECT invalidRect{};
    bool eraseRequested = false;
    std::vector<Timer> timers;
};

struct PostedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A message sent from another thread, waiting for the owner's pump.
struct SentMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool done = false;
    LRESULT result = 0;
};

struct ThreadQueue {
    std::deque<PostedMessage> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    bool quitPosted = false;
    int quitCode = 0;
};

std::mutex userMutex;
// Signalled on every change a waiting thread might be waiting for.
std::condition_variable queueChanged;
std::map<std::string, WindowClass> classes;
std::map<std::uintptr_t, Window> windows;
std::map<DWORD, ThreadQueue> queues;
std::multiset<DWORD> idleThreads;
std::set<std::uintptr_t> openPaintDcs;
ATOM nextClassAtom = firstClassAtom;
// System icons and cursors keep their handles for the whole process.
std::map<std::uintptr_t, HICON> loadedIcons;
std::map<std::uintptr_t, HCURSOR> loadedCursors;

std::uintptr_t numberOf(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }

bool isResourceId(LPCSTR name) { return numberOf(name) <= 0xFFFF; }

std::string textOf(LPCSTR text) { return text == nullptr ? std::string() : std::string(text); }

// Class names compare without regard to case, as in Windows.
std::string classKeyOf(const std::string& name) {
    std::string key = name;
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

WindowClass* findClass(LPCSTR name) {
    if (name == nullptr) return nullptr;
    if (isResourceId(name)) {
        for (auto& entry : classes) {
            if (entry.second.atom == numberOf(name)) return &entry.second;
        }
        return nullptr;
    }
    const auto found = classes.find(classKeyOf(name));
    return found == classes.end() ? nullptr : &found->second;
}

Window* findWindow(HWND window) {
    const auto found = windows.find(numberOf(window));
    return found == windows.end() ? nullptr : &found->second;
}

WindowClass* classOf(const Window& window) {
    const auto found = classes.find(window.classKey);
    return found == classes.end() ? nullptr : &found->second;
}

RECT clientRectOf(const Window& window) {
    int border = 0;
    if (window.style & WS_THICKFRAME) {
        border = sizingBorder;
    } else if (window.style & dialogFrameStyle) {
        border = dialogFrame;
    } else if (window.style & borderStyle) {
        border = thinBorder;
    }
    const int caption = (window.style & WS_CAPTION) == WS_CAPTION ? captionHeight : 0;
    const LONG width = window.rect.right - window.rect.left - 2 * border;
    const LONG height = window.rect.bottom - window.rect.top - 2 * border - caption;
    return RECT{0, 0, std::max<LONG>(width, 0), std::max<LONG>(height, 0)};
}

bool isEmpty(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

void invalidateLocked(Window& window, const RECT& area, bool erase) {
    const RECT client = clientRectOf(window);
    const RECT clipped{std::max(area.left, client.left), std::max(area.top, client.top),
                       std::min(area.right, client.right), std::min(area.bottom, client.bottom)};
    if (isEmpty(clipped)) return;
    if (window.invalid) {
        RECT& bounds = window.invalidRect;
        bounds = RECT{std::min(bounds.left, clipped.left), std::min(bounds.top, clipped.top),
                      std::max(bounds.right, clipped.right), std::max(bounds.bottom, clipped.bottom)};
    } else {
        window.invalidRect = clipped;
        window.invalid = true;
    }
    window.eraseRequested = window.eraseRequested || erase;
    queueChanged.notify_all();
}

bool inRange(UINT message, UINT filterMin, UINT filterMax) {
    if (filterMin == 0 && filterMax == 0) return true;
    return message >= filterMin && message <= filterMax;
}

bool windowMatches(std::uintptr_t window, HWND filter) { return filter == nullptr || window == numberOf(filter); }

// Runs the window procedure without the lock, which `lock` holds on entry
// and on return. Gives 0 for a window that no longer exists.
LRESULT callProcedure(std::unique_lock<std::mutex>& lock, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const Window* target = findWindow(window);
    if (target == nullptr || target->procedure == nullptr) return 0;
    const WNDPROC procedure = target->procedure;
    lock.unlock();
    const LRESULT result = procedure(window, message, wParam, lParam);
    lock.lock();
    return result;
}

// Handles one message sent to this thread from another; false when none waits.
bool handleOneSentMessage(std::unique_lock<std::mutex>& lock) {
    std::deque<std::shared_ptr<SentMessage>>& sent = queues[GetCurrentThreadId()].sent;
    if (sent.empty()) return false;
    const std::shared_ptr<SentMessage> message = sent.front();
    sent.pop_front();
    message->result = callProcedure(lock, message->window, message->message, message->wParam, message->lParam);
    message->done = true;
    queueChanged.notify_all();
    return true;
}

void handleSentMessages(std::unique_lock<std::mutex>& lock) {
    while (handleOneSentMessage(lock)) {
    }
}

// SendMessageA without a log entry: the procedure runs on the window's own
// thread, at once when that is the caller's, otherwise inside that thread's
// next GetMessageA or PeekMessageA while the caller waits (and meanwhile
// handles what is sent to it).
LRESULT sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::unique_lock<std::mutex> lock(userMutex);
    const Window* target = findWindow(window);
    if (target == nullptr) return 0;
    if (target->ownerThread == GetCurrentThreadId()) return callProcedure(lock, window, message, wParam, lParam);
    auto sent = std::make_shared<SentMessage>(SentMessage{window, message, wParam, lParam});
    queues[target->ownerThread].sent.push_back(sent);
    queueChanged.notify_all();
    while (!sent->done) {
        if (!handleOneSentMessage(lock)) queueChanged.wait(lock);
    }
    return sent->result;
}

void forgetWindowLocked(HWND window) {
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

// DestroyWindow without a log entry. Only the owning thread may destroy a
// window; WM_DESTROY reaches the procedure while the window still exists.
BOOL destroyWindow(HWND window) {
    std::unique_lock<std::mutex> lock(userMutex);
    Window* target = findWindow(window);
    if (target == nullptr || target->destroying || target->ownerThread != GetCurrentThreadId()) return FALSE;
    target->destroying = true;
    target->visible = false;
    callProcedure(lock, window, WM_DESTROY, 0, 0);
    forgetWindowLocked(window);
    return TRUE;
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
    const HDC dc = standin::detail::acquireWindowDc(window, client.right, client.bottom);
    openPaintDcs.insert(numberOf(dc));
    lock.unlock();
    const bool erased = erase && sendMessage(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0;
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    paint->fErase = erase && !erased ? TRUE : FALSE;
    paint->rcPaint = paintRect;
    return dc;
}

BOOL endPaint(const PAINTSTRUCT* paint) {
    if (paint == nullptr) return TRUE;
    {
        std::lock_guard<std::mutex> lock(userMutex);
        openPaintDcs.erase(numberOf(paint->hdc));
    }
    standin::detail::releaseWindowDc(paint->hdc);
    return TRUE;
}

enum class Retrieved { Nothing, Message, Quit };

// The next message for `filter` in the calling thread's queue, in Windows'
// order: posted messages, the quit request, WM_PAINT for a visible window
// with an invalid region, then WM_TIMER for a due timer (earliest first).
// A WM_PAINT stays until the window is validated; a timer removed from the
// queue re-arms from now, so a late timer gives one WM_TIMER, not a pile.
Retrieved retrieve(MSG& out, HWND filter, UINT filterMin, UINT filterMax, bool remove) {
    const DWORD thisThread = GetCurrentThreadId();
    ThreadQueue& queue = queues[thisThread];
    const std::uint64_t now = standin::nowMs();
    out = MSG{};
    out.time = static_cast<DWORD>(now);
    for (auto message = queue.posted.begin(); message != queue.posted.end(); ++message) {
        const bool quit = message->message == WM_QUIT;
        if (!windowMatches(numberOf(message->window), filter)) continue;
        if (!quit && !inRange(message->message, filterMin, filterMax)) continue;
        out.hwnd = message->window;
        out.message = message->message;
        out.wParam = message->wParam;
        out.lParam = message->lParam;
        if (remove) queue.posted.erase(message);
        return quit ? Retrieved::Quit : Retrieved::Message;
    }
    if (queue.quitPosted) {
        out.message = WM_QUIT;
        out.wParam = static_cast<WPARAM>(queue.quitCode);
        if (remove) queue.quitPosted = false;
        return Retrieved::Quit;
    }
    if (inRange(WM_PAINT, filterMin, filterMax)) {
        for (const auto& entry : windows) {
            const Window& window = entry.second;
            if (window.ownerThread != thisThread || !windowMatches(entry.first, filter)) continue;
            if (!window.visible || !window.invalid) continue;
            out.hwnd = handleFromNumber<HWND>(entry.first);
            out.message = WM_PAINT;
            return Retrieved::Message;
        }
    }
    if (!inRange(WM_TIMER, filterMin, filterMax)) return Retrieved::Nothing;
    Timer* due = nullptr;
    HWND dueWindow = nullptr;
    for (auto& entry : windows) {
        Window& window = entry.second;
        if (window.ownerThread != thisThread || !windowMatches(entry.first, filter)) continue;
        for (Timer& timer : window.timers) {
            if (timer.dueMs > now || (due != nullptr && timer.dueMs >= due->dueMs)) continue;
            due = &timer;
            dueWindow = handleFromNumber<HWND>(entry.first);
        }
    }
    if (due == nullptr) return Retrieved::Nothing;
    out.hwnd = dueWindow;
    out.message = WM_TIMER;
    out.wParam = due->id;
    out.lParam = reinterpret_cast<LPARAM>(due->callback);
    if (remove) due->dueMs = now + due->periodMs;
    return Retrieved::Message;
}

// When the next timer that could give the calling thread a WM_TIMER falls due.
std::optional<std::uint64_t> nextTimerDue(HWND filter, UINT filterMin, UINT filterMax) {
    if (!inRange(WM_TIMER, filterMin, filterMax)) return std::nullopt;
    const DWORD thisThread = GetCurrentThreadId();
    std::optional<std::uint64_t> next;
    for (const auto& entry : windows) {
        if (entry.second.ownerThread != thisThread || !windowMatches(entry.first, filter)) continue;
        for (const Timer& timer : entry.second.timers) {
            if (!next || timer.dueMs < *next) next = timer.dueMs;
        }
    }
    return next;
}

// A window filter GetMessageA can serve: none, or a window of this thread.
bool filterUsable(HWND filter) {
    if (filter == nullptr) return true;
    const Window* window = findWindow(filter);
    return window != nullptr && window->ownerThread == GetCurrentThreadId();
}

void waitForTimer(std::unique_lock<std::mutex>& lock, std::uint64_t dueMs) {
    if (standin::clockMode() == standin::ClockMode::Virtual) {
        standin::waitUntilMs(dueMs);
        return;
    }
    const std::uint64_t now = standin::nowMs();
    if (dueMs <= now) return;
    queueChanged.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(dueMs - now));
}

void waitIdle(std::unique_lock<std::mutex>& lock) {
    const auto entry = idleThreads.insert(GetCurrentThreadId());
    queueChanged.notify_all();
    queueChanged.wait(lock);
    idleThreads.erase(entry);
}

std::vector<std::int64_t> messageArgs(const MSG* message) {
    if (message == nullptr) return {};
    return {handleNumber(message->hwnd), message->message, static_cast<std::int64_t>(message->wParam),
            message->lParam};
}

bool knownIcon(std::uintptr_t id) { return id >= 32512 && id <= 32518; }
bool knownCursor(std::uintptr_t id) { return (id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32651); }

template <typename Handle>
Handle loadSystemImage(std::map<std::uintptr_t, Handle>& loaded, HINSTANCE instance, LPCSTR name, bool known) {
    if (instance != nullptr || !isResourceId(name) || !known) return nullptr;
    std::lock_guard<std::mutex> lock(userMutex);
    Handle& handle = loaded[numberOf(name)];
    if (handle == nullptr) handle = handleFromNumber<Handle>(standin::detail::newHandleValue());
    return handle;
}

int copyText(const std::string& text, LPSTR buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    const int length = std::min(static_cast<int>(text.size()), size - 1);
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(length));
    buffer[length] = '\0';
    return length;
}

}  // namespace

namespace standin {

int openPaints() {
    std::lock_guard<std::mutex> lock(userMutex);
    return static_cast<int>(openPaintDcs.size());
}

void waitUntilThreadIdle(DWORD threadId) {
    std::unique_lock<std::mutex> lock(userMutex);
    queueChanged.wait(lock, [threadId] { return idleThreads.count(threadId) > 0; });
}

}  // namespace standin

namespace standin::detail {

void resetUser32() {
    std::lock_guard<std::mutex> lock(userMutex);
    // A sender still waiting gets 0, as when the target window goes away.
    for (auto& entry : queues) {
        for (auto& sent : entry.second.sent) sent->done = true;
    }
    queues.clear();
    windows.clear();
    classes.clear();
    openPaintDcs.clear();
    queueChanged.notify_all();
}

}  // namespace standin::detail

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* windowClass) {
    if (windowClass == nullptr) {
        logCall("RegisterClassExA", {});
        return 0;
    }
    const WNDCLASSEXA& record = *windowClass;
    const bool named = record.lpszClassName != nullptr && !isResourceId(record.lpszClassName);
    logCall("RegisterClassExA",
            {record.cbSize, record.style, static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(record.lpfnWndProc)),
             record.cbClsExtra, record.cbWndExtra, handleNumber(record.hInstance), handleNumber(record.hIcon),
             handleNumber(record.hCursor), handleNumber(record.hbrBackground), handleNumber(record.lpszMenuName),
             handleNumber(record.hIconSm)},
            named ? std::string(record.lpszClassName) : std::string());
    if (takeInjectedFailure("RegisterClassExA")) return 0;
    if (record.cbSize != sizeof(WNDCLASSEXA) || !named || record.lpfnWndProc == nullptr) return 0;
    std::lock_guard<std::mutex> lock(userMutex);
    const std::string key = classKeyOf(record.lpszClassName);
    if (classes.count(key) != 0) return 0;
    WindowClass entry;
    entry.name = record.lpszClassName;
    entry.atom = nextClassAtom++;
    entry.style = record.style;
    entry.procedure = record.lpfnWndProc;
    entry.instance = record.hInstance;
    entry.icon = record.hIcon;
    entry.cursor = record.hCursor;
    entry.background = record.hbrBackground;
    entry.smallIcon = record.hIconSm;
    classes[key] = entry;
    return entry.atom;
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    logCall("UnregisterClassA", {handleNumber(instance)},
            className != nullptr && !isResourceId(className) ? std::string(className) : std::string());
    std::lock_guard<std::mutex> lock(userMutex);
    const WindowClass* entry = findClass(className);
    if (entry == nullptr) return FALSE;
    const std::string key = classKeyOf(entry->name);
    // Windows refuses while a window of the class exists.
    for (const auto& window : windows) {
        if (window.second.classKey == key) return FALSE;
    }
    classes.erase(key);
    return TRUE;
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
    logCall("LoadIconA", {handleNumber(instance), handleNumber(name)});
    return loadSystemImage(loadedIcons, instance, name, knownIcon(numberOf(name)));
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
    logCall("LoadCursorA", {handleNumber(instance), handleNumber(name)});
    return loadSystemImage(loadedCursors, instance, name, knownCursor(numberOf(name)));
}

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
    window.rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    window.ownerThread = GetCurrentThreadId();
    window.procedure = windowClass->procedure;
    const HWND handle = handleFromNumber<HWND>(standin::detail::newHandleValue());
    windows[numberOf(handle)] = window;
    // The creation parameters record is not modelled: WM_CREATE gets lParam 0.
    if (callProcedure(lock, handle, WM_CREATE, 0, 0) == -1) {
        lock.unlock();
        destroyWindow(handle);
        return nullptr;
    }
    Window* created = findWindow(handle);
    if (created == nullptr) return nullptr;
    if (style & WS_VISIBLE) {
        created->visible = true;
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
    target->visible = command != SW_HIDE;
    // A window that appears must paint all of itself.
    if (!wasVisible && target->visible) invalidateLocked(*target, clientRectOf(*target), true);
    queueChanged.notify_all();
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
            rect = RECT{x, y, x + (rect.right - rect.left), y + (rect.bottom - rect.top)};
        }
        if (!(flags & SWP_NOSIZE)) {
            rect.right = rect.left + std::max(width, 0);
            rect.bottom = rect.top + std::max(height, 0);
        }
        newClient = clientRectOf(*target);
        const bool widthChanged = newClient.right != oldClient.right;
        const bool heightChanged = newClient.bottom != oldClient.bottom;
        if (!widthChanged && !heightChanged) return TRUE;
        const WindowClass* windowClass = classOf(*target);
        const UINT classStyle = windowClass != nullptr ? windowClass->style : 0;
        if ((widthChanged && (classStyle & CS_HREDRAW)) || (heightChanged && (classStyle & CS_VREDRAW))) {
            invalidateLocked(*target, newClient, true);
        } else {
            // Only the newly uncovered strips need painting.
            if (newClient.right > oldClient.right) {
                invalidateLocked(*target, RECT{oldClient.right, 0, newClient.right, newClient.bottom}, true);
            }
            if (newClient.bottom > oldClient.bottom) {
                invalidateLocked(*target, RECT{0, oldClient.bottom, newClient.right, newClient.bottom}, true);
            }
        }
    }
    const LPARAM size = static_cast<LPARAM>((static_cast<DWORD>(newClient.bottom) << 16) |
                                            (static_cast<DWORD>(newClient.right) & 0xFFFF));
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
        return static_cast<LONG>(target->style | (target->visible ? static_cast<DWORD>(WS_VISIBLE) : 0));
    case GWL_EXSTYLE:
        return static_cast<LONG>(target->exStyle);
    default:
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
        target->procedure = reinterpret_cast<WNDPROC>(value);
        break;
    case GWL_STYLE:
        previous = static_cast<LONG_PTR>(target->style | (target->visible ? static_cast<DWORD>(WS_VISIBLE) : 0));
        target->style = static_cast<DWORD>(value) & ~static_cast<DWORD>(WS_VISIBLE);
        target->visible = (value & WS_VISIBLE) != 0;
        queueChanged.notify_all();
        break;
    case GWL_EXSTYLE:
        previous = static_cast<LONG_PTR>(target->exStyle);
        target->exStyle = static_cast<DWORD>(value);
        break;
    default:
        break;
    }
    return previous;
}

DWORD WINAPI GetClassLongA(HWND window, int index) {
    logCall("GetClassLongA", {handleNumber(window), index});
    std::lock_guard<std::mutex> lock(userMutex);
    const Window* target = findWindow(window);
    const WindowClass* windowClass = target != nullptr ? classOf(*target) : nullptr;
    if (windowClass == nullptr || index != GCL_HBRBACKGROUND) return 0;
    return static_cast<DWORD>(numberOf(windowClass->background));
}

ULONG_PTR WINAPI SetClassLongPtrA(HWND window, int index, LONG_PTR value) {
    logCall("SetClassLongPtrA", {handleNumber(window), index, value});
    std::lock_guard<std::mutex> lock(userMutex);
    const Window* target = findWindow(window);
    WindowClass* windowClass = target != nullptr ? classOf(*target) : nullptr;
    if (windowClass == nullptr) return 0;
    ULONG_PTR previous = 0;
    switch (index) {
    case GCLP_WNDPROC:
        previous = reinterpret_cast<ULONG_PTR>(windowClass->procedure);
        windowClass->procedure = reinterpret_cast<WNDPROC>(value);
        break;
    case GCL_HBRBACKGROUND:
        previous = numberOf(windowClass->background);
        windowClass->background = handleFromNumber<HBRUSH>(static_cast<std::uintptr_t>(value));
        break;
    default:
        break;
    }
    return previous;
}

int WINAPI GetClassNameA(HWND window, LPSTR buffer, int size) {
    logCall("GetClassNameA", {handleNumber(window), size});
    std::lock_guard<std::mutex> lock(userMutex);
    const Window* target = findWindow(window);
    const WindowClass* windowClass = target != nullptr ? classOf(*target) : nullptr;
    return windowClass != nullptr ? copyText(windowClass->name, buffer, size) : 0;
}

int WINAPI GetWindowTextA(HWND window, LPSTR buffer, int size) {
    logCall("GetWindowTextA", {handleNumber(window), size});
    std::lock_guard<std::mutex> lock(userMutex);
    const Window* target = findWindow(window);
    if (target == nullptr) {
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
    if (processId != nullptr) *processId = static_cast<DWORD>(getpid());
    return target->ownerThread;
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    logCall("MessageBoxA", {handleNumber(owner), type}, textOf(text) + "|" + textOf(caption));
    standin::detail::recordMessageBox(owner, textOf(text), textOf(caption), type);
    return IDOK;
}

BOOL WINAPI GetMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax) {
    logCall("GetMessageA", {handleNumber(window), filterMin, filterMax});
    if (takeInjectedFailure("GetMessageA") || message == nullptr) return -1;
    std::unique_lock<std::mutex> lock(userMutex);
    for (;;) {
        handleSentMessages(lock);
        if (!filterUsable(window)) return -1;
        switch (retrieve(*message, window, filterMin, filterMax, true)) {
        case Retrieved::Message:
            return TRUE;
        case Retrieved::Quit:
            return FALSE;
        case Retrieved::Nothing:
            break;
        }
        if (const auto due = nextTimerDue(window, filterMin, filterMax)) {
            waitForTimer(lock, *due);
        } else {
            waitIdle(lock);
        }
    }
}

BOOL WINAPI PeekMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    logCall("PeekMessageA", {handleNumber(window), filterMin, filterMax, removeFlags});
    if (message == nullptr) return FALSE;
    std::unique_lock<std::mutex> lock(userMutex);
    handleSentMessages(lock);
    if (!filterUsable(window)) return FALSE;
    return retrieve(*message, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) == Retrieved::Nothing
               ? FALSE
               : TRUE;
}

BOOL WINAPI TranslateMessage(const MSG* message) {
    logCall("TranslateMessage", messageArgs(message));
    // Only key messages translate into character messages; the chart has none.
    return FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* message) {
    logCall("DispatchMessageA", messageArgs(message));
    if (message == nullptr || message->hwnd == nullptr) return 0;
    if (message->message == WM_TIMER && message->lParam != 0) {
        reinterpret_cast<TIMERPROC>(message->lParam)(message->hwnd, WM_TIMER, message->wParam, message->time);
        return 0;
    }
    std::unique_lock<std::mutex> lock(userMutex);
    const Window* target = findWindow(message->hwnd);
    if (target == nullptr || target->ownerThread != GetCurrentThreadId()) return 0;
    return callProcedure(lock, message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    logCall("PostMessageA", {handleNumber(window), message, static_cast<std::int64_t>(wParam), lParam});
    std::lock_guard<std::mutex> lock(userMutex);
    DWORD thread = GetCurrentThreadId();
    if (window != nullptr) {
        const Window* target = findWindow(window);
        if (target == nullptr) return FALSE;
        thread = target->ownerThread;
    }
    queues[thread].posted.push_back(PostedMessage{window, message, wParam, lParam});
    queueChanged.notify_all();
    return TRUE;
}

LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    logCall("SendMessageA", {handleNumber(window), message, static_cast<std::int64_t>(wParam), lParam});
    return sendMessage(window, message, wParam, lParam);
}

void WINAPI PostQuitMessage(int exitCode) {
    logCall("PostQuitMessage", {exitCode});
    std::lock_guard<std::mutex> lock(userMutex);
    ThreadQueue& queue = queues[GetCurrentThreadId()];
    queue.quitPosted = true;
    queue.quitCode = exitCode;
    queueChanged.notify_all();
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    logCall("DefWindowProcA", {handleNumber(window), message, static_cast<std::int64_t>(wParam), lParam});
    switch (message) {
    case WM_CLOSE:
        destroyWindow(window);
        return 0;
    case WM_ERASEBKGND: {
        RECT client{};
        HBRUSH background = nullptr;
        {
            std::lock_guard<std::mutex> lock(userMutex);
            const Window* target = findWindow(window);
            const WindowClass* windowClass = target != nullptr ? classOf(*target) : nullptr;
            if (windowClass == nullptr || windowClass->background == nullptr) return 0;
            client = clientRectOf(*target);
            background = windowClass->background;
        }
        standin::detail::fillRectUnlogged(reinterpret_cast<HDC>(wParam), client, background);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        if (beginPaint(window, &paint) != nullptr) endPaint(&paint);
        return 0;
    }
    default:
        return 0;
    }
}

UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC callback) {
    logCall("SetTimer", {handleNumber(window), static_cast<std::int64_t>(id), periodMs,
                         static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(callback))});
    if (takeInjectedFailure("SetTimer")) return 0;
    // Timers without a window (thread timers) are not modelled.
    if (window == nullptr) return 0;
    std::lock_guard<std::mutex> lock(userMutex);
    Window* target = findWindow(window);
    if (target == nullptr) return 0;
    const UINT period = std::max(periodMs, minimumTimerPeriod);
    const Timer timer{id, period, standin::nowMs() + period, callback};
    const auto existing = std::find_if(target->timers.begin(), target->timers.end(),
                                       [id](const Timer& candidate) { return candidate.id == id; });
    if (existing != target->timers.end()) {
        *existing = timer;
    } else {
        target->timers.push_back(timer);
    }
    queueChanged.notify_all();
    return id != 0 ? id : 1;
}

BOOL WINAPI KillTimer(HWND window, UINT_PTR id) {
    logCall("KillTimer", {handleNumber(window), static_cast<std::int64_t>(id)});
    std::lock_guard<std::mutex> lock(userMutex);
    Window* target = findWindow(window);
    if (target == nullptr) return FALSE;
    const auto existing = std::find_if(target->timers.begin(), target->timers.end(),
                                       [id](const Timer& candidate) { return candidate.id == id; });
    if (existing == target->timers.end()) return FALSE;
    target->timers.erase(existing);
    queueChanged.notify_all();
    return TRUE;
}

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
    invalidateLocked(*target, rect != nullptr ? *rect : clientRectOf(*target), erase != FALSE);
    return TRUE;
}

BOOL WINAPI UpdateWindow(HWND window) {
    logCall("UpdateWindow", {handleNumber(window)});
    {
        std::lock_guard<std::mutex> lock(userMutex);
        const Window* target = findWindow(window);
        if (target == nullptr) return FALSE;
        if (!target->visible || !target->invalid) return TRUE;
    }
    sendMessage(window, WM_PAINT, 0, 0);
    return TRUE;
}

HDC WINAPI BeginPaint(HWND window, PAINTSTRUCT* paint) {
    logCall("BeginPaint", {handleNumber(window)});
    if (takeInjectedFailure("BeginPaint")) return nullptr;
    return beginPaint(window, paint);
}

BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint) {
    logCall("EndPaint", {handleNumber(window), paint != nullptr ? handleNumber(paint->hdc) : 0});
    return endPaint(paint);
}
