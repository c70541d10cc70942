// Tests of the chart window through the exports: the class and window it is
// made with, the two ways its messages are pumped, the failure message boxes,
// the timer-erase-paint chain, and pumping on one thread while others call in.
#include "fresh_chart_fixture.h"
#include "chart/chart_state.h"
#include "host/chart_window.h"
#include "host/exports.h"
#include "platform/standin/clock.h"
#include "platform/standin/recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

// The recorder stores every argument as a 64-bit integer, so handles are turned into numbers
// before they are compared with it.
std::int64_t number(const void* handle) { return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(handle)); }

// Filters a copy of the recorder's log by API name, keeping log order.
std::vector<standin::Call> callsNamed(const std::string& name) {
    std::vector<standin::Call> found;
    for (const standin::Call& call : standin::calls()) {
        if (call.name == name) found.push_back(call);
    }
    return found;
}

// The positions of `expected` in the log, in order, each after the one
// before; fails the test when one is missing.
std::vector<std::size_t> expectInOrder(const std::vector<std::string>& expected) {
    // Each name is searched for only after the previous match. On a miss the test fails and the
    // scan stops, so a shorter result means something was missing, and callers assert the size
    // before indexing.
    const auto log = standin::calls();
    std::vector<std::size_t> positions;
    std::size_t next = 0;
    for (const std::string& name : expected) {
        while (next < log.size() && log[next].name != name) ++next;
        EXPECT_LT(next, log.size()) << name << " missing or out of order";
        if (next >= log.size()) break;
        positions.push_back(next++);
    }
    return positions;
}

// Index 1 of each recorded DispatchMessageA call is the value the tests compare with message ids.
std::vector<std::int64_t> dispatchedMessages() {
    std::vector<std::int64_t> messages;
    for (const standin::Call& call : callsNamed("DispatchMessageA")) messages.push_back(call.args.at(1));
    return messages;
}

using ChartWindow = FreshChart;

// The first four recorded calls are the class setup: an icon, the arrow cursor, a small icon and
// the registration of class "SubWindow".
TEST_F(ChartWindow, classIsRegisteredWithItsIconsCursorAndBackground) {
    EXPECT_EQ(windowmakeopen("Chart", 0), 0);
    const auto log = standin::calls();
    ASSERT_GE(log.size(), 4u);
    const std::vector<std::int64_t> applicationIcon{0, 32512};
    EXPECT_EQ(log[0].name, "LoadIconA");
    EXPECT_EQ(log[0].args, applicationIcon);
    EXPECT_EQ(log[1].name, "LoadCursorA");
    EXPECT_EQ(log[1].args, applicationIcon);
    EXPECT_EQ(log[2].name, "LoadIconA");
    EXPECT_EQ(log[2].args, applicationIcon);
    EXPECT_EQ(log[3].name, "RegisterClassExA");
    EXPECT_EQ(log[3].text, "SubWindow");
    // These extra loads happen after the log copy above, so they do not move the indices being
    // checked.
    const std::int64_t icon = number(LoadIconA(nullptr, IDI_APPLICATION));
    const std::int64_t cursor = number(LoadCursorA(nullptr, IDC_ARROW));
    const auto procedure = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(&windowProcedure));
    // Besides the class name, which goes to text, the expected values follow WNDCLASSEXA field
    // order: size, styles, window procedure, both extra counts, instance, icon, cursor, background
    // brush, menu and small icon.
    EXPECT_EQ(log[3].args, (std::vector<std::int64_t>{sizeof(WNDCLASSEXA), CS_HREDRAW | CS_VREDRAW, procedure, 0, 0, 0,
                                                      icon, cursor, COLOR_WINDOW + 1, 0, icon}));
    EXPECT_TRUE(standin::messageBoxes().empty());
}

