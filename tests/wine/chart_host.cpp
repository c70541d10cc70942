// A stand-in for the trading terminal, run under Wine: it loads the chart DLL
// of its own width (the 64-bit one, or built for i686 the shipped 32-bit
// one) at run time, finds its six exports by name and drives them the way a
// terminal does, checking what a terminal would notice (the window, its
// message handling, the two pumping modes, the error box of a second open,
// unloading with the window still up). Each check prints one line; the exit
// code is non-zero when any failed.
//
//   chart_host [OPTIONS] DLL
//       runs the checks.
//   chart_host [OPTIONS] --cycles DLL COUNT
//       loads and unloads the library COUNT times, each time opening a window,
//       pumping it through a paint and unloading with the window still open,
//       then pumping the host thread as a terminal goes on doing.
//   chart_host [OPTIONS] --capture DLL TICKS.csv OUT.raw [--settings m,step,label,digits,period,width,behind,shift]
//       feeds the ticks of TICKS.csv (one "bid,ask" a line) after the optional
//       windowparam values, opens the window without the library's loop,
//       pumps it until it has painted and writes its client area to OUT.raw:
//       width and height as little-endian int32, then 0x00RRGGBB pixels as
//       little-endian uint32, rows top down; it also prints the size of the
//       widest character cell of the chart's font as "text cell WxH" and,
//       when the font has a fixed pitch, its advance as ", advance A".
//
// OPTIONS:
//   --single-thread  the process keeps to one thread: the checks that need
//                    threads of their own (the library's loop ended from
//                    another thread, a host thread pumping its chart across
//                    the unload) are left out, and a line "at: STEP" before
//                    each step tells where a hung run stopped. qemu-i386 runs
//                    32-bit processes with one thread only (run_wine32.sh).
//   --plain-names    32-bit: looks the exports up by their plain names, as an
//                    MQL4 #import spells them, instead of the decorated
//                    stdcall names (_sendticks@16) the shipped DLL exports.
//
// The 32-bit build calls every export through stdcall_probe.h and checks
// each call's stack and registers as a 32-bit terminal relies on them.
#include <windows.h>

#include "fixture_ticks.h"
#if defined(__i386__)
#include "stdcall_probe.h"
#endif

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

constexpr const char* chartClass = "SubWindow";
constexpr DWORD repaintPeriodMs = 500;
// Bounds against hangs, not performance figures: a call that should take at
// most one timer period gets four.
constexpr DWORD pumpCallLimitMs = 4 * repaintPeriodMs;

bool singleThread = false;
bool plainNames = false;

int passedCount = 0;
int failedCount = 0;

void report(bool passed, const std::string& what) {
    std::printf("%s: %s\n", passed ? "PASS" : "FAIL", what.c_str());
    std::fflush(stdout);
    (passed ? passedCount : failedCount)++;
}

// In a single-threaded run nothing can name the step a hung call is in, so
// each step says it is starting; the script running the host shows the last.
void reached(const std::string& step) {
    if (!singleThread) return;
    std::printf("at: %s\n", step.c_str());
    std::fflush(stdout);
}

// The six exports, in ordinal order, with the bytes of arguments each takes
// off the stack in 32-bit stdcall.
enum ExportIndex { addExport, sendticksExport, windowmakecloseExport, windowmakeopenExport, windowontimerExport,
                   windowparamExport, exportCount };
struct ExportEntry {
    const char* name;
    std::uint32_t argumentBytes;
};
constexpr ExportEntry exportTable[exportCount] = {{"add", 8},           {"sendticks", 16},    {"windowmakeclose", 0},
                                                  {"windowmakeopen", 8}, {"windowontimer", 0}, {"windowparam", 36}};

// The name a host asks GetProcAddress for: 64-bit DLLs export plain names,
// the 32-bit DLL the decorated stdcall names (and, built with plain names,
// those as well).
std::string lookupName(const ExportEntry& entry) {
#if defined(__i386__)
    if (!plainNames) return "_" + std::string(entry.name) + "@" + std::to_string(entry.argumentBytes);
#endif
    return entry.name;
}

