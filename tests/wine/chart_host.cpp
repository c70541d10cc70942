// A stand-in for the trading terminal, run under Wine: it loads the 64-bit
// chart DLL at run time, finds its six exports by name and drives them the
// way a terminal does, checking what a terminal would notice (the window, its
// message handling, the two pumping modes, the error box of a second open,
// unloading with the window still up). Each check prints one line; the exit
// code is non-zero when any failed.
//
//   chart_host DLL
//       runs the checks.
//   chart_host --cycles DLL COUNT
//       loads and unloads the library COUNT times, each time opening a window,
//       pumping it through a paint and unloading with the window still open,
//       then pumping the host thread as a terminal goes on doing.
//   chart_host --capture DLL TICKS.csv OUT.raw [--settings m,step,label,digits,period,width,behind,shift]
//       feeds the ticks of TICKS.csv (one "bid,ask" a line) after the optional
//       windowparam values, opens the window without the library's loop,
//       pumps it until it has painted and writes its client area to OUT.raw:
//       width and height as little-endian int32, then 0x00RRGGBB pixels as
//       little-endian uint32, rows top down; it also prints the size of the
//       widest character cell of the chart's font as "text cell WxH".
#include <windows.h>

#include "fixture_ticks.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using AddFunction = int(WINAPI*)(int, int);
using SendTicksFunction = void(WINAPI*)(double, double);
using VoidFunction = void(WINAPI*)();
using MakeOpenFunction = int(WINAPI*)(const char*, int);
using WindowParamFunction = void(WINAPI*)(int, double, int, int, int, int, int, int);

struct ChartExports {
    AddFunction add = nullptr;
    SendTicksFunction sendticks = nullptr;
    VoidFunction windowmakeclose = nullptr;
    MakeOpenFunction windowmakeopen = nullptr;
    VoidFunction windowontimer = nullptr;
    WindowParamFunction windowparam = nullptr;
};

constexpr const char* chartClass = "SubWindow";
constexpr DWORD repaintPeriodMs = 500;
// Bounds against hangs, not performance figures: a call that should take at
// most one timer period gets four.
constexpr DWORD pumpCallLimitMs = 4 * repaintPeriodMs;

int passedCount = 0;
int failedCount = 0;

void report(bool passed, const std::string& what) {
    std::printf("%s: %s\n", passed ? "PASS" : "FAIL", what.c_str());
    std::fflush(stdout);
    (passed ? passedCount : failedCount)++;
}

template <typename Function>
bool findExport(HMODULE library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    return function != nullptr;
}

// `reportEach` prints a check per export; the load cycles only want to know
// that all six are there.
bool findExports(HMODULE library, ChartExports& exports, bool reportEach = true) {
    const bool found[] = {findExport(library, "add", exports.add), findExport(library, "sendticks", exports.sendticks),
                          findExport(library, "windowmakeclose", exports.windowmakeclose),
                          findExport(library, "windowmakeopen", exports.windowmakeopen),
                          findExport(library, "windowontimer", exports.windowontimer),
                          findExport(library, "windowparam", exports.windowparam)};
    const char* names[] = {"add", "sendticks", "windowmakeclose", "windowmakeopen", "windowontimer", "windowparam"};
    bool all = true;
    for (size_t i = 0; i < sizeof found / sizeof found[0]; ++i) {
        if (reportEach) report(found[i], std::string("GetProcAddress finds ") + names[i]);
        all = all && found[i];
    }
    return all;
}

// An unhandled fault would start Wine's debugger and hang the run; report it
// and end instead.
LONG WINAPI reportCrash(EXCEPTION_POINTERS* exception) {
    std::printf("FAIL: unhandled exception 0x%08lx at %p\n",
                static_cast<unsigned long>(exception->ExceptionRecord->ExceptionCode),
                exception->ExceptionRecord->ExceptionAddress);
    std::printf("%d passed, %d failed\n", passedCount, failedCount + 1);
    std::fflush(stdout);
    ExitProcess(3);
}

bool hasPendingPaint(HWND window) { return GetUpdateRect(window, nullptr, FALSE) != 0; }

std::string windowLabel(HWND window) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", static_cast<void*>(window));
    return text;
}

// Posts a harmless message to the window if a windowontimer call outlives its
// limit, so a missing timer shows as a failed check rather than a hung run.
// The watchdog polls the call in progress instead of trading events with it:
// two auto-reset events set once per call can merge when a call is quick,
// leave the watchdog waiting for a call that has ended, and hang its end.
class PumpWatchdog {
public:
    explicit PumpWatchdog(HWND window) : window_(window) {
        quit_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread_ = CreateThread(nullptr, 0, &PumpWatchdog::run, this, 0, nullptr);
    }
    ~PumpWatchdog() {
        SetEvent(quit_);
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
        CloseHandle(quit_);
    }
    PumpWatchdog(const PumpWatchdog&) = delete;
    PumpWatchdog& operator=(const PumpWatchdog&) = delete;

