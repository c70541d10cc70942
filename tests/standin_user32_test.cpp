// Tests of the stand-in's USER32 logic the chart relies on: message order,
// timers on the virtual clock, waiting and cross-thread delivery, the invalid
// region with its erase flag, frame metrics, classes and window lifetime.
#include "chart/chart_state.h"
#include "platform/standin/clock.h"
#include "platform/standin/recorder.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// One record for each message that reaches recordingProcedure, keeping the message and its wParam.
struct Delivered {
    UINT message;
    WPARAM wParam;
};

// delivered is guarded by deliveredLock because the cross-thread tests run window procedures on
// the owner's thread while the test thread reads them.
std::mutex deliveredLock;
std::vector<Delivered> delivered;
// These values steer recordingProcedure's answers. SetUp resets them for every test.
LRESULT eraseResult = 1;
LRESULT createResult = 0;
bool eraseByDefault = false;

// Records every message before answering it. WM_CREATE returns createResult, and -1 makes creation
// fail. WM_ERASEBKGND returns eraseResult, or goes to the default procedure when eraseByDefault is
// set. WM_USER + 1 doubles its wParam, so 21 gives 42.
LRESULT CALLBACK recordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    {
        std::lock_guard<std::mutex> lock(deliveredLock);
        delivered.push_back(Delivered{message, wParam});
    }
    switch (message) {
    case WM_CREATE:
        return createResult;
    case WM_ERASEBKGND:
        return eraseByDefault ? DefWindowProcA(window, message, wParam, lParam) : eraseResult;
    case WM_USER + 1:
        return static_cast<LRESULT>(wParam) * 2;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Copies only the message ids, under the lock, so the comparisons can use plain vectors.
std::vector<UINT> deliveredMessages() {
    std::lock_guard<std::mutex> lock(deliveredLock);
    std::vector<UINT> messages;
    for (const Delivered& entry : delivered) messages.push_back(entry.message);
    return messages;
}

// The class background COLOR_WINDOW + 1 is what the default erase paints with. The default style
// redraws the whole client area on any change of size.
ATOM registerTestClass(const char* name, UINT style = CS_HREDRAW | CS_VREDRAW) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = style;
    windowClass.lpfnWndProc = recordingProcedure;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = name;
    return RegisterClassExA(&windowClass);
}

HWND createTestWindow(const char* className = "Test", DWORD style = WS_CAPTION | WS_THICKFRAME) {
    // The outer rectangle is at (10,20) and is 640 by 480. With the default style, the client area
    // is 632 by 453.
    return CreateWindowExA(0, className, "title", style, 10, 20, 640, 480, nullptr, nullptr, nullptr, nullptr);
}