#if defined(__i386__)
// What every probed call has shown so far; calls come from any thread.
struct StdcallTally {
    std::atomic<long> calls[exportCount] = {};
    std::atomic<long> faultyCalls{0};
};
StdcallTally stdcallTally;

// Values for EBX, ESI, EDI and EBP that a callee keeping them hands back.
constexpr std::uint32_t registerMarks[4] = {0xB0B1B2B3u, 0x51525354u, 0xD1D2D3D4u, 0xEBEAE9E8u};
constexpr const char* registerNames[4] = {"EBX", "ESI", "EDI", "EBP"};

// The first faulty calls are described, the rest counted.
void checkStdcallFrame(ExportIndex index, const StdcallFrame& frame) {
    stdcallTally.calls[index]++;
    const std::uint32_t expected = exportTable[index].argumentBytes;
    const auto popped = static_cast<std::int32_t>(frame.espAfter - frame.espBefore + frame.argumentBytes);
    std::string faults;
    if (frame.argumentBytes != expected || popped != static_cast<std::int32_t>(expected)) {
        faults += " pushed " + std::to_string(frame.argumentBytes) + " bytes, the callee took " +
                  std::to_string(popped) + " off the stack, expected " + std::to_string(expected) + ";";
    }
    for (int i = 0; i < 4; ++i) {
        if (frame.registersOut[i] != registerMarks[i]) faults += std::string(" ") + registerNames[i] + " changed;";
    }
    const int stackTopBefore = (frame.fpuStatusBefore >> 11) & 7;
    const int stackTopAfter = (frame.fpuStatusAfter >> 11) & 7;
    if (stackTopAfter != stackTopBefore) {
        faults += " " + std::to_string((stackTopBefore - stackTopAfter) & 7) + " value(s) left on the x87 stack;";
    }
    if (frame.fpuControlAfter != frame.fpuControlBefore) faults += " x87 control word changed;";
    if (faults.empty()) return;
    if (stdcallTally.faultyCalls++ < 10) {
        std::printf("  faulty 32-bit call of %s:%s\n", lookupName(exportTable[index]).c_str(), faults.c_str());
        std::fflush(stdout);
    }
}

// One line for all probed calls, if any: a fault anywhere fails it.
void reportStdcallTally() {
    std::string counts;
    long total = 0;
    for (int i = 0; i < exportCount; ++i) {
        total += stdcallTally.calls[i];
        counts += (i == 0 ? "" : ", ") + std::to_string(stdcallTally.calls[i]) + " " + exportTable[i].name;
    }
    if (total == 0) return;
    report(stdcallTally.faultyCalls == 0,
           std::to_string(total) + " export calls through stdcall pointers (" + counts + "), " +
               std::to_string(stdcallTally.faultyCalls.load()) +
               " faulty: each took its 0, 8, 16 or 36 argument bytes off the stack and kept EBX, ESI, EDI, EBP, "
               "the x87 stack and control word");
}
#endif

// The library's exports, called as a terminal calls them.
class ChartExports {
public:
    // `reportEach` prints a check per export; the load cycles only want to
    // know that all six are there.
    bool find(HMODULE library, bool reportEach = true) {
        bool all = true;
        for (int i = 0; i < exportCount; ++i) {
            const std::string name = lookupName(exportTable[i]);
            addresses_[i] = GetProcAddress(library, name.c_str());
            if (reportEach) report(addresses_[i] != nullptr, "GetProcAddress finds " + name);
            all = all && addresses_[i] != nullptr;
        }
        return all;
    }

