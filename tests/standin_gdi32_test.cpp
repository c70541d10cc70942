// Tests of the stand-in's GDI32 logic: the objects a DC starts with and
// SelectObject's answers, tracking of created, selected and wrongly deleted
// objects, and that drawing uses what is selected into the DC.
#include "chart/chart_state.h"
#include "platform/standin/recorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>

namespace {

// Picture pixels read as 0xRRGGBB, the byte order reversed from a COLORREF made by RGB. So RGB(0,
// 0, 255) reads back as 0x0000FF, and RGB(0x12, 0x34, 0x56) reads back as 0x123456.
constexpr std::uint32_t bluePixel = 0x0000FF;
constexpr std::uint32_t whitePixel = 0xFFFFFF;

// Returning 1 for WM_ERASEBKGND reports the background as erased, so the pictures hold only what
// the tests draw. Every other message gets 0.
LRESULT CALLBACK quietProcedure(HWND, UINT message, WPARAM, LPARAM) { return message == WM_ERASEBKGND ? 1 : 0; }

class StandinGdi32 : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears what an earlier test left behind, so the "Canvas" class can be registered again
        // here.
        standin::resetAll();
        loadChartState();
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = quietProcedure;
        windowClass.lpszClassName = "Canvas";
        ASSERT_NE(RegisterClassExA(&windowClass), 0);
        // With a caption and a thick frame, the frame takes 8 pixels of width and 27 of height. So
        // this 108 by 127 window has the 100 by 100 client area that fillBlue and the pixel checks
        // assume.
        window = CreateWindowExA(0, "Canvas", "", WS_CAPTION | WS_THICKFRAME, 0, 0, 108, 127, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        // Showing the window invalidates its whole client area, which gives BeginPaint a paint to
        // open.
        ShowWindow(window, SW_SHOWNORMAL);
        dc = BeginPaint(window, &paint);
        ASSERT_NE(dc, nullptr);
    }
    // Resets again, so the windows and GDI objects made here are not counted in the next test.
    void TearDown() override { standin::resetAll(); }

    // Paints the 100 by 100 client area blue.
    void fillBlue() {
        const RECT all{0, 0, 100, 100};
        const HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        FillRect(dc, &all, blue);
        // FillRect takes the brush as an argument without selecting it, so the brush can be
        // deleted at once.
        DeleteObject(blue);
    }

    HWND window = nullptr;
    PAINTSTRUCT paint{};
    HDC dc = nullptr;
};

// The first selection of each kind answers the object the DC started with. The test expects these
// starting objects to be non-null, different from each other, and small handle values below
// 0x1000. Selecting them back answers the created objects and brings the selected count to 0.
TEST_F(StandinGdi32, selectObjectAnswersThePreviousObjectOfTheSameKind) {
    const HPEN pen = CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
    const HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
    const HFONT font = CreateFontA(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Terminal");
    const HGDIOBJ stockPen = SelectObject(dc, pen);
    const HGDIOBJ stockBrush = SelectObject(dc, brush);
    const HGDIOBJ stockFont = SelectObject(dc, font);
    for (HGDIOBJ stock : {stockPen, stockBrush, stockFont}) {
        ASSERT_NE(stock, nullptr);
        EXPECT_LT(reinterpret_cast<std::uintptr_t>(stock), 0x1000u);
    }
    EXPECT_NE(stockPen, stockBrush);
    EXPECT_NE(stockBrush, stockFont);
    // Counts only created objects that are currently selected. The starting objects are not
    // counted, which is why selecting them back gives 0.
    EXPECT_EQ(standin::selectedGdiObjects(), 3);
    EXPECT_EQ(SelectObject(dc, stockPen), static_cast<HGDIOBJ>(pen));
    EXPECT_EQ(SelectObject(dc, stockFont), static_cast<HGDIOBJ>(font));
    EXPECT_EQ(SelectObject(dc, stockBrush), static_cast<HGDIOBJ>(brush));
    EXPECT_EQ(standin::selectedGdiObjects(), 0);
    // Stock objects survive DeleteObject.
    EXPECT_TRUE(DeleteObject(stockPen));
    EXPECT_EQ(SelectObject(dc, stockPen), stockPen);
}

// The handle 0x7FFFFFF0 was never created. Used as an object or as a DC, it makes SelectObject
// answer null. A pen that has been deleted also gives null, and a second DeleteObject on it fails.
TEST_F(StandinGdi32, selectObjectGivesNullForWhatIsNotThere) {
    const HPEN pen = CreatePen(PS_SOLID, 1, 0);
    EXPECT_EQ(SelectObject(dc, reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(0x7FFFFFF0))), nullptr);
    EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(static_cast<std::uintptr_t>(0x7FFFFFF0)), pen), nullptr);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_EQ(SelectObject(dc, pen), nullptr);
}