// A shown window whose first paint has been handled, with an empty record.
HWND idleShownWindow() {
    HWND window = createTestWindow();
    ShowWindow(window, SW_SHOWNORMAL);
    MSG message{};
    while (PeekMessageA(&message, window, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    // Locked because the cross-thread tests call this from the owner thread.
    std::lock_guard<std::mutex> lock(deliveredLock);
    delivered.clear();
    return window;
}

class StandinUser32 : public ::testing::Test {
protected:
    void SetUp() override {
        standin::resetAll();
        loadChartState();
        std::lock_guard<std::mutex> lock(deliveredLock);
        delivered.clear();
        eraseResult = 1;
        createResult = 0;
        eraseByDefault = false;
        // Each test registers "Test" fresh, after resetAll has removed the previous registration.
        ASSERT_NE(registerTestClass("Test"), 0);
    }
    void TearDown() override { standin::resetAll(); }
};

// The expected order is: posted messages in posting order, then WM_QUIT, then WM_PAINT while the
// window is invalid, and WM_TIMER last. The timer comes last even though it has been due since the
// clock moved 100 ms.
TEST_F(StandinUser32, postedMessagesComeBeforeQuitThenPaintThenTimer) {
    HWND window = idleShownWindow();
    SetTimer(window, 7, 100, nullptr);
    standin::advanceMs(100);
    InvalidateRect(window, nullptr, FALSE);
    PostQuitMessage(3);
    PostMessageA(window, WM_USER, 1, 0);
    PostMessageA(window, WM_USER, 2, 0);

    MSG message{};
    ASSERT_EQ(GetMessageA(&message, window, 0, 0), TRUE);
    EXPECT_EQ(message.message, static_cast<UINT>(WM_USER));
    EXPECT_EQ(message.wParam, 1u);
    ASSERT_EQ(GetMessageA(&message, window, 0, 0), TRUE);
    EXPECT_EQ(message.wParam, 2u);
    // The quit message ignores the window filter and gives 0.
    ASSERT_EQ(GetMessageA(&message, window, 0, 0), FALSE);
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(message.wParam, 3u);
    ASSERT_EQ(GetMessageA(&message, window, 0, 0), TRUE);
    EXPECT_EQ(message.message, static_cast<UINT>(WM_PAINT));
    // WM_PAINT repeats until the window is validated.
    ASSERT_EQ(GetMessageA(&message, window, 0, 0), TRUE);
    EXPECT_EQ(message.message, static_cast<UINT>(WM_PAINT));
    // Dispatching hands WM_PAINT to DefWindowProcA, which validates the window, so the timer comes
    // out next.
    DispatchMessageA(&message);
    ASSERT_EQ(GetMessageA(&message, window, 0, 0), TRUE);
    EXPECT_EQ(message.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(message.hwnd, window);
    EXPECT_EQ(message.wParam, 7u);
}

// With the second window as filter, GetMessageA takes that window's message and skips the first
// window's earlier one. A null filter then reaches the first window's message, and afterwards the
// queue is empty.
TEST_F(StandinUser32, windowFilterLeavesOtherWindowsMessagesQueued) {
    HWND first = idleShownWindow();
    HWND second = idleShownWindow();
    PostMessageA(first, WM_USER, 1, 0);
    PostMessageA(second, WM_USER, 2, 0);
    MSG message{};
    ASSERT_EQ(GetMessageA(&message, second, 0, 0), TRUE);
    EXPECT_EQ(message.hwnd, second);
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.hwnd, first);
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
}

// With nothing queued, GetMessageA moves nowMs forward to the timer's due time instead of waiting.
// Each firing re-arms the timer from its due time, giving 500, 1000 and 1500.
TEST_F(StandinUser32, waitingForATimerJumpsTheVirtualClockToItsDueTime) {
    HWND window = idleShownWindow();
    SetTimer(window, 10, 500, nullptr);
    MSG message{};
    for (std::uint64_t due : {500u, 1000u, 1500u}) {
        ASSERT_EQ(GetMessageA(&message, window, 0, 0), TRUE);
        EXPECT_EQ(message.message, static_cast<UINT>(WM_TIMER));
        EXPECT_EQ(message.wParam, 10u);
        EXPECT_EQ(standin::nowMs(), due);
    }
}

// Being 5000 ms late gives one WM_TIMER, not ten. The next due time is 500 ms after the moment it
// was taken, at 5500, so 499 ms more gives nothing and 1 ms more gives the message.
TEST_F(StandinUser32, aLateTimerGivesOneMessageAndRearmsFromNow) {
    HWND window = idleShownWindow();
    SetTimer(window, 10, 500, nullptr);
    standin::advanceMs(5000);
    MSG message{};
    ASSERT_TRUE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_TIMER));
    EXPECT_FALSE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    standin::advanceMs(499);
    EXPECT_FALSE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    standin::advanceMs(1);
    EXPECT_TRUE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
}