    // Runs one windowontimer and says how long it took; `stalled` tells
    // whether the watchdog had to wake it.
    DWORD timedPump(VoidFunction windowontimer, bool& stalled) {
        const int call = ++callNumber_;
        const DWORD start = GetTickCount();
        callStart_ = start;
        runningCall_ = call;
        windowontimer();
        runningCall_ = 0;
        stalled = wokenCall_.load() == call;
        return GetTickCount() - start;
    }

private:
    static DWORD WINAPI run(void* self) { return static_cast<PumpWatchdog*>(self)->watch(); }

    DWORD watch() {
        while (WaitForSingleObject(quit_, 20) == WAIT_TIMEOUT) {
            const int call = runningCall_.load();
            if (call == 0 || wokenCall_.load() == call || GetTickCount() - callStart_.load() <= pumpCallLimitMs) {
                continue;
            }
            wokenCall_ = call;
            PostMessageA(window_, WM_NULL, 0, 0);
        }
        return 0;
    }

    HWND window_;
    HANDLE quit_ = nullptr;
    HANDLE thread_ = nullptr;
    int callNumber_ = 0;
    std::atomic<int> runningCall_{0};
    std::atomic<int> wokenCall_{0};
    std::atomic<DWORD> callStart_{0};
};

// What a series of windowontimer calls did to the window: a call after which
// the window needs painting handled a timer message, a call that cleared that
// need handled the paint.
struct PumpObservation {
    int timerCalls = 0;
    int paintCalls = 0;
    DWORD longestCallMs = 0;
    bool stalled = false;
};

PumpObservation pumpAndObserve(const ChartExports& exports, HWND window, int calls) {
    PumpObservation observation;
    PumpWatchdog watchdog(window);
    for (int i = 0; i < calls; ++i) {
        const bool paintBefore = hasPendingPaint(window);
        bool stalled = false;
        const DWORD elapsed = watchdog.timedPump(exports.windowontimer, stalled);
        const bool paintAfter = hasPendingPaint(window);
        if (!paintBefore && paintAfter) observation.timerCalls++;
        if (paintBefore && !paintAfter) observation.paintCalls++;
        if (elapsed > observation.longestCallMs) observation.longestCallMs = elapsed;
        observation.stalled = observation.stalled || stalled;
    }
    return observation;
}

// Top-level windows are looked up among this process's own only, so that two
// runs on one display cannot see each other's charts or boxes. FindWindowExA
// reads titles without sending WM_GETTEXT, which would wait on a window's
// thread while it is blocked.
HWND findOwnWindow(const char* className, const char* title) {
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, className, title)) != nullptr) {
        DWORD processId = 0;
        GetWindowThreadProcessId(window, &processId);
        if (processId == GetCurrentProcessId()) return window;
    }
    return nullptr;
}