    int add(int a, int b) const { return call<int>(addExport, a, b); }
    void sendticks(double bid, double ask) const { call<void>(sendticksExport, bid, ask); }
    void windowmakeclose() const { call<void>(windowmakecloseExport); }
    int windowmakeopen(const char* title, int runLoop) const { return call<int>(windowmakeopenExport, title, runLoop); }
    void windowontimer() const { call<void>(windowontimerExport); }
    void windowparam(int maxVisibleCandles, double priceStep, int gridLabelEvery, int priceDigits, int emaPeriod,
                     int emaPenWidth, int emaBehindCandles, int emaShift) const {
        call<void>(windowparamExport, maxVisibleCandles, priceStep, gridLabelEvery, priceDigits, emaPeriod,
                   emaPenWidth, emaBehindCandles, emaShift);
    }

private:
    template <typename Result, typename... Arguments>
    Result call(ExportIndex index, Arguments... arguments) const {
#if defined(__i386__)
        StackArguments stack;
        (stack.push(arguments), ...);
        StdcallFrame frame{};
        frame.function = reinterpret_cast<std::uintptr_t>(addresses_[index]);
        frame.argumentBytes = stack.bytes;
        frame.arguments = stack.words;
        std::memcpy(frame.registersIn, registerMarks, sizeof registerMarks);
        probeStdcall(&frame);
        checkStdcallFrame(index, frame);
        if constexpr (std::is_void_v<Result>) {
            return;
        } else {
            return static_cast<Result>(frame.eax);
        }
#else
        using Function = Result(WINAPI*)(Arguments...);
        return reinterpret_cast<Function>(reinterpret_cast<void*>(addresses_[index]))(arguments...);
#endif
    }

    FARPROC addresses_[exportCount] = {};
};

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

// Runs one windowontimer and says how long it took; `stalled` tells whether
// the watchdog had to wake it. A call that outlives its limit is woken by a
// timer of the host's on the chart window, so a missing chart timer shows as
// a failed check rather than a hung run: windowontimer's GetMessageA takes
// that timer's message like any other of the window, and dispatching it
// calls the timer's own procedure, not the chart's window procedure. Being a
// message of the pumping thread, it needs no second thread.
constexpr UINT_PTR watchdogTimerId = 0x7E57;
thread_local bool watchdogFired = false;

void CALLBACK wakeStalledPump(HWND, UINT, UINT_PTR, DWORD) { watchdogFired = true; }

DWORD timedPump(const ChartExports& exports, HWND window, bool& stalled) {
    watchdogFired = false;
    SetTimer(window, watchdogTimerId, pumpCallLimitMs, &wakeStalledPump);
    const DWORD start = GetTickCount();
    exports.windowontimer();
    const DWORD elapsed = GetTickCount() - start;
    KillTimer(window, watchdogTimerId);
    stalled = watchdogFired;
    return elapsed;
}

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
    for (int i = 0; i < calls; ++i) {
        const bool paintBefore = hasPendingPaint(window);
        bool stalled = false;
        const DWORD elapsed = timedPump(exports, window, stalled);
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
// thread while it is blocked. `ownThreadOnly` narrows the search to the
// calling thread's windows.
HWND findOwnWindow(const char* className, const char* title, bool ownThreadOnly = false) {
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, className, title)) != nullptr) {
        DWORD processId = 0;
        const DWORD threadId = GetWindowThreadProcessId(window, &processId);
        if (processId == GetCurrentProcessId() && (!ownThreadOnly || threadId == GetCurrentThreadId())) {
            return window;
        }
    }
    return nullptr;
}

// The library's message boxes dismissed so far, by caption, on all threads.
struct MessageBoxCounts {
    std::atomic<int> classFailed{0};
    std::atomic<int> classFailedWithText{0};
    std::atomic<int> creationFailed{0};

    int all() const { return classFailed.load() + creationFailed.load(); }
};
MessageBoxCounts messageBoxes;