// With a run-loop slot of 0, opening creates, times and shows the window but fetches no message.
TEST_F(ChartWindow, windowIsCreatedShownAndTimedAsTheHostSees) {
    EXPECT_EQ(windowmakeopen("EURUSD ticks", 0), 0);
    const HWND window = chartState.chartWindow;
    ASSERT_NE(window, nullptr);
    const auto positions = expectInOrder({"CreateWindowExA", "SetTimer", "ShowWindow"});
    const auto log = standin::calls();
    ASSERT_EQ(positions.size(), 3u);
    const standin::Call& create = log[positions[0]];
    // CreateWindowExA is recorded as extended style, style, x, y, width, height, parent, menu,
    // instance and parameter, with class and title joined by "|" in text.
    EXPECT_EQ(create.args, (std::vector<std::int64_t>{WS_EX_COMPOSITED, WS_CAPTION | WS_THICKFRAME, 150, 150, 640,
                                                      480, 0, 0, 0, 0}));
    EXPECT_EQ(create.text, "SubWindow|EURUSD ticks");
    // The timer starts while the window is being created.
    EXPECT_EQ(log[positions[1]].args, (std::vector<std::int64_t>{number(window), 10, 500, 0}));
    EXPECT_EQ(log[positions[2]].args, (std::vector<std::int64_t>{number(window), SW_SHOWNORMAL}));
    EXPECT_TRUE(IsWindowVisible(window));
    const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    // WS_SYSMENU is in the mask to prove it is absent, so the window has a caption but no system
    // menu.
    EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_VISIBLE), WS_CAPTION | WS_THICKFRAME | WS_VISIBLE);
    EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_COMPOSITED);
    RECT client{};
    GetClientRect(window, &client);
    // The 640 x 480 window leaves a client area of 632 x 453 inside its caption and thick frame.
    EXPECT_EQ(client.right, 632);
    EXPECT_EQ(client.bottom, 453);
    char title[32];
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, "EURUSD ticks");
    EXPECT_TRUE(callsNamed("GetMessageA").empty());
}

// runLoopSlot is the second argument to windowmakeopen. runsLoop says whether that value should
// start the message loop.
struct PumpingCase {
    int runLoopSlot;
    bool runsLoop;
};

class ChartPumping : public ChartWindow, public ::testing::WithParamInterface<PumpingCase> {};

// With the close already requested, a loop handles exactly one message.
TEST_P(ChartPumping, onlyALowestByteOfOneRunsTheLoop) {
    windowmakeclose();
    EXPECT_EQ(windowmakeopen("Chart", GetParam().runLoopSlot), 0);
    EXPECT_EQ(callsNamed("GetMessageA").size(), GetParam().runsLoop ? 1u : 0u);
    EXPECT_EQ(chartState.pumpFinished.load(), GetParam().runsLoop);
    EXPECT_TRUE(IsWindowVisible(chartState.chartWindow));
}

INSTANTIATE_TEST_SUITE_P(RunLoopSlots, ChartPumping,
                         ::testing::Values(PumpingCase{1, true}, PumpingCase{257, true}, PumpingCase{2, false},
                                           PumpingCase{0, false}));

// The close is requested before the window exists, so the loop ends after the first paint but
// destroys nothing. The timer keeps posting WM_TIMER afterwards.
TEST_F(ChartWindow, closeBeforeOpenLetsTheLoopHandleOneMessageAndEnd) {
    windowmakeclose();
    windowmakeopen("Chart", 1);
    EXPECT_TRUE(chartState.pumpFinished);
    // The one message is the first paint of the new window.
    EXPECT_EQ(dispatchedMessages(), std::vector<std::int64_t>{WM_PAINT});
    // The window stays, and so does its timer.
    const HWND window = chartState.chartWindow;
    EXPECT_TRUE(IsWindowVisible(window));
    standin::advanceMs(500);
    MSG message{};
    ASSERT_TRUE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_TIMER));
}

// pumpFinished stays set for the rest of the load, so a later open with slot 1 makes a new window
// but never fetches a message. clearCalls limits the count to the second open.
TEST_F(ChartWindow, theLoopRunsAtMostOncePerLoad) {
    windowmakeclose();
    windowmakeopen("Chart", 1);
    ASSERT_TRUE(chartState.pumpFinished);
    const HWND first = chartState.chartWindow;
    standin::clearCalls();
    EXPECT_EQ(windowmakeopen("Chart", 1), 0);
    EXPECT_NE(chartState.chartWindow, first);
    EXPECT_TRUE(IsWindowVisible(chartState.chartWindow));
    EXPECT_TRUE(callsNamed("GetMessageA").empty());
}

