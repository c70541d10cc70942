// What the stand-in's USER32 files share: the records of classes, windows,
// timers and thread queues, the one lock that guards them all, and the
// helpers each concern lends the others. The lock is never held while a
// window procedure runs.
#pragma once

#include "internal.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace standin::user32 {

// The recorder's plumbing, named here so that `using namespace standin::user32`
// gives each USER32 file all it needs.
using standin::detail::handleFromNumber;
using standin::detail::handleNumber;
using standin::detail::logCall;
using standin::detail::takeInjectedFailure;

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

extern std::mutex userMutex;
// Signalled on every change a waiting thread might be waiting for.
extern std::condition_variable queueChanged;
extern std::map<std::string, WindowClass> classes;
extern std::map<std::uintptr_t, Window> windows;
extern std::map<DWORD, ThreadQueue> queues;
extern std::multiset<DWORD> idleThreads;
extern std::set<std::uintptr_t> openPaintDcs;

inline std::uintptr_t numberOf(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }
inline bool isResourceId(LPCSTR name) { return numberOf(name) <= 0xFFFF; }
inline std::string textOf(LPCSTR text) { return text == nullptr ? std::string() : std::string(text); }
// Copies `text` into a caller's buffer of `size` bytes, cut to fit and closed
// with a NUL; gives the characters copied.
int copyText(const std::string& text, LPSTR buffer, int size);

// Classes (user32_classes.cpp). Class names compare without regard to case.
std::string classKeyOf(const std::string& name);
WindowClass* findClass(LPCSTR name);
WindowClass* classOf(const Window& window);

// Windows (user32_windows.cpp); call with the lock held.
Window* findWindow(HWND window);
RECT clientRectOf(const Window& window);
// DestroyWindow without a log entry; takes the lock itself.
BOOL destroyWindow(HWND window);

// Messages (user32_messages.cpp).
// Runs the window procedure without the lock, which `lock` holds on entry
// and on return. Gives 0 for a window that no longer exists.
LRESULT callProcedure(std::unique_lock<std::mutex>& lock, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// SendMessageA without a log entry; takes the lock itself.
LRESULT sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Painting (user32_painting.cpp).
// Adds `area`, clipped to the client area, to the window's invalid region;
// call with the lock held.
void invalidateLocked(Window& window, const RECT& area, bool erase);
// BeginPaint and EndPaint without a log entry; they take the lock themselves.
HDC beginPaint(HWND window, PAINTSTRUCT* paint);
BOOL endPaint(const PAINTSTRUCT* paint);

}  // namespace standin::user32
