// Tests of the library boundary: add's wrap-around, the entry point's answers,
// and what unloading does to a chart window that still exists.
#include "fresh_chart_fixture.h"
#include "chart/chart_state.h"
#include "host/chart_window.h"
#include "host/exports.h"
#include "platform/standin/clock.h"
#include "platform/standin/recorder.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>
#include <vector>

namespace {

// Turns a handle into the signed 64-bit form in which the recorder keeps call arguments, so a
// recorded argument can be compared with a window handle.
std::int64_t number(const void* handle) { return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(handle)); }

// Gives the address of DefWindowProcA in the same form: the procedure that a recorded
// SetWindowLongPtrA call is expected to put back.
std::int64_t defaultProcedureNumber() {
    return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(&DefWindowProcA));
}

// Keeps the recorded calls with this API name, in the order they were made. An empty result means
// no such call since the last clearCalls or resetAll.
std::vector<standin::Call> callsNamed(const std::string& name) {
    std::vector<standin::Call> found;
    for (const standin::Call& call : standin::calls()) {
        if (call.name == name) found.push_back(call);
    }
    return found;
}

// The expected sums are 32-bit two's complement results. For example, INT_MAX + 1 wraps to
// INT_MIN, and INT_MAX + INT_MAX is 2^32 - 2, which wraps to -2.
struct AddCase {
    int a;
    int b;
    int sum;
};

class Add : public ::testing::TestWithParam<AddCase> {};

TEST_P(Add, sumsWithTwosComplementWrapAround) { EXPECT_EQ(add(GetParam().a, GetParam().b), GetParam().sum); }

INSTANTIATE_TEST_SUITE_P(Sums, Add,
                         ::testing::Values(AddCase{2, 3, 5}, AddCase{-5, 3, -2}, AddCase{0, 0, 0},
                                           AddCase{INT_MAX, 1, INT_MIN}, AddCase{INT_MIN, -1, INT_MAX},
                                           AddCase{INT_MAX, INT_MAX, -2}, AddCase{INT_MIN, INT_MIN, 0}));

using EntryPoint = FreshChart;

// With no window open, every reason returns TRUE. This includes detach with a null reserved
// pointer. No message box is shown and nothing is created or registered.
TEST_F(EntryPoint, acceptsEveryReasonAndShowsNothing) {
    for (DWORD reason : {DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH}) {
        EXPECT_EQ(DllMain(nullptr, reason, nullptr), TRUE) << "reason " << reason;
    }
    EXPECT_TRUE(standin::messageBoxes().empty());
    EXPECT_TRUE(callsNamed("CreateWindowExA").empty());
    EXPECT_TRUE(callsNamed("RegisterClassExA").empty());
}

TEST_F(EntryPoint, unloadDisarmsAndDestroysAWindowOfThisThread) {
    windowmakeopen("Chart", 0);
    const HWND window = chartState.chartWindow;
    ASSERT_NE(window, nullptr);
    // Clearing here drops the calls made while opening, so only the calls made by detach are
    // counted below.
    standin::clearCalls();
    EXPECT_EQ(DllMain(nullptr, DLL_PROCESS_DETACH, nullptr), TRUE);

    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(chartState.chartWindow, nullptr);
    // Exactly one KillTimer, for this window and timer id 10, shows the timer was stopped once
    // before the window went away.
    const auto kills = callsNamed("KillTimer");
    ASSERT_EQ(kills.size(), 1u);
    EXPECT_EQ(kills[0].args, (std::vector<std::int64_t>{number(window), 10}));
    const auto procedures = callsNamed("SetWindowLongPtrA");
    ASSERT_EQ(procedures.size(), 1u);
    EXPECT_EQ(procedures[0].args, (std::vector<std::int64_t>{number(window), GWLP_WNDPROC, defaultProcedureNumber()}));
    // WM_DESTROY reached the default procedure, not the chart's: no quit message.
    EXPECT_TRUE(callsNamed("PostQuitMessage").empty());
    MSG message{};
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));

    // The class went too: opening again registers it without complaint.
    windowmakeopen("Chart", 0);
    EXPECT_NE(chartState.chartWindow, nullptr);
    EXPECT_TRUE(standin::messageBoxes().empty());
}

TEST_F(EntryPoint, unloadDisarmsAWindowOfAnotherThreadWithoutDestroyingIt) {
    std::thread opener([] { windowmakeopen("Chart", 0); });
    opener.join();
    const HWND window = chartState.chartWindow;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(DllMain(nullptr, DLL_PROCESS_DETACH, nullptr), TRUE);

    EXPECT_TRUE(IsWindow(window));
    EXPECT_FALSE(KillTimer(window, repaintTimerId));
    // SetWindowLongPtrA returns the previous procedure. Getting DefWindowProcA back shows detach
    // had already swapped the procedure, even though the window belongs to the ended opener
    // thread.
    EXPECT_EQ(SetWindowLongPtrA(window, GWLP_WNDPROC, defaultProcedureNumber()), defaultProcedureNumber());
    // The class stays while its window exists, as Windows insists.
    windowmakeopen("Chart", 0);
    ASSERT_EQ(standin::messageBoxes().size(), 1u);
    EXPECT_EQ(standin::messageBoxes()[0].text, "Window Class Creation Failed");
}

TEST_F(EntryPoint, processEndLeavesTheWindowAlone) {
    windowmakeopen("Chart", 0);
    const HWND window = chartState.chartWindow;
    standin::clearCalls();
    // A non-null reserved argument marks the process ending. In that case detach makes no recorded
    // call at all, and the window stays visible.
    EXPECT_EQ(DllMain(nullptr, DLL_PROCESS_DETACH, reinterpret_cast<LPVOID>(1)), TRUE);
    EXPECT_TRUE(standin::calls().empty());
    EXPECT_TRUE(IsWindowVisible(window));
}

}  // namespace
