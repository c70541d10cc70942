// The stand-in's USER32 messages: per-thread queues of posted and sent
// messages, retrieval in Windows' order with paints and timers synthesised,
// dispatch, and timers on the monotonic clock of clock.h.
#include "clock.h"
#include "recorder.h"
#include "user32_internal.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace standin::user32 {

// Runs the window procedure without the lock, which `lock` holds on entry
// and on return. Gives 0 for a window that no longer exists.
LRESULT callProcedure(std::unique_lock<std::mutex>& lock, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const Window* target = findWindow(window);
    if (target == nullptr || target->procedure == nullptr) return 0;
    const WNDPROC procedure = target->procedure;
    // The procedure pointer was read while the lock was held. Unlocking lets the procedure call
    // back into these functions, which take userMutex themselves; locking a std::mutex twice from
    // one thread is undefined behaviour.
    lock.unlock();
    const LRESULT result = procedure(window, message, wParam, lParam);
    lock.lock();
    return result;
}

}  // namespace standin::user32

namespace {

using namespace standin::user32;

// SetTimer raises any shorter period to this floor, so a request for 0 or 5 ms runs every 10 ms.
constexpr UINT minimumTimerPeriod = 10;

bool inRange(UINT message, UINT filterMin, UINT filterMax) {
    // Both bounds 0 means no message filter, as in GetMessage. Otherwise the bounds are inclusive:
    // filterMin 15 and filterMax 15 match message 15 alone.
    if (filterMin == 0 && filterMax == 0) return true;
    return message >= filterMin && message <= filterMax;
}

// A null filter accepts every window, including thread messages posted with a null window. Any
// other filter compares numeric handle values.
bool windowMatches(std::uintptr_t window, HWND filter) { return filter == nullptr || window == numberOf(filter); }

// Handles one message sent to this thread from another; false when none waits.
bool handleOneSentMessage(std::unique_lock<std::mutex>& lock) {
    // operator[] creates an empty queue for a thread that has none yet, so any thread may call
    // this.
    std::deque<std::shared_ptr<SentMessage>>& sent = queues[GetCurrentThreadId()].sent;
    if (sent.empty()) return false;
    // The shared_ptr is copied before popping, so the record outlives its queue slot while the
    // procedure runs unlocked. The waiting sender holds the other reference.
    const std::shared_ptr<SentMessage> message = sent.front();
    sent.pop_front();
    // The lock is released inside callProcedure, so other threads may queue more sends meanwhile;
    // the next call picks those up.
    message->result = callProcedure(lock, message->window, message->message, message->wParam, message->lParam);
    // done is set after result, and both are written with the lock held again, so a sender woken
    // here reads the finished result. notify_all wakes every waiter on the one condition variable,
    // and each re-checks its own condition.
    message->done = true;
    queueChanged.notify_all();
    return true;
}

void handleSentMessages(std::unique_lock<std::mutex>& lock) {
    // Drains the whole sent queue, including messages that arrived while an earlier procedure ran.
    while (handleOneSentMessage(lock)) {
    }
}

}  // namespace

namespace standin::user32 {

// SendMessageA without a log entry: the procedure runs on the window's own
// thread, at once when that is the caller's, otherwise inside that thread's
// next GetMessageA or PeekMessageA while the caller waits (and meanwhile
// handles what is sent to it).
LRESULT sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::unique_lock<std::mutex> lock(userMutex);
    const Window* target = findWindow(window);
    if (target == nullptr) return 0;
    // A send to the caller's own window nests directly, even from inside another procedure, with
    // no queueing.
    if (target->ownerThread == GetCurrentThreadId()) return callProcedure(lock, window, message, wParam, lParam);
    // The members not named here start value-initialised, so done starts false until the receiving
    // thread fills in result.
    auto sent = std::make_shared<SentMessage>(SentMessage{window, message, wParam, lParam});
    queues[target->ownerThread].sent.push_back(sent);
    queueChanged.notify_all();
    // While blocked, the sender serves sends addressed to itself, so two threads sending to each
    // other both progress. wait releases userMutex while sleeping. resetUser32 also ends this loop
    // by marking the record done.
    while (!sent->done) {
        if (!handleOneSentMessage(lock)) queueChanged.wait(lock);
    }
    return sent->result;
}

}  // namespace standin::user32