// Dismisses the message boxes the library shows, counting them by caption and
// checking their text, since a modal box would otherwise hold the test up.
class MessageBoxWatcher {
public:
    MessageBoxWatcher() { thread_ = CreateThread(nullptr, 0, &MessageBoxWatcher::run, this, 0, nullptr); }
    ~MessageBoxWatcher() {
        stop_ = true;
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    MessageBoxWatcher(const MessageBoxWatcher&) = delete;
    MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

    int classFailedBoxes() const { return classFailedBoxes_.load(); }
    int classFailedBoxesWithText() const { return classFailedBoxesWithText_.load(); }
    int creationFailedBoxes() const { return creationFailedBoxes_.load(); }
    int allBoxes() const { return classFailedBoxes_.load() + creationFailedBoxes_.load(); }

private:
    static DWORD WINAPI run(void* self) {
        static_cast<MessageBoxWatcher*>(self)->watch();
        return 0;
    }

    struct TextSearch {
        const char* wanted;
        bool found;
    };

    static BOOL CALLBACK matchChildText(HWND child, LPARAM searchAddress) {
        auto* search = reinterpret_cast<TextSearch*>(searchAddress);
        char text[128] = {};
        GetWindowTextA(child, text, sizeof text);
        if (std::strcmp(text, search->wanted) == 0) search->found = true;
        return !search->found;
    }

    static bool boxShowsText(HWND box, const char* wanted) {
        TextSearch search{wanted, false};
        EnumChildWindows(box, &MessageBoxWatcher::matchChildText, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    // The box goes away with its OK button's command; wait for that so one box
    // is not counted twice.
    static void dismiss(HWND box) {
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        for (int i = 0; i < 200 && IsWindow(box); ++i) Sleep(10);
    }

    void watch() {
        while (!stop_) {
            if (HWND box = findOwnWindow("#32770", "Window Class Failed")) {
                if (boxShowsText(box, "Window Class Creation Failed")) classFailedBoxesWithText_++;
                classFailedBoxes_++;
                dismiss(box);
            }
            if (HWND box = findOwnWindow("#32770", "Window Creation Failed")) {
                creationFailedBoxes_++;
                dismiss(box);
            }
            Sleep(20);
        }
    }

    HANDLE thread_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<int> classFailedBoxes_{0};
    std::atomic<int> classFailedBoxesWithText_{0};
    std::atomic<int> creationFailedBoxes_{0};
};

void checkAdd(const ChartExports& exports) {
    struct AddCase {
        int a;
        int b;
        int sum;
    };
    const AddCase cases[] = {{2, 3, 5}, {-5, 3, -2}, {INT_MAX, 1, INT_MIN}, {INT_MIN, -1, INT_MAX}};
    for (const AddCase& addCase : cases) {
        const int sum = exports.add(addCase.a, addCase.b);
        report(sum == addCase.sum, "add(" + std::to_string(addCase.a) + ", " + std::to_string(addCase.b) +
                                       ") = " + std::to_string(sum) + ", expected " + std::to_string(addCase.sum));
    }
}

// Enough ticks for a few whole candles and one still open.
void sendFixtureTicks(const ChartExports& exports) {
    for (int i = 0; i < 250; ++i) {
        const double bid = 1.10500 + 0.00001 * ((i * 7) % 23) - 0.00002 * (i / 70);
        exports.sendticks(bid, bid + 0.00013);
    }
}

HWND findChartWindow(const char* title) { return findOwnWindow(chartClass, title); }

void checkWindowAsCreated(HWND window) {
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    report(std::strcmp(className, chartClass) == 0, std::string("window class is \"") + className + "\"");

    RECT frame{};
    GetWindowRect(window, &frame);
    char rectText[96];
    std::snprintf(rectText, sizeof rectText, "window rectangle is %ld,%ld %ldx%ld, expected 150,150 640x480",
                  static_cast<long>(frame.left), static_cast<long>(frame.top),
                  static_cast<long>(frame.right - frame.left), static_cast<long>(frame.bottom - frame.top));
    report(frame.left == 150 && frame.top == 150 && frame.right - frame.left == 640 && frame.bottom - frame.top == 480,
           rectText);

    // The system adds bits of its own (WS_VISIBLE, WS_CLIPSIBLINGS,
    // WS_EX_WINDOWEDGE), so only the bits the chart sets, and the close box's
    // absence, are compared.
    const auto style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE));
    char styleText[128];
    std::snprintf(styleText, sizeof styleText, "style 0x%08lx has WS_CAPTION|WS_THICKFRAME|WS_VISIBLE, no WS_SYSMENU",
                  static_cast<unsigned long>(style));
    const DWORD wantedStyle = WS_CAPTION | WS_THICKFRAME | WS_VISIBLE;
    report((style & wantedStyle) == wantedStyle && (style & WS_SYSMENU) == 0, styleText);
    std::snprintf(styleText, sizeof styleText, "extended style 0x%08lx has WS_EX_COMPOSITED",
                  static_cast<unsigned long>(exStyle));
    report((exStyle & WS_EX_COMPOSITED) != 0, styleText);

    report(GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId(),
           "window belongs to the thread that opened it");
}

void checkPumping(const ChartExports& exports, HWND window, const std::string& which) {
    // Eight calls span about three timer periods: paint, timer, paint, ...
    const PumpObservation observation = pumpAndObserve(exports, window, 8);
    report(!observation.stalled && observation.longestCallMs <= pumpCallLimitMs,
           which + ": every windowontimer returned, the longest after " + std::to_string(observation.longestCallMs) +
               " ms (limit " + std::to_string(pumpCallLimitMs) + ")");
    report(observation.timerCalls >= 2 && observation.paintCalls >= 2,
           which + ": windowontimer handled " + std::to_string(observation.timerCalls) + " timer messages and " +
               std::to_string(observation.paintCalls) + " paints in 8 calls (at least 2 of each expected)");
}

// The experts' way of pumping: every timer event, windowontimer only while
// PeekMessageA, without removing it, sees a message for the window, at most
// 16 calls. The library's GetMessageA must then take the very message that
// was seen, so it never waits: a timer message seen leaves a paint pending
// after the call (a pending paint would have come first), a paint seen
// leaves none.
void checkPumpingWhatWaits(const ChartExports& exports, HWND window) {
    constexpr int timerEvents = 60;
    constexpr DWORD eventPeriodMs = 50;
    constexpr int maxCallsPerEvent = 16;
    PumpWatchdog watchdog(window);
    int timers = 0;
    int paints = 0;
    int others = 0;
    int otherThanSeen = 0;
    DWORD longestCallMs = 0;
    bool stalled = false;
    for (int event = 0; event < timerEvents; ++event) {
        MSG seen{};
        for (int call = 0; call < maxCallsPerEvent && PeekMessageA(&seen, window, 0, 0, PM_NOREMOVE); ++call) {
            bool callStalled = false;
            const DWORD elapsed = watchdog.timedPump(exports.windowontimer, callStalled);
            stalled = stalled || callStalled;
            if (elapsed > longestCallMs) longestCallMs = elapsed;
            const bool paintPending = hasPendingPaint(window);
            if (seen.message == WM_TIMER) {
                timers++;
                if (!paintPending) otherThanSeen++;
            } else if (seen.message == WM_PAINT) {
                paints++;
                if (paintPending) otherThanSeen++;
            } else {
                others++;
            }
        }
        Sleep(eventPeriodMs);
    }
    report(!stalled && otherThanSeen == 0,
           "pumping only while PeekMessageA sees a message: each of " + std::to_string(timers + paints + others) +
               " windowontimer calls took the message seen (" + std::to_string(otherThanSeen) +
               " took another), the longest after " + std::to_string(longestCallMs) + " ms");
    report(timers >= 3 && paints >= 3, "pumping only while PeekMessageA sees a message, " +
                                           std::to_string(timerEvents) + " events of " +
                                           std::to_string(eventPeriodMs) + " ms: " + std::to_string(timers) +
                                           " timer messages and " + std::to_string(paints) +
                                           " paints (at least 3 of each expected)");
}

// windowmakeopen(title, 1) on its own thread, as when a terminal leaves the
// pumping to the library.
struct LoopThread {
    MakeOpenFunction windowmakeopen;
    const char* title;
    std::atomic<int> result{-1};