// While it lives, dismisses the library's message boxes shown on the thread
// that made it, counting them in `messageBoxes` and checking their text,
// since a modal box would otherwise hold the test up. A box runs a message
// loop of its own on that thread, and that loop dispatches the thread's
// timers: a timer of the thread finds the box from inside it, with no second
// thread.
class MessageBoxDismisser {
public:
    MessageBoxDismisser() : timer_(SetTimer(nullptr, 0, 20, &MessageBoxDismisser::dismissBoxes)) {}
    ~MessageBoxDismisser() { KillTimer(nullptr, timer_); }
    MessageBoxDismisser(const MessageBoxDismisser&) = delete;
    MessageBoxDismisser& operator=(const MessageBoxDismisser&) = delete;

private:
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
        EnumChildWindows(box, &MessageBoxDismisser::matchChildText, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    // The box's loop handles the posted OK before it dispatches this timer
    // again (timer messages come after posted ones), so no box is counted
    // twice.
    static void CALLBACK dismissBoxes(HWND, UINT, UINT_PTR, DWORD) {
        if (HWND box = findOwnWindow("#32770", "Window Class Failed", true)) {
            if (boxShowsText(box, "Window Class Creation Failed")) messageBoxes.classFailedWithText++;
            messageBoxes.classFailed++;
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        }
        if (HWND box = findOwnWindow("#32770", "Window Creation Failed", true)) {
            messageBoxes.creationFailed++;
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        }
    }

    UINT_PTR timer_;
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
            const DWORD elapsed = timedPump(exports, window, callStalled);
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
    const ChartExports& exports;
    const char* title;
    std::atomic<int> result{-1};

    static DWORD WINAPI run(void* self) {
        auto* loop = static_cast<LoopThread*>(self);
        MessageBoxDismisser boxes;
        loop->result = loop->exports.windowmakeopen(loop->title, 1);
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
    LoopThread loop{exports, title};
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

// The library's own loop without a second thread: after windowmakeclose, a
// windowmakeopen(title, 1) handles one message of its new window and
// returns; the loop runs at most once per load, so a later one returns at
// once. Returns the two windows.
std::vector<HWND> checkOwnLoopOnOneThread(const ChartExports& exports) {
    static const char* const closedTitle = "Chart loop closed before";
    reached("windowmakeclose, then windowmakeopen(title, 1)");
    exports.windowmakeclose();
    const int closedResult = exports.windowmakeopen(closedTitle, 1);
    HWND closed = findChartWindow(closedTitle);
    report(closedResult == 0 && closed != nullptr,
           "after windowmakeclose, windowmakeopen(title, 1) opened its window and returned " +
               std::to_string(closedResult) + " (its loop ends after the first message)");

    static const char* const laterTitle = "Chart loop once per load";
    reached("a second windowmakeopen(title, 1)");
    const int laterResult = exports.windowmakeopen(laterTitle, 1);
    HWND later = findChartWindow(laterTitle);
    report(laterResult == 0 && later != nullptr && IsWindowVisible(later),
           "a later windowmakeopen(title, 1) showed its window and returned " + std::to_string(laterResult) +
               " at once: the loop runs once per load");
    report(messageBoxes.classFailed == 3 && messageBoxes.creationFailed == 0,
           "each open after the first showed the class box, none the creation box");
    return {closed, later};
}

// A thread of the host that opened a chart window without the library's loop
// and pumps all its messages itself, as a terminal's own threads do; it keeps
// running across the unload. A thread message ends it.
struct HostPumpThread {
    const ChartExports& exports;
    const char* title;
    HANDLE opened = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> quitSeen{false};

    static DWORD WINAPI run(void* self) {
        auto* pump = static_cast<HostPumpThread*>(self);
        MessageBoxDismisser boxes;
        pump->exports.windowmakeopen(pump->title, 0);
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
    const bool found = library != nullptr && exports.find(library);
    report(found, "the library loads again after the unload");
    if (!found) return;
    const int classBoxesBefore = messageBoxes.classFailed;
    static const char* const title = "Chart reloaded";
    exports.windowmakeopen(title, 0);
    HWND window = findChartWindow(title);
    report(window != nullptr, "the reloaded library opens its window (" +
                                  std::to_string(messageBoxes.classFailed - classBoxesBefore) + " class boxes)");
    if (window != nullptr) checkPumping(exports, window, "reloaded library's window");
    report(FreeLibrary(library) != 0, "the reloaded library unloads with its window open");
}

int finish() {
#if defined(__i386__)
    reportStdcallTally();
#endif
    std::printf("%d passed, %d failed\n", passedCount, failedCount);
    std::fflush(stdout);
    return failedCount == 0 ? 0 : 1;
}

int runChecks(const char* dllPath) {
    // An access fault must reach the program as one, or a fault in the
    // library would be misreported (under qemu-i386 run_wine32.sh mends the
    // fault signals for this).
    void* noAccess = VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS);
    report(noAccess != nullptr && IsBadReadPtr(noAccess, 1) != 0,
           "an access fault in this process is caught as one (IsBadReadPtr of a reserved page)");

    reached("LoadLibraryA");
    HMODULE library = LoadLibraryA(dllPath);
    report(library != nullptr, std::string("LoadLibraryA(") + dllPath + ")");
    if (library == nullptr) return finish();
    ChartExports exports;
    if (!exports.find(library)) return finish();

    checkAdd(exports);
    // The terminal may send ticks and settings before the window exists.
    exports.windowparam(120, 0.00001, 20, 5, 20, 2, 0, 1);
    sendFixtureTicks(exports);

    // With no window, windowontimer has no message to wait for; it must not
    // take the host's own.
    reached("windowontimer with no window");
    PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0);
    const DWORD noWindowStart = GetTickCount();
    exports.windowontimer();
    const DWORD noWindowTook = GetTickCount() - noWindowStart;
    MSG hostMessage{};
    const bool hostMessageKept = PeekMessageA(&hostMessage, nullptr, WM_APP, WM_APP, PM_REMOVE) != 0;
    report(hostMessageKept && noWindowTook < repaintPeriodMs,
           "windowontimer with no window returned after " + std::to_string(noWindowTook) + " ms and " +
               (hostMessageKept ? "left" : "took") + " the host thread's own message");

    MessageBoxDismisser boxes;
    static const char* const firstTitle = "Chart first";
    reached("the first windowmakeopen");
    const DWORD openStart = GetTickCount();
    const int firstResult = exports.windowmakeopen(firstTitle, 0);
    const DWORD openTook = GetTickCount() - openStart;
    report(firstResult == 0 && openTook < pumpCallLimitMs,
           "windowmakeopen(title, 0) returned " + std::to_string(firstResult) + " without entering a loop");
    HWND first = findChartWindow(firstTitle);
    report(first != nullptr, "the window \"Chart first\" exists");
    if (first == nullptr) return finish();
    checkWindowAsCreated(first);
    report(messageBoxes.all() == 0, "the first open shows no message box");
    reached("pumping the first window");
    checkPumping(exports, first, "first window");
    checkPumpingWhatWaits(exports, first);

    reached("close requests");
    SendMessageA(first, WM_CLOSE, 0, 0);
    report(IsWindow(first) && IsWindowVisible(first), "WM_CLOSE sent to the window leaves it open and visible");
    PostMessageA(first, WM_CLOSE, 0, 0);
    exports.windowontimer();
    report(IsWindow(first) && IsWindowVisible(first), "WM_CLOSE posted and pumped leaves it open and visible");

    // runLoop is a 4-byte slot of which only the lowest byte counts: 0x100
    // asks for no loop.
    static const char* const secondTitle = "Chart second";
    reached("the second windowmakeopen, runLoop 0x100");
    const int secondResult = exports.windowmakeopen(secondTitle, 0x100);
    HWND second = findChartWindow(secondTitle);
    report(secondResult == 0, "windowmakeopen(title, 0x100) returned " + std::to_string(secondResult) +
                                  " without entering a loop: only the lowest byte of runLoop counts");
    report(messageBoxes.classFailed == 1 && messageBoxes.classFailedWithText == 1,
           "a second windowmakeopen showed one \"Window Class Failed\" box saying \"Window Class Creation Failed\"");
    report(second != nullptr && second != first && IsWindowVisible(second),
           "the second window " + windowLabel(second) + " was created and shown all the same");
    report(IsWindowVisible(first) != 0, "the first window stays on screen");
    reached("pumping the second window");
    if (second != nullptr) checkPumping(exports, second, "second window");

    if (singleThread) {
        const std::vector<HWND> loopWindows = checkOwnLoopOnOneThread(exports);
        reached("FreeLibrary with the windows open");
        std::vector<HWND> windows{first, second};
        windows.insert(windows.end(), loopWindows.begin(), loopWindows.end());
        checkUnloadWithWindowsOpen(library, windows);
        reached("loading the library again");
        checkReload(dllPath);
        return finish();
    }

    const bool loopEnded = checkOwnLoop(exports);
    report(messageBoxes.classFailed == 2, "the third open showed the class box too (" +
                                              std::to_string(messageBoxes.classFailed) + " boxes in all)");

    static const char* const hostPumpTitle = "Chart on a host thread";
    HostPumpThread hostPump{exports, hostPumpTitle};
    HANDLE hostPumpThread = CreateThread(nullptr, 0, &HostPumpThread::run, &hostPump, 0, nullptr);
    const bool hostPumpOpened = WaitForSingleObject(hostPump.opened, 5000) == WAIT_OBJECT_0;
    report(hostPumpOpened && findChartWindow(hostPumpTitle) != nullptr,
           "a host thread opened a window of its own and pumps it");
    report(messageBoxes.classFailed == 3 && messageBoxes.creationFailed == 0,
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

// Where the cycles are. With a thread of its own, a cycle that stays in one
// step far longer than a few timer periods ends the run with a failure
// naming the step; in a single-threaded run each step is announced instead.
class CycleProgress {
public:
    CycleProgress() {
        if (!singleThread) thread_ = CreateThread(nullptr, 0, &CycleProgress::run, this, 0, nullptr);
    }
    ~CycleProgress() {
        if (thread_ == nullptr) return;
        stop_ = true;
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    CycleProgress(const CycleProgress&) = delete;
    CycleProgress& operator=(const CycleProgress&) = delete;

    void enter(int cycle, const char* step) {
        cycle_ = cycle;
        step_ = step;
        stepStart_ = GetTickCount();
        reached("cycle " + std::to_string(cycle) + ", " + step);
    }

private:
    static constexpr DWORD stallLimitMs = 20 * repaintPeriodMs;

    static DWORD WINAPI run(void* self) {
        static_cast<CycleProgress*>(self)->watch();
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
std::string checkOneCycle(const char* dllPath, int cycle, CycleProgress& progress) {
    const int boxesBefore = messageBoxes.all();
    progress.enter(cycle, "LoadLibraryA");
    HMODULE library = LoadLibraryA(dllPath);
    ChartExports exports;
    if (library == nullptr) return "LoadLibraryA failed";
    if (!exports.find(library, false)) return "an export is missing";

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
        bool stalled = false;
        int calls = 0;
        for (; calls < 6 && (calls < 2 || hasPendingPaint(window)); ++calls) {
            bool callStalled = false;
            timedPump(exports, window, callStalled);
            stalled = stalled || callStalled;
        }
        if (stalled) failures += " a windowontimer call had to be woken;";
        if (hasPendingPaint(window)) failures += " no paint after " + std::to_string(calls) + " windowontimer calls;";
        progress.enter(cycle, "sendticks after the paint");
        exports.sendticks(1.106, 1.10613);
    }

    progress.enter(cycle, "FreeLibrary");
    if (FreeLibrary(library) == 0) failures += " FreeLibrary failed;";
    if (GetModuleHandleA(dllPath) != nullptr) failures += " the library is still mapped after FreeLibrary;";
    if (window != nullptr && IsWindow(window)) failures += " the window outlived the unload;";
    progress.enter(cycle, "pumping after the unload");
    prodSurvivingWindows({window});
    if (pumpHostThread(100)) failures += " WM_QUIT reached the host thread;";
    if (messageBoxes.all() != boxesBefore) {
        failures += " " + std::to_string(messageBoxes.all() - boxesBefore) + " message box(es);";
    }
    return failures;
}

int runCycles(const char* dllPath, int cycleCount) {
    MessageBoxDismisser boxes;
    CycleProgress progress;
    const DWORD start = GetTickCount();
    int failedCycles = 0;
    for (int cycle = 1; cycle <= cycleCount; ++cycle) {
        const std::string failures = checkOneCycle(dllPath, cycle, progress);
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
    report(messageBoxes.all() == 0, std::to_string(messageBoxes.all()) + " message boxes in all the cycles");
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
// comparison leaves text cells of this size out. A fixed-pitch font (the
// TMPF_FIXED_PITCH bit clear, despite its name) puts the i-th character i
// advances from the text's start, which lets two Wine pictures be compared
// up to single characters of a text.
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
    std::printf("text cell %ldx%ld", static_cast<long>(metrics.tmMaxCharWidth + metrics.tmOverhang),
                static_cast<long>(metrics.tmHeight));
    if ((metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0) {
        std::printf(", advance %ld", static_cast<long>(metrics.tmAveCharWidth));
    }
    std::printf("\n");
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
    if (library == nullptr || !exports.find(library)) {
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
    bool timerSeen = false;
    bool painted = false;
    for (int call = 0; call < 12 && !painted; ++call) {
        const bool paintBefore = hasPendingPaint(window);
        bool stalled = false;
        timedPump(exports, window, stalled);
        const bool paintAfter = hasPendingPaint(window);
        if (!paintBefore && paintAfter) timerSeen = true;
        if (timerSeen && paintBefore && !paintAfter) painted = true;
    }
    if (!painted) {
        std::printf("the chart window did not paint after a timer message\n");
        return 2;
    }
    printTextCell(window);
    const bool captured = captureClientArea(window, outPath);
#if defined(__i386__)
    reportStdcallTally();
#endif
    return captured && failedCount == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    SetUnhandledExceptionFilter(&reportCrash);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    std::vector<char*> arguments(argv, argv + argc);
    for (auto option = arguments.begin() + 1; option != arguments.end();) {
        if (std::strcmp(*option, "--single-thread") == 0) {
            singleThread = true;
        } else if (std::strcmp(*option, "--plain-names") == 0) {
            plainNames = true;
        } else {
            ++option;
            continue;
        }
        option = arguments.erase(option);
    }
#if defined(__i386__)
    if (!prepareStdcallProbe()) {
        std::printf("FAIL: no thread-local slot for the stdcall probe\n0 passed, 1 failed\n");
        return 1;
    }
#endif
    const auto count = arguments.size();
    char** given = arguments.data();
    if (count == 2) return runChecks(given[1]);
    if (count == 4 && std::strcmp(given[1], "--cycles") == 0 && std::atoi(given[3]) > 0) {
        return runCycles(given[2], std::atoi(given[3]));
    }
    if ((count == 5 || count == 7) && std::strcmp(given[1], "--capture") == 0 &&
        (count == 5 || std::strcmp(given[5], "--settings") == 0)) {
        return runCapture(given[2], given[3], given[4], count == 7 ? given[6] : nullptr);
    }
    std::printf("usage: %s [--single-thread] [--plain-names] DLL\n"
                "       %s [--single-thread] [--plain-names] --cycles DLL COUNT\n"
                "       %s [--single-thread] [--plain-names] --capture DLL TICKS.csv OUT.raw [--settings "
                "maxVisible,priceStep,labelEvery,digits,emaPeriod,emaWidth,emaBehind,emaShift]\n",
                argv[0], argv[0], argv[0]);
    return 2;
}