namespace {

// WM_QUIT is kept apart from other messages so GetMessageA can return FALSE for it, while
// PeekMessageA counts both as found.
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
    // Every field is cleared so a WM_PAINT or WM_QUIT result carries no stale wParam or lParam.
    // time records when the message was retrieved, truncated to 32 bits, not when it was posted.
    out = MSG{};
    out.time = static_cast<DWORD>(now);
    for (auto message = queue.posted.begin(); message != queue.posted.end(); ++message) {
        // A posted WM_QUIT bypasses the message range but must still pass the window filter.
        const bool quit = message->message == WM_QUIT;
        if (!windowMatches(numberOf(message->window), filter)) continue;
        if (!quit && !inRange(message->message, filterMin, filterMax)) continue;
        out.hwnd = message->window;
        out.message = message->message;
        out.wParam = message->wParam;
        out.lParam = message->lParam;
        // erase invalidates the iterator, which is why the function returns straight after.
        if (remove) queue.posted.erase(message);
        return quit ? Retrieved::Quit : Retrieved::Message;
    }
    // The flag set by PostQuitMessage follows every posted message and ignores both filters; hwnd
    // stays null. Clearing it on removal gives one WM_QUIT per request.
    if (queue.quitPosted) {
        out.message = WM_QUIT;
        out.wParam = static_cast<WPARAM>(queue.quitCode);
        if (remove) queue.quitPosted = false;
        return Retrieved::Quit;
    }
    // remove is not used for paints. Windows are scanned in ascending handle number, so of two
    // invalid windows, the lower number keeps getting WM_PAINT until it is painted.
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
            // The strict comparison keeps the first timer found on a tie. With two timers both due
            // at 1000, the one on the lower handle number, or earlier in its window's list, wins.
            if (timer.dueMs > now || (due != nullptr && timer.dueMs >= due->dueMs)) continue;
            due = &timer;
            dueWindow = handleFromNumber<HWND>(entry.first);
        }
    }
    if (due == nullptr) return Retrieved::Nothing;
    out.hwnd = dueWindow;
    out.message = WM_TIMER;
    out.wParam = due->id;
    // Carrying the callback in lParam lets DispatchMessageA call it directly. A null callback
    // gives lParam 0, so the window procedure gets the WM_TIMER instead.
    out.lParam = reinterpret_cast<LPARAM>(due->callback);
    // A 100 ms timer due at 1000 and removed at 1350 next falls due at 1450. A peek without
    // PM_REMOVE leaves it due.
    if (remove) due->dueMs = now + due->periodMs;
    return Retrieved::Message;
}

// When the next timer that could give the calling thread a WM_TIMER falls due.
std::optional<std::uint64_t> nextTimerDue(HWND filter, UINT filterMin, UINT filterMax) {
    if (!inRange(WM_TIMER, filterMin, filterMax)) return std::nullopt;
    const DWORD thisThread = GetCurrentThreadId();
    // Timers already due count too: the result is the earliest dueMs among matching windows of
    // this thread. Without any, nullopt makes GetMessageA wait idle.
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
    // A destroyed window, or one owned by another thread, fails the filter. GetMessageA checks
    // this on every round, since the window can be destroyed while it waits.
    const Window* window = findWindow(filter);
    return window != nullptr && window->ownerThread == GetCurrentThreadId();
}

void waitForTimer(std::unique_lock<std::mutex>& lock, std::uint64_t dueMs) {
    // In virtual clock mode the wait is handed to waitUntilMs of clock.h instead of the condition
    // variable.
    if (standin::clockMode() == standin::ClockMode::Virtual) {
        standin::waitUntilMs(dueMs);
        return;
    }
    const std::uint64_t now = standin::nowMs();
    // Leaving early when already due also keeps the unsigned subtraction below from wrapping.
    if (dueMs <= now) return;
    // Due at 1500 with now at 1200 waits at most 300 ms. Any notify, such as a post, a send or a
    // changed timer, ends the wait early so GetMessageA looks again.
    queueChanged.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(dueMs - now));
}