    static DWORD WINAPI run(void* self) {
        auto* loop = static_cast<LoopThread*>(self);
        loop->result = loop->windowmakeopen(loop->title, 1);
        return 0;
    }
};

HWND waitForChartWindow(const char* title, DWORD limitMs) {
    const DWORD start = GetTickCount();
    HWND window = nullptr;
    while ((window = findChartWindow(title)) == nullptr && GetTickCount() - start < limitMs) Sleep(20);
    return window;
}

// Returns whether the library's loop ended, so the library may be unloaded.
bool checkOwnLoop(const ChartExports& exports) {
    static const char* const title = "Chart own loop";
    LoopThread loop{exports.windowmakeopen, title};
    HANDLE thread = CreateThread(nullptr, 0, &LoopThread::run, &loop, 0, nullptr);
    HWND window = waitForChartWindow(title, 5000);
    report(window != nullptr, "windowmakeopen(title, 1) on a second thread shows its window");
    if (window != nullptr) {
        report(GetWindowThreadProcessId(window, nullptr) == GetThreadId(thread),
               "that window belongs to the looping thread");
        // A sent message is only handled while its thread pumps.
        DWORD_PTR answer = 0;
        const bool handled =
            SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, pumpCallLimitMs, &answer) != 0;
        report(handled, "the library's own loop handles the window's messages");
        Sleep(2 * repaintPeriodMs);
        report(WaitForSingleObject(thread, 0) == WAIT_TIMEOUT,
               "windowmakeopen(title, 1) is still inside its loop after two timer periods");
    }
    const DWORD closeAt = GetTickCount();
    exports.windowmakeclose();
    const bool ended = WaitForSingleObject(thread, 2 * pumpCallLimitMs) == WAIT_OBJECT_0;
    const DWORD endedAfter = GetTickCount() - closeAt;
    report(ended, "windowmakeclose from another thread ends the loop" +
                      (ended ? " after " + std::to_string(endedAfter) + " ms" : std::string(" (it did not end)")));
    if (ended) report(loop.result == 0, "windowmakeopen(title, 1) returned " + std::to_string(loop.result.load()));
    CloseHandle(thread);
    return ended;
}