// Calling SetTimer again at 400 ms moves the due time to 900 ms. So nothing is due at 800 ms, and
// the message comes at 900 ms. KillTimer succeeds once and fails for an id that is already
// stopped.
TEST_F(StandinUser32, setTimerAgainRearmsAndKillTimerStopsIt) {
    HWND window = idleShownWindow();
    SetTimer(window, 10, 500, nullptr);
    standin::advanceMs(400);
    SetTimer(window, 10, 500, nullptr);
    standin::advanceMs(400);
    MSG message{};
    EXPECT_FALSE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    standin::advanceMs(100);
    EXPECT_TRUE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    EXPECT_TRUE(KillTimer(window, 10));
    EXPECT_FALSE(KillTimer(window, 10));
    standin::advanceMs(10000);
    EXPECT_FALSE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
}

// The promise hands over the window and its thread id. waitUntilThreadIdle returns once the owner
// is waiting inside GetMessageA. With no timer set, the clock stays at 0. The post wakes the
// owner, whose dispatch records WM_USER.
TEST_F(StandinUser32, getMessageBlocksUntilAnotherThreadPosts) {
    std::promise<std::pair<HWND, DWORD>> created;
    std::thread owner([&created] {
        HWND window = idleShownWindow();
        created.set_value({window, GetCurrentThreadId()});
        MSG message{};
        GetMessageA(&message, window, 0, 0);
        DispatchMessageA(&message);
    });
    const auto [window, ownerThread] = created.get_future().get();
    standin::waitUntilThreadIdle(ownerThread);
    // The owner waits without moving the clock when nothing could come.
    EXPECT_EQ(standin::nowMs(), 0u);
    EXPECT_TRUE(PostMessageA(window, WM_USER, 5, 0));
    owner.join();
    EXPECT_EQ(deliveredMessages(), std::vector<UINT>{WM_USER});
}

// SendMessageA to another thread's window returns only after the owner has run the procedure,
// which answers 42 for 21. The post afterwards gives GetMessageA something to return, so join can
// finish.
TEST_F(StandinUser32, sendMessageFromAnotherThreadRunsOnTheOwnersThread) {
    std::promise<std::pair<HWND, DWORD>> created;
    std::thread owner([&created] {
        HWND window = idleShownWindow();
        created.set_value({window, GetCurrentThreadId()});
        MSG message{};
        // The sent message is handled inside this wait; the post ends it.
        GetMessageA(&message, window, 0, 0);
    });
    const auto [window, ownerThread] = created.get_future().get();
    standin::waitUntilThreadIdle(ownerThread);
    EXPECT_EQ(SendMessageA(window, WM_USER + 1, 21, 0), 42);
    PostMessageA(window, WM_USER, 0, 0);
    owner.join();
}

// On a thread that does not own the window: GetMessageA for the window gives -1, a null-filter
// peek finds nothing, dispatching the empty MSG gives 0, and DestroyWindow fails. The posted
// message stays queued for the owner.
TEST_F(StandinUser32, messagesOfAnotherThreadsWindowCannotBeTaken) {
    HWND window = idleShownWindow();
    std::thread other([window] {
        MSG message{};
        EXPECT_EQ(GetMessageA(&message, window, 0, 0), -1);
        EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(DispatchMessageA(&message), 0);
        EXPECT_FALSE(DestroyWindow(window));
    });
    PostMessageA(window, WM_USER, 0, 0);
    other.join();
    MSG message{};
    EXPECT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_TRUE(IsWindow(window));
}

struct InvalidationCase {
    const char* name;
    // One InvalidateRect call for each flag. eraseResult is what WM_ERASEBKGND answers, and
    // expectFErase is the value BeginPaint should write to fErase.
    std::vector<BOOL> eraseFlags;
    LRESULT eraseResult;
    bool expectEraseMessage;
    BOOL expectFErase;
};

class StandinInvalidation : public StandinUser32, public ::testing::WithParamInterface<InvalidationCase> {};