// Deleting a selected object fails, leaves it live and adds one to deletionsWhileSelected. Once
// the starting pen is selected back, the delete succeeds. The counter stays at 1 because it counts
// refused deletions, not objects.
TEST_F(StandinGdi32, deletingASelectedObjectIsRefusedAndCounted) {
    const HPEN pen = CreatePen(PS_SOLID, 1, 0);
    const HGDIOBJ previous = SelectObject(dc, pen);
    EXPECT_EQ(standin::liveGdiObjects(), 1);
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_EQ(standin::deletionsWhileSelected(), 1);
    EXPECT_EQ(standin::liveGdiObjects(), 1);
    SelectObject(dc, previous);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(standin::liveGdiObjects(), 0);
    EXPECT_EQ(standin::deletionsWhileSelected(), 1);
}

// EndPaint closes the paint without unselecting anything, so the brush still counts as selected
// and cannot be deleted. The handle BeginPaint gave now refuses both selection and drawing.
TEST_F(StandinGdi32, aPaintEndedWithAnObjectSelectedKeepsItSelected) {
    const HBRUSH brush = CreateSolidBrush(0);
    SelectObject(dc, brush);
    EndPaint(window, &paint);
    EXPECT_EQ(standin::openPaints(), 0);
    EXPECT_EQ(standin::selectedGdiObjects(), 1);
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_EQ(standin::liveGdiObjects(), 1);
    // The ended DC draws no more.
    EXPECT_EQ(SelectObject(dc, brush), nullptr);
    EXPECT_FALSE(LineTo(dc, 1, 1));
}

TEST_F(StandinGdi32, setTextColorAnswersThePreviousColour) {
    // A new DC starts with black text. A null DC answers CLR_INVALID, 0xFFFFFFFF.
    EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), RGB(0, 0, 0));
    EXPECT_EQ(SetTextColor(dc, RGB(4, 5, 6)), RGB(1, 2, 3));
    EXPECT_EQ(SetTextColor(nullptr, RGB(4, 5, 6)), 0xFFFFFFFFu);
}

// One FillRect case: a factory that makes the brush, the result FillRect should give, and the
// pixel expected inside the filled square.
struct FillCase {
    const char* name;
    std::function<HBRUSH()> brush;
    int result;
    std::uint32_t pixel;
};

class StandinFill : public StandinGdi32, public ::testing::WithParamInterface<FillCase> {};

// The square's right and bottom edges are exclusive, so (19,19) takes the brush and (20,20) stays
// blue. In a failing case, (10,10) also stays blue.
TEST_P(StandinFill, fillRectUsesTheBrushColour) {
    fillBlue();
    const RECT area{10, 10, 20, 20};
    EXPECT_EQ(FillRect(dc, &area, GetParam().brush()), GetParam().result);
    const standin::Picture picture = standin::windowPicture(window);
    EXPECT_EQ(picture.at(10, 10), GetParam().pixel);
    EXPECT_EQ(picture.at(19, 19), GetParam().pixel);
    EXPECT_EQ(picture.at(20, 20), bluePixel);
}

// A system-colour brush is the colour index plus one, taken as a handle, in the same form that
// hbrBackground uses.
HBRUSH systemBrush(int colour) { return reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(colour + 1)); }

