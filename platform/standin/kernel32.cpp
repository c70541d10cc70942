// KERNEL32 part of the stand-in: local time, text length, thread ids and the
// two clocks described in clock.h.
#include "clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

namespace {

std::mutex clockMutex;
bool localTimePinned = false;
SYSTEMTIME pinnedLocalTime{};
standin::ClockMode mode = standin::ClockMode::Virtual;
std::uint64_t virtualNowMs = 0;
// Captured at static initialisation, so real-mode times count from program start; resetClocks
// leaves it alone.
const auto realStart = std::chrono::steady_clock::now();

std::uint64_t realNowMs() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - realStart).count());
}

// localtime_r is the thread-safe POSIX form. Milliseconds are taken from the same `now` as the
// seconds.
SYSTEMTIME realLocalTime() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    SYSTEMTIME time{};
    // struct tm counts years from 1900 and months from 0. Its weekday numbering, with Sunday as 0,
    // matches SYSTEMTIME's.
    time.wYear = static_cast<WORD>(local.tm_year + 1900);
    time.wMonth = static_cast<WORD>(local.tm_mon + 1);
    time.wDayOfWeek = static_cast<WORD>(local.tm_wday);
    time.wDay = static_cast<WORD>(local.tm_mday);
    time.wHour = static_cast<WORD>(local.tm_hour);
    time.wMinute = static_cast<WORD>(local.tm_min);
    time.wSecond = static_cast<WORD>(local.tm_sec);
    time.wMilliseconds = static_cast<WORD>(millis);
    return time;
}

}  // namespace

namespace standin {

void setLocalTime(const SYSTEMTIME& time) {
    std::lock_guard<std::mutex> lock(clockMutex);
    pinnedLocalTime = time;
    localTimePinned = true;
}

void useRealLocalTime() {
    std::lock_guard<std::mutex> lock(clockMutex);
    localTimePinned = false;
}

void setClockMode(ClockMode newMode) {
    std::lock_guard<std::mutex> lock(clockMutex);
    if (newMode == mode) return;
    // Keep the monotonic clock continuous across the switch.
    if (newMode == ClockMode::Virtual) virtualNowMs = realNowMs();
    mode = newMode;
}

ClockMode clockMode() {
    std::lock_guard<std::mutex> lock(clockMutex);
    return mode;
}

std::uint64_t nowMs() {
    std::lock_guard<std::mutex> lock(clockMutex);
    return mode == ClockMode::Virtual ? virtualNowMs : realNowMs();
}

void advanceMs(std::uint64_t milliseconds) {
    std::unique_lock<std::mutex> lock(clockMutex);
    if (mode == ClockMode::Virtual) {
        virtualNowMs += milliseconds;
        return;
    }
    // The lock is dropped before sleeping, so other threads can still read the clock.
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void waitUntilMs(std::uint64_t deadline) {
    std::unique_lock<std::mutex> lock(clockMutex);
    if (mode == ClockMode::Virtual) {
        // The virtual clock never moves backwards; a deadline already passed changes nothing.
        if (deadline > virtualNowMs) virtualNowMs = deadline;
        return;
    }
    const std::uint64_t now = realNowMs();
    lock.unlock();
    if (deadline > now) std::this_thread::sleep_for(std::chrono::milliseconds(deadline - now));
}

void resetClocks() {
    std::lock_guard<std::mutex> lock(clockMutex);
    localTimePinned = false;
    mode = ClockMode::Virtual;
    virtualNowMs = 0;
}

}  // namespace standin

// A null pointer is ignored. The pinned value is copied under the lock, while real time is
// computed outside it.
void WINAPI GetLocalTime(SYSTEMTIME* time) {
    if (time == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(clockMutex);
        if (localTimePinned) {
            *time = pinnedLocalTime;
            return;
        }
    }
    *time = realLocalTime();
}

int WINAPI lstrlenA(LPCSTR text) {
    if (text == nullptr) return 0;
    int length = 0;
    while (text[length] != '\0') ++length;
    return length;
}

// Ids are 1, 2, 3 and so on, in the order of each thread's first call. Each stays fixed for the
// thread's life, and none is 0.
DWORD WINAPI GetCurrentThreadId() {
    static std::atomic<DWORD> nextId{1};
    thread_local const DWORD id = nextId.fetch_add(1);
    return id;
}

// In virtual mode this returns at once, having moved the clock forward.
void WINAPI Sleep(DWORD milliseconds) { standin::advanceMs(milliseconds); }

// The 64-bit count is truncated to a DWORD, so it wraps after 2^32 milliseconds, as Windows' tick
// count does.
DWORD WINAPI GetTickCount() { return static_cast<DWORD>(standin::nowMs()); }