// The rectangles are 20 wide, at left 10, 110 and so on. WM_ERASEBKGND is sent, with the DC as
// wParam, if any call asked for an erase. fErase is TRUE only when the procedure returned 0,
// meaning the erase was left undone.
TEST_P(StandinInvalidation, beginPaintErasesWhenAnyInvalidationAskedForIt) {
    const InvalidationCase& testCase = GetParam();
    HWND window = idleShownWindow();
    eraseResult = testCase.eraseResult;
    LONG left = 10;
    for (BOOL erase : testCase.eraseFlags) {
        const RECT area{left, 5, left + 20, 30};
        InvalidateRect(window, &area, erase);
        left += 100;
    }
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(window, &paint);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(paint.hdc, dc);
    EXPECT_EQ(paint.fErase, testCase.expectFErase);
    // The bounding rectangle of everything invalidated.
    EXPECT_EQ(paint.rcPaint.left, 10);
    EXPECT_EQ(paint.rcPaint.top, 5);
    // left has been moved past the last rectangle, so taking away 100 gives that rectangle's left.
    // With two flags, this is 110 + 20 = 130.
    EXPECT_EQ(paint.rcPaint.right, left - 100 + 20);
    EXPECT_EQ(paint.rcPaint.bottom, 30);
    std::vector<UINT> expected;
    if (testCase.expectEraseMessage) expected.push_back(WM_ERASEBKGND);
    EXPECT_EQ(deliveredMessages(), expected);
    if (testCase.expectEraseMessage) {
        // Read without the lock because only this thread runs procedures here.
        EXPECT_EQ(delivered.front().wParam, reinterpret_cast<WPARAM>(dc));
    }
    EndPaint(window, &paint);
    EXPECT_EQ(standin::openPaints(), 0);
    MSG message{};
    // EndPaint validates the window, so no WM_PAINT remains.
    EXPECT_FALSE(PeekMessageA(&message, window, WM_PAINT, WM_PAINT, PM_REMOVE));
}

INSTANTIATE_TEST_SUITE_P(
    EraseFlag, StandinInvalidation,
    ::testing::Values(InvalidationCase{"noErase", {FALSE, FALSE}, 1, false, FALSE},
                      InvalidationCase{"eraseFirst", {TRUE, FALSE}, 1, true, FALSE},
                      InvalidationCase{"eraseLast", {FALSE, TRUE}, 1, true, FALSE},
                      InvalidationCase{"eraseNotDone", {TRUE}, 0, true, TRUE}),
    [](const ::testing::TestParamInfo<InvalidationCase>& param) { return std::string(param.param.name); });

// Invalidating a hidden window queues nothing. ShowWindow returns FALSE because the window was
// hidden before. Showing it invalidates the whole 632 by 453 client area with an erase, so
// BeginPaint sends WM_ERASEBKGND.
TEST_F(StandinUser32, hiddenWindowsGetNoPaintAndShowingInvalidatesAll) {
    HWND window = createTestWindow();
    InvalidateRect(window, nullptr, FALSE);
    MSG message{};
    EXPECT_FALSE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    EXPECT_FALSE(ShowWindow(window, SW_SHOWNORMAL));
    ASSERT_TRUE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_PAINT));
    PAINTSTRUCT paint{};
    BeginPaint(window, &paint);
    EndPaint(window, &paint);
    EXPECT_EQ(paint.rcPaint.right, 632);
    EXPECT_EQ(paint.rcPaint.bottom, 453);
    EXPECT_EQ(deliveredMessages(), std::vector<UINT>({WM_CREATE, WM_ERASEBKGND}));
}

struct FrameCase {
    DWORD style;
    LONG clientWidth;
    LONG clientHeight;
};

class StandinFrame : public StandinUser32, public ::testing::WithParamInterface<FrameCase> {};

// The outer rectangle keeps the requested (10,20) and 640 by 480 size. The frame takes 8 by 27
// with a caption and a thick frame, 8 by 8 with a thick frame alone, and nothing for
// WS_OVERLAPPED.
TEST_P(StandinFrame, clientAreaIsTheWindowLessWinesFrame) {
    HWND window = createTestWindow("Test", GetParam().style);
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.right, 650);
    EXPECT_EQ(rect.bottom, 500);
    ASSERT_TRUE(GetClientRect(window, &rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, GetParam().clientWidth);
    EXPECT_EQ(rect.bottom, GetParam().clientHeight);
}