// Registering the class again fails because it already exists. An error box with no owner reports
// this, and the window is still created from the registered class. chartWindow then names only the
// newest window, which is the one windowontimer passes as GetMessageA's window filter.
TEST_F(ChartWindow, aSecondOpenReportsTheClassAndMakesASecondWindow) {
    windowmakeopen("Chart", 0);
    const HWND first = chartState.chartWindow;
    windowmakeopen("Chart", 0);
    const HWND second = chartState.chartWindow;
    const auto boxes = standin::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].text, "Window Class Creation Failed");
    EXPECT_EQ(boxes[0].caption, "Window Class Failed");
    // 0xF0 isolates the icon bits of the message box type.
    EXPECT_EQ(boxes[0].type & 0xF0u, static_cast<UINT>(MB_ICONERROR));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_TRUE(IsWindowVisible(first));
    EXPECT_TRUE(IsWindowVisible(second));
    // The first window keeps its own timer; the exports pump only the second.
    standin::advanceMs(500);
    MSG message{};
    EXPECT_TRUE(PeekMessageA(&message, first, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    standin::clearCalls();
    windowontimer();
    const auto fetches = callsNamed("GetMessageA");
    ASSERT_EQ(fetches.size(), 1u);
    EXPECT_EQ(fetches[0].args.at(0), number(second));
}

// expectedBoxes counts the boxes after the failure. An earlier window adds the class box from the
// second registration, so that case expects 2.
struct FailedCreationCase {
    const char* name;
    bool earlierWindow;
    std::size_t expectedBoxes;
};

class ChartFailedCreation : public ChartWindow, public ::testing::WithParamInterface<FailedCreationCase> {};

// After a failed creation, open still returns 0 and chartWindow becomes null, so slot 1 runs no
// loop. The only ShowWindow is the earlier window's. windowontimer then makes no calls at all, so
// a posted thread message stays queued, and the earlier window's pending paint is no longer
// pumped.
TEST_P(ChartFailedCreation, isReportedAndLeavesNothingToPump) {
    if (GetParam().earlierWindow) windowmakeopen("Chart", 0);
    const HWND earlier = chartState.chartWindow;
    standin::failNext("CreateWindowExA");
    EXPECT_EQ(windowmakeopen("Chart", 1), 0);
    EXPECT_EQ(chartState.chartWindow, nullptr);
    const auto boxes = standin::messageBoxes();
    ASSERT_EQ(boxes.size(), GetParam().expectedBoxes);
    EXPECT_EQ(boxes.back().text, "Window Creation Failed");
    EXPECT_EQ(boxes.back().caption, "Window Creation Failed");
    EXPECT_EQ(boxes.back().type & 0xF0u, static_cast<UINT>(MB_ICONERROR));
    EXPECT_TRUE(callsNamed("GetMessageA").empty());
    EXPECT_EQ(callsNamed("ShowWindow").size(), GetParam().earlierWindow ? 1u : 0u);

    PostMessageA(nullptr, WM_USER, 0, 0);
    standin::clearCalls();
    windowontimer();
    EXPECT_TRUE(standin::calls().empty());
    MSG message{};
    EXPECT_TRUE(PeekMessageA(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE));
    if (earlier != nullptr) {
        EXPECT_TRUE(PeekMessageA(&message, earlier, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChartFailedCreation,
    ::testing::Values(FailedCreationCase{"firstOpen", false, 1}, FailedCreationCase{"afterAWindow", true, 2}),
    [](const ::testing::TestParamInfo<FailedCreationCase>& param) { return std::string(param.param.name); });

// With no window yet, windowontimer returns without fetching, and the thread message posted before
// it stays in the queue.
TEST_F(ChartWindow, windowontimerBeforeAnyWindowReturnsAtOnce) {
    PostMessageA(nullptr, WM_USER, 0, 0);
    windowontimer();
    EXPECT_TRUE(callsNamed("GetMessageA").empty());
    MSG message{};
    EXPECT_TRUE(PeekMessageA(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE));
}

// The sent WM_CLOSE returns 0 and the posted one is dispatched, yet the window survives both, so
// only windowmakeclose can end a loop. The posted message is fetched ahead of the pending
// WM_PAINT, as Windows delivers posted messages before paints.
TEST_F(ChartWindow, closeRequestsLeaveTheWindowOpen) {
    windowmakeopen("Chart", 0);
    const HWND window = chartState.chartWindow;
    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
    PostMessageA(window, WM_CLOSE, 0, 0);
    windowontimer();
    EXPECT_EQ(dispatchedMessages(), std::vector<std::int64_t>{WM_CLOSE});
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(IsWindowVisible(window));
}

TEST_F(ChartWindow, aTimerMessageInvalidatesAndTheNextCallPaintsAfterErasing) {
    windowmakeopen("Chart", 0);
    const HWND window = chartState.chartWindow;
    windowontimer();
    ASSERT_EQ(dispatchedMessages(), std::vector<std::int64_t>{WM_PAINT});

    // The window is idle now: the next call waits for the timer.
    standin::clearCalls();
    windowontimer();
    EXPECT_EQ(standin::nowMs(), 500u);
    EXPECT_EQ(dispatchedMessages(), std::vector<std::int64_t>{WM_TIMER});
    const auto invalidations = callsNamed("InvalidateRect");
    ASSERT_EQ(invalidations.size(), 1u);
    EXPECT_EQ(invalidations[0].args, (std::vector<std::int64_t>{number(window), 0, 0, 632, 453, TRUE}));
    EXPECT_TRUE(callsNamed("BeginPaint").empty());

    standin::clearCalls();
    windowontimer();
    EXPECT_EQ(standin::nowMs(), 500u);
    EXPECT_EQ(dispatchedMessages(), std::vector<std::int64_t>{WM_PAINT});
    const auto positions = expectInOrder({"BeginPaint", "GetClientRect", "GetClassLongA", "FillRect", "EndPaint"});
    ASSERT_EQ(positions.size(), 5u);
    const auto log = standin::calls();
    EXPECT_EQ(log[positions[2]].args, (std::vector<std::int64_t>{number(window), GCL_HBRBACKGROUND}));
    // The paint DC is read from EndPaint's recorded arguments, so the FillRect check is against
    // the DC of this very paint.
    const std::int64_t paintDc = log[positions[4]].args.at(1);
    EXPECT_EQ(log[positions[3]].args, (std::vector<std::int64_t>{paintDc, 0, 0, 632, 453, COLOR_WINDOW + 1}));
    // Every BeginPaint was matched by EndPaint, no GDI object outlived the paint, and no further
    // WM_PAINT is pending.
    EXPECT_EQ(standin::openPaints(), 0);
    EXPECT_EQ(standin::liveGdiObjects(), 0);
    MSG message{};
    EXPECT_FALSE(PeekMessageA(&message, window, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

// SetWindowPos to 700 x 500 gives a 692 x 473 client area. The class's redraw styles make the next
// paint cover all of it, as the rcPaint stored in chartState.paintInfo shows.
TEST_F(ChartWindow, resizingRepaintsTheWholeWindow) {
    windowmakeopen("Chart", 0);
    const HWND window = chartState.chartWindow;
    windowontimer();
    SetWindowPos(window, nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER);
    standin::clearCalls();
    windowontimer();
    EXPECT_EQ(dispatchedMessages(), std::vector<std::int64_t>{WM_PAINT});
    EXPECT_EQ(chartState.paintInfo.rcPaint.left, 0);
    EXPECT_EQ(chartState.paintInfo.rcPaint.top, 0);
    EXPECT_EQ(chartState.paintInfo.rcPaint.right, 692);
    EXPECT_EQ(chartState.paintInfo.rcPaint.bottom, 473);
    const auto fills = callsNamed("FillRect");
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills[0].args.at(3), 692);
    EXPECT_EQ(fills[0].args.at(4), 473);
}

TEST_F(ChartWindow, aFailedGetMessageIsDispatchedAsItStands) {
    windowmakeopen("Chart", 0);
    standin::failNext("GetMessageA");
    windowontimer();
    EXPECT_EQ(callsNamed("TranslateMessage").size(), 1u);
    const auto dispatched = callsNamed("DispatchMessageA");
    ASSERT_EQ(dispatched.size(), 1u);
    EXPECT_EQ(dispatched[0].args, (std::vector<std::int64_t>{0, 0, 0, 0}));
}

// WM_QUIT makes GetMessageA return 0, and that message is fetched but not dispatched.
TEST_F(ChartWindow, theQuitMessageIsNotDispatched) {
    windowmakeopen("Chart", 0);
    PostQuitMessage(0);
    windowontimer();
    EXPECT_EQ(callsNamed("GetMessageA").size(), 1u);
    EXPECT_TRUE(callsNamed("DispatchMessageA").empty());
}

// Pumping on a thread of its own while the test thread plays the host's
// other threads. The window gets no timer (SetTimer fails), so the pump
// goes idle after the first paint and the test acts at a known point.
struct PumpThreadCase {
    // name becomes the test's name through the instantiation's name generator.
    const char* name;
    int runLoopSlot;
    // Chooses whether this thread wakes the waiting pump by re-arming the timer or by posting
    // WM_USER.
    bool wakeWithTimer;
    // The message expected as the second and last one dispatched.
    UINT lastDispatched;
};

class ChartPumpThread : public ChartWindow, public ::testing::WithParamInterface<PumpThreadCase> {};

// The pump thread opens the window and then either runs the loop (slot 1) or calls windowontimer
// twice. waitUntilThreadIdle returns once that thread is blocked in GetMessageA after the first
// paint. The close is then requested and one wake message sent, so in both modes exactly that
// message follows the paint and the pump thread ends.
TEST_P(ChartPumpThread, othersCallInWhileThePumpWaitsAndCloseEndsTheLoop) {
    const PumpThreadCase& testCase = GetParam();
    standin::failNext("SetTimer");
    std::promise<DWORD> started;
    std::thread pump([&started, &testCase] {
        started.set_value(GetCurrentThreadId());
        windowmakeopen("Chart", testCase.runLoopSlot);
        if (testCase.runLoopSlot != 1) {
            windowontimer();
            windowontimer();
        }
    });
    standin::waitUntilThreadIdle(started.get_future().get());

    // The pump waits for a message without holding the chart's lock, so a
    // tick from this thread goes through.
    const bool lockFree = chartLock.try_lock();
    EXPECT_TRUE(lockFree);
    if (lockFree) {
        chartLock.unlock();
        sendticks(1.10521, 1.10534);
        EXPECT_EQ(chartState.candles.size(), 1u);
    }

    const HWND window = chartState.chartWindow;
    windowmakeclose();
    if (testCase.wakeWithTimer) {
        // The timer is set from this thread on the pump thread's window.
        SetTimer(window, repaintTimerId, 500, nullptr);
    } else {
        PostMessageA(window, WM_USER, 0, 0);
    }
    pump.join();
    const auto dispatched = dispatchedMessages();
    ASSERT_EQ(dispatched.size(), 2u);
    EXPECT_EQ(dispatched[0], WM_PAINT);
    EXPECT_EQ(dispatched[1], static_cast<std::int64_t>(testCase.lastDispatched));
    // Only the loop mode sets pumpFinished, and in neither mode is the window destroyed.
    EXPECT_EQ(chartState.pumpFinished.load(), testCase.runLoopSlot == 1);
    EXPECT_TRUE(IsWindowVisible(window));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ChartPumpThread,
    ::testing::Values(PumpThreadCase{"loopWokenByPost", 1, false, WM_USER},
                      PumpThreadCase{"loopWokenByTimer", 1, true, WM_TIMER},
                      PumpThreadCase{"windowontimerWokenByPost", 0, false, WM_USER},
                      PumpThreadCase{"windowontimerWokenByTimer", 0, true, WM_TIMER}),
    [](const ::testing::TestParamInfo<PumpThreadCase>& param) { return std::string(param.param.name); });

// Here the timer works, so the loop never goes idle for long. The close may land before the loop
// starts or while it runs, and either way it handles at least one more message and ends.
TEST_F(ChartWindow, theLoopEndsWhenClosedFromAnotherThreadWhileTimersRun) {
    std::thread pump([] { windowmakeopen("Chart", 1); });
    // The loop keeps running on its timer; whenever the close lands, it ends
    // after the next message.
    windowmakeclose();
    pump.join();
    EXPECT_TRUE(chartState.pumpFinished);
    EXPECT_FALSE(dispatchedMessages().empty());
}

}  // namespace