// A thread of the host that opened a chart window without the library's loop
// and pumps all its messages itself, as a terminal's own threads do; it keeps
// running across the unload. A thread message ends it.
struct HostPumpThread {
    MakeOpenFunction windowmakeopen;
    const char* title;
    HANDLE opened = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> quitSeen{false};

    static DWORD WINAPI run(void* self) {
        auto* pump = static_cast<HostPumpThread*>(self);
        pump->windowmakeopen(pump->title, 0);
        SetEvent(pump->opened);
        MSG message{};
        for (;;) {
            const BOOL result = GetMessageA(&message, nullptr, 0, 0);
            if (result == 0) {
                pump->quitSeen = true;
                return 0;
            }
            if (result > 0 && message.hwnd == nullptr && message.message == WM_APP) return 0;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
};

// Sends any window that survived an unload the messages that reach the
// chart's window procedure.
void prodSurvivingWindows(const std::vector<HWND>& windows) {
    for (HWND window : windows) {
        if (!IsWindow(window)) continue;
        SendMessageA(window, WM_TIMER, 10, 0);
        InvalidateRect(window, nullptr, TRUE);
        SendMessageA(window, WM_CLOSE, 0, 0);
    }
}

// Pumps all of the calling thread's messages for `durationMs`, as a terminal
// goes on doing after unloading the library; a window left calling into the
// unmapped code would fault here. Returns whether a WM_QUIT came.
bool pumpHostThread(DWORD durationMs) {
    bool quitSeen = false;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < durationMs) {
        MSG message{};
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) quitSeen = true;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return quitSeen;
}

void checkUnloadWithWindowsOpen(HMODULE library, const std::vector<HWND>& windows) {
    report(FreeLibrary(library) != 0, "FreeLibrary with the chart windows still open");
    prodSurvivingWindows(windows);
    report(!pumpHostThread(1500), "host thread pumped 1.5 s after the unload: no fault, no WM_QUIT");
}

// A terminal loads the library again after unloading it (an expert removed
// and attached again): the new copy's window must run on the new code.
void checkReload(const char* dllPath) {
    HMODULE library = LoadLibraryA(dllPath);
    ChartExports exports;
    report(library != nullptr && findExports(library, exports), "the library loads again after the unload");
    if (library == nullptr || exports.windowmakeopen == nullptr || exports.windowontimer == nullptr) return;
    MessageBoxWatcher boxes;
    static const char* const title = "Chart reloaded";
    exports.windowmakeopen(title, 0);
    HWND window = findChartWindow(title);
    report(window != nullptr, "the reloaded library opens its window (" + std::to_string(boxes.classFailedBoxes()) +
                                  " class boxes)");
    if (window != nullptr) checkPumping(exports, window, "reloaded library's window");
    report(FreeLibrary(library) != 0, "the reloaded library unloads with its window open");
}

int finish() {
    std::printf("%d passed, %d failed\n", passedCount, failedCount);
    std::fflush(stdout);
    return failedCount == 0 ? 0 : 1;
}

int runChecks(const char* dllPath) {
    HMODULE library = LoadLibraryA(dllPath);
    report(library != nullptr, std::string("LoadLibraryA(") + dllPath + ")");
    if (library == nullptr) return finish();
    ChartExports exports;
    if (!findExports(library, exports)) return finish();

    checkAdd(exports);
    // The terminal may send ticks and settings before the window exists.
    exports.windowparam(120, 0.00001, 20, 5, 20, 2, 0, 1);
    sendFixtureTicks(exports);

    MessageBoxWatcher boxes;
    static const char* const firstTitle = "Chart first";
    const DWORD openStart = GetTickCount();
    const int firstResult = exports.windowmakeopen(firstTitle, 0);
    const DWORD openTook = GetTickCount() - openStart;
    report(firstResult == 0 && openTook < pumpCallLimitMs,
           "windowmakeopen(title, 0) returned " + std::to_string(firstResult) + " without entering a loop");
    HWND first = findChartWindow(firstTitle);
    report(first != nullptr, "the window \"Chart first\" exists");
    if (first == nullptr) return finish();
    checkWindowAsCreated(first);
    report(boxes.classFailedBoxes() == 0 && boxes.creationFailedBoxes() == 0, "the first open shows no message box");
    checkPumping(exports, first, "first window");
    checkPumpingWhatWaits(exports, first);

    SendMessageA(first, WM_CLOSE, 0, 0);
    report(IsWindow(first) && IsWindowVisible(first), "WM_CLOSE sent to the window leaves it open and visible");
    PostMessageA(first, WM_CLOSE, 0, 0);
    exports.windowontimer();
    report(IsWindow(first) && IsWindowVisible(first), "WM_CLOSE posted and pumped leaves it open and visible");

    static const char* const secondTitle = "Chart second";
    exports.windowmakeopen(secondTitle, 0);
    HWND second = findChartWindow(secondTitle);
    report(boxes.classFailedBoxes() == 1 && boxes.classFailedBoxesWithText() == 1,
           "a second windowmakeopen showed one \"Window Class Failed\" box saying \"Window Class Creation Failed\"");
    report(second != nullptr && second != first && IsWindowVisible(second),
           "the second window " + windowLabel(second) + " was created and shown all the same");
    report(IsWindowVisible(first) != 0, "the first window stays on screen");
    if (second != nullptr) checkPumping(exports, second, "second window");

    const bool loopEnded = checkOwnLoop(exports);
    report(boxes.classFailedBoxes() == 2, "the third open showed the class box too (" +
                                              std::to_string(boxes.classFailedBoxes()) + " boxes in all)");

    static const char* const hostPumpTitle = "Chart on a host thread";
    HostPumpThread hostPump{exports.windowmakeopen, hostPumpTitle};
    HANDLE hostPumpThread = CreateThread(nullptr, 0, &HostPumpThread::run, &hostPump, 0, nullptr);
    const bool hostPumpOpened = WaitForSingleObject(hostPump.opened, 5000) == WAIT_OBJECT_0;
    report(hostPumpOpened && findChartWindow(hostPumpTitle) != nullptr,
           "a host thread opened a window of its own and pumps it");
    report(boxes.classFailedBoxes() == 3 && boxes.creationFailedBoxes() == 0,
           "each open after the first showed the class box, none the creation box");

    const bool threadInside = !loopEnded || !hostPumpOpened;
    if (threadInside) {
        report(false, "unload skipped: a thread is still inside the library");
    } else {
        checkUnloadWithWindowsOpen(library, {first, second});
    }
    // Let the other thread's window run on its timer without the library.
    Sleep(3 * repaintPeriodMs);
    PostThreadMessageA(GetThreadId(hostPumpThread), WM_APP, 0, 0);
    const bool hostPumpEnded = !threadInside && WaitForSingleObject(hostPumpThread, 5000) == WAIT_OBJECT_0;
    report(hostPumpEnded && !hostPump.quitSeen,
           "the host thread that pumps its chart window across the unload: no fault, no WM_QUIT, ended on request");
    CloseHandle(hostPumpThread);
    CloseHandle(hostPump.opened);

    if (hostPumpEnded) checkReload(dllPath);
    return finish();
}

// Where the cycles are; a cycle that stays in one step far longer than a few
// timer periods ends the run with a failure naming the step.
class CycleStallReporter {
public:
    CycleStallReporter() { thread_ = CreateThread(nullptr, 0, &CycleStallReporter::run, this, 0, nullptr); }
    ~CycleStallReporter() {
        stop_ = true;
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    CycleStallReporter(const CycleStallReporter&) = delete;
    CycleStallReporter& operator=(const CycleStallReporter&) = delete;

    void enter(int cycle, const char* step) {
        cycle_ = cycle;
        step_ = step;
        stepStart_ = GetTickCount();
    }

private:
    static constexpr DWORD stallLimitMs = 20 * repaintPeriodMs;

    static DWORD WINAPI run(void* self) {
        static_cast<CycleStallReporter*>(self)->watch();
        return 0;
    }

    void watch() {
        while (!stop_) {
            Sleep(100);
            if (GetTickCount() - stepStart_.load() < stallLimitMs) continue;
            std::printf("FAIL: cycle %d hung for %lu ms in %s\n", cycle_.load(),
                        static_cast<unsigned long>(stallLimitMs), step_.load());
            std::printf("%d passed, %d failed\n", passedCount, failedCount + 1);
            std::fflush(stdout);
            ExitProcess(4);
        }
    }

    HANDLE thread_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<int> cycle_{0};
    std::atomic<const char*> step_{"start"};
    std::atomic<DWORD> stepStart_{GetTickCount()};
};

// --cycles: what goes wrong only after many loads and unloads in one
// process (a class left registered, a window or timer left behind, a leak
// that ends a load) shows in one of these cycles. Each opens the window
// without the library's loop, pumps it through a timer message and its
// paint, and unloads with the window still open.
std::string checkOneCycle(const char* dllPath, int cycle, const MessageBoxWatcher& boxes,
                          CycleStallReporter& progress) {
    const int boxesBefore = boxes.allBoxes();
    progress.enter(cycle, "LoadLibraryA");
    HMODULE library = LoadLibraryA(dllPath);
    ChartExports exports;
    if (library == nullptr) return "LoadLibraryA failed";
    if (!findExports(library, exports, false)) return "an export is missing";

    progress.enter(cycle, "windowparam and sendticks");
    exports.windowparam(120, 0.00001, 20, 5, 20, 2 + cycle % 3, cycle % 2, 1);
    sendFixtureTicks(exports);
    const std::string title = "Chart cycle " + std::to_string(cycle);
    std::string failures;
    progress.enter(cycle, "windowmakeopen");
    if (exports.windowmakeopen(title.c_str(), 0) != 0) failures += " windowmakeopen did not return 0;";
    HWND window = findChartWindow(title.c_str());
    if (window == nullptr) {
        failures += " no window;";
    } else {
        // A timer message of our own spares waiting for the real one; the
        // window procedure treats both alike.
        progress.enter(cycle, "windowontimer");
        PostMessageA(window, WM_TIMER, 10, 0);
        PumpWatchdog watchdog(window);
        bool stalled = false;
        int calls = 0;
        for (; calls < 6 && (calls < 2 || hasPendingPaint(window)); ++calls) {
            bool callStalled = false;
            watchdog.timedPump(exports.windowontimer, callStalled);
            stalled = stalled || callStalled;
        }
        if (stalled) failures += " a windowontimer call had to be woken;";
        if (hasPendingPaint(window)) failures += " no paint after " + std::to_string(calls) + " windowontimer calls;";
        exports.sendticks(1.106, 1.10613);
        progress.enter(cycle, "sendticks and the pump watchdog's end");
    }

    progress.enter(cycle, "FreeLibrary");
    if (FreeLibrary(library) == 0) failures += " FreeLibrary failed;";
    if (GetModuleHandleA(dllPath) != nullptr) failures += " the library is still mapped after FreeLibrary;";
    if (window != nullptr && IsWindow(window)) failures += " the window outlived the unload;";
    progress.enter(cycle, "pumping after the unload");
    prodSurvivingWindows({window});
    if (pumpHostThread(100)) failures += " WM_QUIT reached the host thread;";
    if (boxes.allBoxes() != boxesBefore) {
        failures += " " + std::to_string(boxes.allBoxes() - boxesBefore) + " message box(es);";
    }
    return failures;
}

int runCycles(const char* dllPath, int cycleCount) {
    MessageBoxWatcher boxes;
    CycleStallReporter progress;
    const DWORD start = GetTickCount();
    int failedCycles = 0;
    for (int cycle = 1; cycle <= cycleCount; ++cycle) {
        const std::string failures = checkOneCycle(dllPath, cycle, boxes, progress);
        // Passing cycles are counted, not listed one by one.
        if (failures.empty()) {
            passedCount++;
        } else {
            failedCycles++;
            report(false, "cycle " + std::to_string(cycle) + ":" + failures);
        }
        // Progress, so that a hung run shows where it stopped.
        if (cycle % 10 == 0) {
            std::printf("  %d cycles done after %lu ms\n", cycle, static_cast<unsigned long>(GetTickCount() - start));
            std::fflush(stdout);
        }
    }
    const DWORD cyclesTook = GetTickCount() - start;
    report(failedCycles == 0, std::to_string(cycleCount - failedCycles) + " of " + std::to_string(cycleCount) +
                                  " load, open, pump, unload cycles passed in " + std::to_string(cyclesTook) + " ms");
    progress.enter(cycleCount, "pumping after the last cycle");
    report(!pumpHostThread(1000), "host thread pumped 1 s after the last unload: no fault, no WM_QUIT");
    report(boxes.allBoxes() == 0, std::to_string(boxes.allBoxes()) + " message boxes in all the cycles");
    return finish();
}

// --capture: a fixed fixture in, the painted client area out.
bool writeRaw(const char* path, int width, int height, const std::uint32_t* pixels) {
    std::ofstream file(path, std::ios::binary);
    const auto writeLittleEndian = [&file](std::uint32_t value) {
        const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                        static_cast<unsigned char>(value >> 16),
                                        static_cast<unsigned char>(value >> 24)};
        file.write(reinterpret_cast<const char*>(bytes), 4);
    };
    writeLittleEndian(static_cast<std::uint32_t>(width));
    writeLittleEndian(static_cast<std::uint32_t>(height));
    for (long i = 0; i < static_cast<long>(width) * height; ++i) writeLittleEndian(pixels[i] & 0x00FFFFFFu);
    return static_cast<bool>(file);
}

// The character cell of the font Wine gives for the chart's "Terminal" at
// the chart's label height (14), asked for as the chart asks: the picture
// comparison leaves text cells of this size out.
void printTextCell(HWND window) {
    HDC dc = GetDC(window);
    HFONT font = CreateFontA(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FIXED_PITCH | FF_MODERN, "Terminal");
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, previous);
    DeleteObject(font);
    ReleaseDC(window, dc);
    std::printf("text cell %ldx%ld\n", static_cast<long>(metrics.tmMaxCharWidth + metrics.tmOverhang),
                static_cast<long>(metrics.tmHeight));
}