INSTANTIATE_TEST_SUITE_P(Styles, StandinFrame,
                         ::testing::Values(FrameCase{WS_CAPTION | WS_THICKFRAME, 632, 453},
                                           FrameCase{WS_THICKFRAME, 632, 472}, FrameCase{WS_OVERLAPPED, 640, 480}));

// Visibility appears in the style only after ShowWindow. GetWindowTextA returns the length without
// the terminator. A 3-byte buffer lets GetClassNameA copy 2 characters and the terminator, and it
// returns 2.
TEST_F(StandinUser32, stylesReadBackWithTheBitsTheSystemAdds) {
    HWND window = CreateWindowExA(WS_EX_COMPOSITED, "Test", "title", WS_CAPTION | WS_THICKFRAME, 0, 0, 640, 480,
                                  nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE, 0);
    EXPECT_FALSE(IsWindowVisible(window));
    ShowWindow(window, SW_SHOWNORMAL);
    EXPECT_TRUE(IsWindowVisible(window));
    // The values Wine reads back for this window.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), 0x14C40000u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)), 0x02000100u);
    char text[16];
    EXPECT_EQ(GetWindowTextA(window, text, sizeof text), 5);
    EXPECT_STREQ(text, "title");
    EXPECT_EQ(GetClassNameA(window, text, 3), 2);
    EXPECT_STREQ(text, "Te");
    EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), GetCurrentThreadId());
}

struct ResizeCase {
    const char* name;
    UINT classStyle;
    int width;
    int height;
    RECT expectedPaint;
};

class StandinResize : public StandinUser32, public ::testing::WithParamInterface<ResizeCase> {};

// Once the first paint has been handled, the resize delivers only WM_SIZE. The client area shrinks
// by the same 8 by 27 frame, and rcPaint shows what the resize invalidated.
TEST_P(StandinResize, growingTheWindowInvalidatesPerClassStyle) {
    const ResizeCase& testCase = GetParam();
    ASSERT_NE(registerTestClass("Resizable", testCase.classStyle), 0);
    HWND window = createTestWindow("Resizable");
    ShowWindow(window, SW_SHOWNORMAL);
    MSG message{};
    while (PeekMessageA(&message, window, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    {
        std::lock_guard<std::mutex> lock(deliveredLock);
        delivered.clear();
    }
    ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, testCase.width, testCase.height, SWP_NOMOVE | SWP_NOZORDER));
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, testCase.width - 8);
    EXPECT_EQ(client.bottom, testCase.height - 27);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].message, static_cast<UINT>(WM_SIZE));
    PAINTSTRUCT paint{};
    BeginPaint(window, &paint);
    EndPaint(window, &paint);
    const RECT& expected = testCase.expectedPaint;
    EXPECT_EQ(paint.rcPaint.left, expected.left);
    EXPECT_EQ(paint.rcPaint.top, expected.top);
    EXPECT_EQ(paint.rcPaint.right, expected.right);
    EXPECT_EQ(paint.rcPaint.bottom, expected.bottom);
}

// Without the redraw style for the direction that changed, only the strip
// the growth uncovered needs painting.
INSTANTIATE_TEST_SUITE_P(
    ClassStyles, StandinResize,
    ::testing::Values(ResizeCase{"bothWider", CS_HREDRAW | CS_VREDRAW, 700, 480, RECT{0, 0, 692, 453}},
                      ResizeCase{"verticalTaller", CS_VREDRAW, 640, 500, RECT{0, 0, 632, 473}},
                      ResizeCase{"horizontalTaller", CS_HREDRAW, 640, 500, RECT{0, 453, 632, 473}},
                      ResizeCase{"noneWider", 0, 700, 480, RECT{632, 0, 692, 453}}),
    [](const ::testing::TestParamInfo<ResizeCase>& param) { return std::string(param.param.name); });