void waitIdle(std::unique_lock<std::mutex>& lock) {
    // Erasing by the returned iterator removes exactly this entry from the multiset. notify_all
    // wakes waitUntilThreadIdle callers so they can see the mark.
    const auto entry = idleThreads.insert(GetCurrentThreadId());
    queueChanged.notify_all();
    // There is no predicate, so any notification or spurious wakeup returns; the GetMessageA loop
    // then re-checks everything.
    queueChanged.wait(lock);
    idleThreads.erase(entry);
}

std::vector<std::int64_t> messageArgs(const MSG* message) {
    if (message == nullptr) return {};
    // Logged in the order handle number, message, wParam, lParam; a null MSG logs no arguments.
    return {handleNumber(message->hwnd), message->message, static_cast<std::int64_t>(message->wParam),
            message->lParam};
}

}  // namespace

namespace standin {

void waitUntilThreadIdle(DWORD threadId) {
    std::unique_lock<std::mutex> lock(userMutex);
    // Returns at once if the thread is already marked. A thread waiting for a timer is not marked,
    // so this keeps blocking until that thread has no timers left.
    queueChanged.wait(lock, [threadId] { return idleThreads.count(threadId) > 0; });
}

}  // namespace standin

BOOL WINAPI GetMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax) {
    logCall("GetMessageA", {handleNumber(window), filterMin, filterMax});
    // An injected failure or a null MSG returns -1, GetMessage's error value, before the lock is
    // taken.
    if (takeInjectedFailure("GetMessageA") || message == nullptr) return -1;
    std::unique_lock<std::mutex> lock(userMutex);
    for (;;) {
        // Sent messages go before any retrieval on every round, including after each wakeup.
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
        // With a timer pending the thread sleeps until it falls due. Otherwise it blocks until
        // notified and counts as idle meanwhile.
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
    // Never blocks: it serves pending sends, then looks once.
    handleSentMessages(lock);
    if (!filterUsable(window)) return FALSE;
    // Only the PM_REMOVE bit is read. A WM_QUIT returns TRUE here with message set to WM_QUIT.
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
    // Thread messages, posted with a null window, have no procedure to reach and return 0.
    if (message == nullptr || message->hwnd == nullptr) return 0;
    if (message->message == WM_TIMER && message->lParam != 0) {
        // The callback runs instead of the window procedure, without taking the lock. Its fourth
        // argument is MSG.time, the retrieval time.
        reinterpret_cast<TIMERPROC>(message->lParam)(message->hwnd, WM_TIMER, message->wParam, message->time);
        return 0;
    }
    std::unique_lock<std::mutex> lock(userMutex);
    const Window* target = findWindow(message->hwnd);
    // A message for a window of another thread is not dispatched and returns 0.
    if (target == nullptr || target->ownerThread != GetCurrentThreadId()) return 0;
    return callProcedure(lock, message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    logCall("PostMessageA", {handleNumber(window), message, static_cast<std::int64_t>(wParam), lParam});
    std::lock_guard<std::mutex> lock(userMutex);
    // A null window posts a thread message to the caller's own queue.
    DWORD thread = GetCurrentThreadId();
    if (window != nullptr) {
        const Window* target = findWindow(window);
        if (target == nullptr) return FALSE;
        thread = target->ownerThread;
    }
    // Messages are appended, so retrieve returns matching ones first in, first out.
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
    // This is a flag, not a queued message. A second call before retrieval only replaces the code,
    // so one WM_QUIT comes out, carrying the latest code.
    queue.quitPosted = true;
    queue.quitCode = exitCode;
    queueChanged.notify_all();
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
    // The first expiry is one period from now: a 50 ms timer set at 1000 is first due at 1050.
    const Timer timer{id, period, standin::nowMs() + period, callback};
    const auto existing = std::find_if(target->timers.begin(), target->timers.end(),
                                       [id](const Timer& candidate) { return candidate.id == id; });
    // Reusing an id on the same window replaces its period and callback and restarts the
    // countdown.
    if (existing != target->timers.end()) {
        *existing = timer;
    } else {
        target->timers.push_back(timer);
    }
    queueChanged.notify_all();
    // A nonzero return means success, so an id of 0 is reported as 1.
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
    // The timer goes from this window's list; a WM_TIMER already copied into an MSG can still be
    // dispatched.
    target->timers.erase(existing);
    // Wakes a GetMessageA waiting on this timer so it recomputes its next due time.
    queueChanged.notify_all();
    return TRUE;
}