// BitBlt from the window's own DC into a top-down 32-bit DIB section; on Wine
// this reads what was painted, where PrintWindow gives a blank picture.
bool captureClientArea(HWND window, const char* outPath) {
    RECT client{};
    GetClientRect(window, &client);
    const int width = client.right;
    const int height = client.bottom;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC windowDc = GetDC(window);
    HDC memoryDc = CreateCompatibleDC(windowDc);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool written = false;
    if (bitmap != nullptr && bits != nullptr) {
        HGDIOBJ previous = SelectObject(memoryDc, bitmap);
        const bool copied = BitBlt(memoryDc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY) != 0;
        GdiFlush();
        written = copied && writeRaw(outPath, width, height, static_cast<const std::uint32_t*>(bits));
        SelectObject(memoryDc, previous);
        DeleteObject(bitmap);
    }
    DeleteDC(memoryDc);
    ReleaseDC(window, windowDc);
    std::printf("captured %dx%d client area to %s: %s\n", width, height, outPath, written ? "ok" : "failed");
    return written;
}

int runCapture(const char* dllPath, const char* ticksPath, const char* outPath, const char* settingsText) {
    FixtureTicks ticks;
    if (!readFixtureTicks(ticksPath, ticks)) {
        std::printf("cannot read ticks from %s (one \"bid,ask\" a line)\n", ticksPath);
        return 2;
    }
    int settings[7] = {};
    double priceStep = 0;
    if (settingsText != nullptr && std::sscanf(settingsText, "%d,%lf,%d,%d,%d,%d,%d,%d", &settings[0], &priceStep,
                                               &settings[1], &settings[2], &settings[3], &settings[4], &settings[5],
                                               &settings[6]) != 8) {
        std::printf("--settings wants eight comma-separated values\n");
        return 2;
    }
    HMODULE library = LoadLibraryA(dllPath);
    ChartExports exports;
    if (library == nullptr || !findExports(library, exports)) {
        std::printf("cannot load the chart from %s\n", dllPath);
        return 2;
    }
    if (settingsText != nullptr) {
        exports.windowparam(settings[0], priceStep, settings[1], settings[2], settings[3], settings[4], settings[5],
                            settings[6]);
    }
    for (const auto& tick : ticks) exports.sendticks(tick.first, tick.second);

    static const char* const title = "Chart capture";
    exports.windowmakeopen(title, 0);
    HWND window = findChartWindow(title);
    if (window == nullptr) {
        std::printf("the chart window did not open\n");
        return 2;
    }
    // Pump until a timer-driven repaint has run, as the chart shows in use.
    PumpWatchdog watchdog(window);
    bool timerSeen = false;
    bool painted = false;
    for (int call = 0; call < 12 && !painted; ++call) {
        const bool paintBefore = hasPendingPaint(window);
        bool stalled = false;
        watchdog.timedPump(exports.windowontimer, stalled);
        const bool paintAfter = hasPendingPaint(window);
        if (!paintBefore && paintAfter) timerSeen = true;
        if (timerSeen && paintBefore && !paintAfter) painted = true;
    }
    if (!painted) {
        std::printf("the chart window did not paint after a timer message\n");
        return 2;
    }
    printTextCell(window);
    return captureClientArea(window, outPath) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    SetUnhandledExceptionFilter(&reportCrash);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    if (argc == 2) return runChecks(argv[1]);
    if (argc == 4 && std::strcmp(argv[1], "--cycles") == 0 && std::atoi(argv[3]) > 0) {
        return runCycles(argv[2], std::atoi(argv[3]));
    }
    if ((argc == 5 || argc == 7) && std::strcmp(argv[1], "--capture") == 0 &&
        (argc == 5 || std::strcmp(argv[5], "--settings") == 0)) {
        return runCapture(argv[2], argv[3], argv[4], argc == 7 ? argv[6] : nullptr);
    }
    std::printf("usage: %s DLL\n       %s --cycles DLL COUNT\n       %s --capture DLL TICKS.csv OUT.raw [--settings "
                "maxVisible,priceStep,labelEvery,digits,emaPeriod,emaWidth,emaBehind,emaShift]\n",
                argv[0], argv[0], argv[0]);
    return 2;
}