// COLOR_WINDOW + 1 paints white. Index 0 gives handle 1, which FillRect rejects. A pen handle
// passed as a brush also fails and paints nothing. The name field becomes the test name.
INSTANTIATE_TEST_SUITE_P(
    Brushes, StandinFill,
    ::testing::Values(FillCase{"windowColour", [] { return systemBrush(COLOR_WINDOW); }, 1, whitePixel},
                      FillCase{"solid", [] { return CreateSolidBrush(RGB(0x12, 0x34, 0x56)); }, 1, 0x123456},
                      FillCase{"unknownSystemColour", [] { return systemBrush(0); }, 0, bluePixel},
                      FillCase{"penIsNoBrush", [] { return reinterpret_cast<HBRUSH>(CreatePen(PS_SOLID, 1, 0)); }, 0,
                               bluePixel}),
    [](const ::testing::TestParamInfo<FillCase>& param) { return std::string(param.param.name); });

// The current position of a new DC is (0,0), which the first MoveToEx reports. LineTo moves the
// position to its end point, so the next MoveToEx reports x 50.
TEST_F(StandinGdi32, linesStartAtTheCurrentPositionInThePenColour) {
    fillBlue();
    const HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    const HGDIOBJ previous = SelectObject(dc, red);
    POINT before{-1, -1};
    EXPECT_TRUE(MoveToEx(dc, 5, 7, &before));
    EXPECT_EQ(before.x, 0);
    EXPECT_EQ(before.y, 0);
    EXPECT_TRUE(LineTo(dc, 50, 7));
    EXPECT_TRUE(MoveToEx(dc, 0, 0, &before));
    EXPECT_EQ(before.x, 50);
    SelectObject(dc, previous);
    DeleteObject(red);
    const standin::Picture picture = standin::windowPicture(window);
    EXPECT_EQ(picture.at(5, 7), 0xFF0000u);
    // LineTo leaves out its end point.
    EXPECT_EQ(picture.at(50, 7), bluePixel);
}

// The pen draws the border, so (10,10) is red, and the brush fills the inside, so (20,20) is
// green. The right and bottom edges are exclusive, so (30,30) stays blue.
TEST_F(StandinGdi32, rectanglesUseThePenOutsideAndTheBrushInside) {
    fillBlue();
    const HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    const HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    SelectObject(dc, red);
    SelectObject(dc, green);
    EXPECT_TRUE(Rectangle(dc, 10, 10, 30, 30));
    const standin::Picture picture = standin::windowPicture(window);
    EXPECT_EQ(picture.at(10, 10), 0xFF0000u);
    EXPECT_EQ(picture.at(20, 20), 0x00FF00u);
    EXPECT_EQ(picture.at(30, 30), bluePixel);
}

struct TextCase {
    const char* name;
    // A negative height asks for the character height. Both 20 and -20 give 20-pixel cells, and
    // the DC's own font gives 14-pixel cells.
    int fontHeight;  // 0: no font created
    int cellHeight;
};

class StandinText : public StandinGdi32, public ::testing::WithParamInterface<TextCase> {};

