// The stand-in's recorder: the log of USER32 and GDI32 calls, injected
// failures, message boxes shown, handle numbering and resetAll.
#include "clock.h"
#include "internal.h"
#include "recorder.h"

#include <atomic>
#include <map>
#include <mutex>

namespace {

// One lock guards the call log, the pending failures and the message boxes. The handle counter is
// atomic instead, so newHandleValue can be called without taking this lock.
std::mutex recorderMutex;
std::vector<standin::Call> callLog;
std::map<std::string, int> pendingFailures;
std::vector<standin::MessageBoxShown> shownMessageBoxes;
std::atomic<std::uintptr_t> nextHandleValue{standin::detail::firstHandleValue};

}  // namespace

namespace standin {

std::vector<Call> calls() {
    std::lock_guard<std::mutex> lock(recorderMutex);
    // Returns a copy made under the lock, so the caller can read it while other threads go on
    // logging.
    return callLog;
}

void clearCalls() {
    std::lock_guard<std::mutex> lock(recorderMutex);
    callLog.clear();
}

void failNext(const std::string& function, int count) {
    std::lock_guard<std::mutex> lock(recorderMutex);
    // A count of zero or less cancels whatever is pending for the function.
    if (count <= 0) {
        pendingFailures.erase(function);
        return;
    }
    // Replaces any pending count instead of adding to it: failNext("X", 2) and then failNext("X",
    // 1) leaves one failure.
    pendingFailures[function] = count;
}

std::vector<MessageBoxShown> messageBoxes() {
    std::lock_guard<std::mutex> lock(recorderMutex);
    return shownMessageBoxes;
}

void resetAll() {
    detail::resetUser32();
    detail::resetGdi32();
    detail::resetRecorder();
    resetClocks();
}

}  // namespace standin

namespace standin::detail {

void logCall(const char* name, std::vector<std::int64_t> args, std::string text) {
    std::lock_guard<std::mutex> lock(recorderMutex);
    callLog.push_back(Call{name, std::move(args), std::move(text)});
}

bool takeInjectedFailure(const char* function) {
    std::lock_guard<std::mutex> lock(recorderMutex);
    const auto pending = pendingFailures.find(function);
    if (pending == pendingFailures.end()) return false;
    // With a count of 2, the first call leaves 1 and returns true. The second call reaches 0,
    // erases the entry and returns true. The third call finds nothing and returns false.
    if (--pending->second == 0) pendingFailures.erase(pending);
    return true;
}

void recordMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    std::lock_guard<std::mutex> lock(recorderMutex);
    shownMessageBoxes.push_back(MessageBoxShown{owner, text, caption, type});
}

// fetch_add gives the value before the increment, so handles run firstHandleValue, +1, +2 and so
// on. resetRecorder leaves the counter alone, so a handle number is not given out again after a
// reset.
std::uintptr_t newHandleValue() { return nextHandleValue.fetch_add(1); }

void resetRecorder() {
    std::lock_guard<std::mutex> lock(recorderMutex);
    callLog.clear();
    pendingFailures.clear();
    shownMessageBoxes.clear();
}

}  // namespace standin::detail