// With class style 0, a smaller size uncovers nothing, so no WM_PAINT is queued.
TEST_F(StandinUser32, shrinkingWithoutRedrawStylesPaintsNothing) {
    ASSERT_NE(registerTestClass("Plain", 0), 0);
    HWND window = createTestWindow("Plain");
    ShowWindow(window, SW_SHOWNORMAL);
    MSG message{};
    while (PeekMessageA(&message, window, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    SetWindowPos(window, nullptr, 0, 0, 600, 400, SWP_NOMOVE);
    EXPECT_FALSE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
}

// Class names compare without regard to case: "TEST" cannot be registered again, and "test"
// unregisters "Test". Unregistering is refused while a window of the class exists. After
// unregistering, creation fails until the class is registered again.
TEST_F(StandinUser32, aClassRegistersOnceUntilUnregisteredAndNotWhileItHasWindows) {
    EXPECT_EQ(registerTestClass("Test"), 0);
    EXPECT_EQ(registerTestClass("TEST"), 0);
    HWND window = createTestWindow();
    EXPECT_FALSE(UnregisterClassA("Test", nullptr));
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_TRUE(UnregisterClassA("test", nullptr));
    EXPECT_FALSE(UnregisterClassA("Test", nullptr));
    EXPECT_EQ(createTestWindow(), nullptr);
    EXPECT_NE(registerTestClass("Test"), 0);
}

// The class brush reads back as COLOR_WINDOW + 1. SetClassLongPtrA answers the previous class
// procedure.
TEST_F(StandinUser32, classValuesReadAndChangeThroughAWindow) {
    HWND window = createTestWindow();
    EXPECT_EQ(GetClassLongA(window, GCL_HBRBACKGROUND), static_cast<DWORD>(COLOR_WINDOW + 1));
    const auto defaultProcedure = reinterpret_cast<LONG_PTR>(&DefWindowProcA);
    EXPECT_EQ(SetClassLongPtrA(window, GCLP_WNDPROC, defaultProcedure),
              reinterpret_cast<ULONG_PTR>(&recordingProcedure));
    // The class procedure serves windows made afterwards; this one keeps its own.
    HWND later = createTestWindow();
    // later was made after the class change, so its procedure is already DefWindowProcA, and
    // setting it again returns the same value.
    EXPECT_EQ(SetWindowLongPtrA(later, GWLP_WNDPROC, defaultProcedure), defaultProcedure);
    EXPECT_EQ(SetWindowLongPtrA(window, GWLP_WNDPROC, defaultProcedure),
              reinterpret_cast<LONG_PTR>(&recordingProcedure));
}

// An unknown class fails before any message is sent. When WM_CREATE answers -1, WM_DESTROY is sent
// and creation returns null.
TEST_F(StandinUser32, creationFailsForAnUnknownClassOrWhenCreateRefuses) {
    EXPECT_EQ(createTestWindow("Unknown"), nullptr);
    createResult = -1;
    EXPECT_EQ(createTestWindow(), nullptr);
    EXPECT_EQ(deliveredMessages(), std::vector<UINT>({WM_CREATE, WM_DESTROY}));
}

// Destroying the window sends only WM_DESTROY and drops its posted message and its timer, so even
// 1000 ms later nothing is queued. Destroying it again and KillTimer both fail.
TEST_F(StandinUser32, destroyingForgetsTheWindowsMessagesAndTimers) {
    HWND window = idleShownWindow();
    SetTimer(window, 10, 500, nullptr);
    PostMessageA(window, WM_USER, 0, 0);
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(deliveredMessages(), std::vector<UINT>{WM_DESTROY});
    MSG message{};
    standin::advanceMs(1000);
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_FALSE(KillTimer(window, 10));
}

// With eraseByDefault set, WM_ERASEBKGND goes to DefWindowProcA, which fills the whole 632 by 453
// client area with the class brush, white for COLOR_WINDOW. WM_CLOSE sent through the default
// procedure destroys the window, and the call answers 0.
TEST_F(StandinUser32, defaultProcedureDestroysOnCloseAndErasesWithTheClassBrush) {
    HWND window = idleShownWindow();
    eraseByDefault = true;
    InvalidateRect(window, nullptr, TRUE);
    PAINTSTRUCT paint{};
    BeginPaint(window, &paint);
    EndPaint(window, &paint);
    const standin::Picture picture = standin::windowPicture(window);
    ASSERT_EQ(picture.width, 632);
    ASSERT_EQ(picture.height, 453);
    EXPECT_EQ(picture.at(0, 0), 0xFFFFFFu);
    EXPECT_EQ(picture.at(631, 452), 0xFFFFFFu);
    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(window));
}

struct InjectedFailureCase {
    const char* function;
};

class StandinInjectedFailure : public StandinUser32, public ::testing::WithParamInterface<InjectedFailureCase> {};

TEST_P(StandinInjectedFailure, failsOnceThenWorks) {
    HWND window = idleShownWindow();
    const std::string function = GetParam().function;
    // Makes one call of the named function. The final branch covers BeginPaint.
    auto attempt = [&]() -> bool {
        if (function == "RegisterClassExA") {
            // Unregisters "Other" first, so the second attempt can register it even though the
            // first attempt's state may differ.
            UnregisterClassA("Other", nullptr);
            return registerTestClass("Other") != 0;
        }
        if (function == "CreateWindowExA") return createTestWindow() != nullptr;
        if (function == "SetTimer") return SetTimer(window, 1, 100, nullptr) != 0;
        if (function == "GetClientRect") {
            RECT rect{};
            return GetClientRect(window, &rect) != FALSE;
        }
        if (function == "GetMessageA") {
            PostMessageA(window, WM_USER, 0, 0);
            MSG message{};
            return GetMessageA(&message, window, 0, 0) != -1;
        }
        PAINTSTRUCT paint{};
        const bool painted = BeginPaint(window, &paint) != nullptr;
        if (painted) EndPaint(window, &paint);
        return painted;
    };
    // Arms a single failure, so only the first attempt fails.
    standin::failNext(function);
    EXPECT_FALSE(attempt());
    EXPECT_TRUE(attempt());
}

INSTANTIATE_TEST_SUITE_P(Functions, StandinInjectedFailure,
                         ::testing::Values(InjectedFailureCase{"RegisterClassExA"},
                                           InjectedFailureCase{"CreateWindowExA"}, InjectedFailureCase{"SetTimer"},
                                           InjectedFailureCase{"GetClientRect"}, InjectedFailureCase{"GetMessageA"},
                                           InjectedFailureCase{"BeginPaint"}),
                         [](const ::testing::TestParamInfo<InjectedFailureCase>& param) {
                             return std::string(param.param.function);
                         });

// Repeated loads give the same icon handle, which differs from the cursor's handle and fits in 32
// bits. Resource id 1 with a null instance gives null.
TEST_F(StandinUser32, systemIconsAndCursorsHaveDistinctLastingHandles) {
    const HICON icon = LoadIconA(nullptr, IDI_APPLICATION);
    const HCURSOR cursor = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(cursor, nullptr);
    EXPECT_NE(static_cast<void*>(icon), static_cast<void*>(cursor));
    EXPECT_EQ(LoadIconA(nullptr, IDI_APPLICATION), icon);
    EXPECT_LE(reinterpret_cast<std::uintptr_t>(icon), 0xFFFFFFFFu);
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
}

// MessageBoxA answers IDOK at once and records the text, caption and type. MB_OK is 0, so the
// stored type is MB_ICONERROR alone. The log joins text and caption with '|' and lists the owner
// as 0.
TEST_F(StandinUser32, messageBoxesAreRecordedAndAnsweredAtOnce) {
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_OK | MB_ICONERROR), IDOK);
    const auto boxes = standin::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "text");
    EXPECT_EQ(boxes[0].caption, "caption");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONERROR));
    const auto log = standin::calls();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().name, "MessageBoxA");
    EXPECT_EQ(log.back().text, "text|caption");
    EXPECT_EQ(log.back().args, (std::vector<std::int64_t>{0, MB_ICONERROR}));
}

}  // namespace