TEST_P(StandinText, textCellsTakeTheSelectedFontsHeight) {
    fillBlue();
    HFONT font = nullptr;
    // A fontHeight of 0 skips this block, so the text uses the font the DC started with.
    if (GetParam().fontHeight != 0) {
        font = CreateFontA(GetParam().fontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Terminal");
        SelectObject(dc, font);
    }
    EXPECT_TRUE(TextOutA(dc, 0, 0, "WWWW", 4));
    const standin::Picture picture = standin::windowPicture(window);
    // The opaque cell covers its full height and nothing below.
    EXPECT_NE(picture.at(0, GetParam().cellHeight - 1), bluePixel);
    EXPECT_EQ(picture.at(0, GetParam().cellHeight), bluePixel);
}

INSTANTIATE_TEST_SUITE_P(Fonts, StandinText,
                         ::testing::Values(TextCase{"defaultFont", 0, 14}, TextCase{"height20", 20, 20},
                                           TextCase{"characterHeight20", -20, 20}),
                         [](const ::testing::TestParamInfo<TextCase>& param) { return std::string(param.param.name); });

// function names the call that failNext arms, and it must be the call that create makes.
struct CreationFailureCase {
    const char* function;
    std::function<HGDIOBJ()> create;
};

class StandinCreationFailure : public StandinGdi32, public ::testing::WithParamInterface<CreationFailureCase> {};

// failNext arms a single failure. The first create returns null and leaves no live object. The
// second create succeeds and brings liveGdiObjects to 1.
TEST_P(StandinCreationFailure, injectedFailureGivesNullOnce) {
    standin::failNext(GetParam().function);
    EXPECT_EQ(GetParam().create(), nullptr);
    EXPECT_EQ(standin::liveGdiObjects(), 0);
    EXPECT_NE(GetParam().create(), nullptr);
    EXPECT_EQ(standin::liveGdiObjects(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Functions, StandinCreationFailure,
    ::testing::Values(CreationFailureCase{"CreatePen", [] { return static_cast<HGDIOBJ>(CreatePen(PS_SOLID, 1, 0)); }},
                      CreationFailureCase{"CreateSolidBrush",
                                          [] { return static_cast<HGDIOBJ>(CreateSolidBrush(0)); }},
                      CreationFailureCase{"CreateFontA",
                                          [] {
                                              return static_cast<HGDIOBJ>(
                                                  CreateFontA(14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Terminal"));
                                          }}),
    [](const ::testing::TestParamInfo<CreationFailureCase>& param) { return std::string(param.param.function); });

TEST_F(StandinGdi32, callsAreLoggedWithTheirArgumentsAndTexts) {
    // Drops the calls made during SetUp, so the log holds exactly the four calls below.
    standin::clearCalls();
    // OUT_DEFAULT_PRECIS and CLIP_DEFAULT_PRECIS are 0, which is why the log shows zeros in those
    // places.
    const HFONT font = CreateFontA(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FIXED_PITCH | FF_MODERN, "Terminal");
    SelectObject(dc, font);
    // The count 4 limits both the drawing and the logged text to "Bid:".
    TextOutA(dc, 3, 4, "Bid: 1.10521", 4);
    const RECT area{1, 2, 3, 4};
    FillRect(dc, &area, systemBrush(COLOR_WINDOW));
    // Handles are logged as their integer values, so the expected argument lists are built from
    // the same numbers.
    const auto dcNumber = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(dc));
    const auto fontNumber = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(font));
    const auto log = standin::calls();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].name, "CreateFontA");
    EXPECT_EQ(log[0].args, (std::vector<std::int64_t>{-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0,
                                                       PROOF_QUALITY, FIXED_PITCH | FF_MODERN}));
    EXPECT_EQ(log[0].text, "Terminal");
    EXPECT_EQ(log[1].args, (std::vector<std::int64_t>{dcNumber, fontNumber}));
    EXPECT_EQ(log[2].name, "TextOutA");
    EXPECT_EQ(log[2].args, (std::vector<std::int64_t>{dcNumber, 3, 4, 4}));
    EXPECT_EQ(log[2].text, "Bid:");
    // The system brush appears in the log as its raw handle value, COLOR_WINDOW + 1.
    EXPECT_EQ(log[3].args, (std::vector<std::int64_t>{dcNumber, 1, 2, 3, 4, COLOR_WINDOW + 1}));
}

// Widening the window by 20 pixels gives a 120 by 100 surface after the next paint. The blue
// pixels already drawn are kept. Once the window is destroyed, windowPicture gives width 0 and
// saveWindowPng fails.
TEST_F(StandinGdi32, theSurfaceFollowsTheClientSizeAndGoesWithTheWindow) {
    fillBlue();
    EndPaint(window, &paint);
    // SWP_NOMOVE keeps the position, so only the size changes. The frame still takes 8 pixels of
    // width and 27 of height.
    SetWindowPos(window, nullptr, 0, 0, 128, 127, SWP_NOMOVE);
    dc = BeginPaint(window, &paint);
    EndPaint(window, &paint);
    standin::Picture picture = standin::windowPicture(window);
    ASSERT_EQ(picture.width, 120);
    ASSERT_EQ(picture.height, 100);
    EXPECT_EQ(picture.at(99, 99), bluePixel);
    const std::string path = ::testing::TempDir() + "standin_gdi32_surface.png";
    ASSERT_TRUE(standin::saveWindowPng(window, path));
    std::ifstream file(path, std::ios::binary);
    char signature[4] = {};
    file.read(signature, sizeof signature);
    // Bytes 1 to 3 of a PNG file's signature are "PNG".
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    std::remove(path.c_str());
    DestroyWindow(window);
    EXPECT_EQ(standin::windowPicture(window).width, 0);
    EXPECT_FALSE(standin::saveWindowPng(window, path));
}

}  // namespace
