// Whole paint passes in the Win32 stand-in, read back from its call log: the
// order and arguments of every drawing call, and no pen, brush or font left
// alive or selected after any pass, whatever the settings and prices.
#include "chart/chart_state.h"
#include "host/exports.h"
#include "platform/standin/clock.h"
#include "platform/standin/recorder.h"
#include "render/paint_chart.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// NaN and infinity serve as prices and settings that no plot can place.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// The header expected before any candle exists, with zero bid and ask and nothing on either side
// of the arrow.
const char* const emptyHeader = " 70Ticks CandleStick    =>   Bid: 0.000  Ask: 0.000  EMA: 20";
// The chart's font call as describe renders it: the 13 numeric arguments, then the face name.
const char* const chartFontCall = "CreateFontA(14,0,0,0,400,0,0,0,128,0,0,2,49,Terminal)";

// Colours print as 0x followed by at least six lowercase hex digits, so the expectations can write
// pen and brush colours such as 0x404040.
std::string hex(std::int64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%06llx", static_cast<long long>(value));
    return text;
}

// The calls of the paint pass in a form that reads like the code: the device
// context and object handles left out (the checks on selections below look at
// them), colours in hex.
std::string describe(const standin::Call& call) {
    const std::vector<std::int64_t>& a = call.args;
    // An index past the logged arguments prints ? instead of throwing, so a short call shows up in
    // the diff; the colour cases use at() and do throw.
    auto arg = [&a](std::size_t k) { return k < a.size() ? std::to_string(a[k]) : std::string("?"); };
    if (call.name == "CreatePen") return "CreatePen(" + arg(0) + "," + arg(1) + "," + hex(a.at(2)) + ")";
    if (call.name == "CreateSolidBrush") return "CreateSolidBrush(" + hex(a.at(0)) + ")";
    // Argument 0 of SetTextColor, MoveToEx, LineTo, Rectangle and TextOutA is the device context,
    // so describe starts these at argument 1.
    if (call.name == "SetTextColor") return "SetTextColor(" + hex(a.at(1)) + ")";
    if (call.name == "MoveToEx" || call.name == "LineTo") return call.name + "(" + arg(1) + "," + arg(2) + ")";
    if (call.name == "Rectangle") return "Rectangle(" + arg(1) + "," + arg(2) + "," + arg(3) + "," + arg(4) + ")";
    if (call.name == "TextOutA") return "TextOutA(" + arg(1) + "," + arg(2) + "," + call.text + ")";
    if (call.name == "CreateFontA") {
        std::string text = "CreateFontA(";
        for (std::size_t k = 0; k < 13; ++k) text += arg(k) + ",";
        return text + call.text + ")";
    }
    // SelectObject, DeleteObject and the rest print by name only; tests that care which handle
    // moved read the raw Call instead.
    return call.name;
}

// Only these calls pass the filter in paint(), so queries such as GetClientRect and fills such as
// FillRect stay out of every expected sequence.
const std::set<std::string> paintCallNames = {"BeginPaint", "EndPaint",     "CreatePen", "CreateSolidBrush",
                                              "CreateFontA", "SelectObject", "DeleteObject", "SetTextColor",
                                              "MoveToEx",    "LineTo",       "Rectangle", "TextOutA"};

class PaintPassTest : public ::testing::Test {
protected:
    // Every test starts from a reset standin layer and a reloaded chart state with the chart
    // window open; all expected coordinates below assume the 640 by 441 client area set here.
    void SetUp() override {
        standin::resetAll();
        loadChartState();
        windowmakeopen("Velmora chart", 0);
        window = chartState.chartWindow;
        ASSERT_NE(window, nullptr);
        setClientSize(640, 441);
    }
    // Resets again so no candle, setting or call log leaks into the next test.
    void TearDown() override {
        standin::resetAll();
        loadChartState();
    }

    // SetWindowPos sizes the outer window, so the frame, measured as the outer size minus the
    // client size, is added back; the asserts then prove the client came out exactly as asked. A
    // failed ASSERT here returns only from this helper.
    void setClientSize(int width, int height) {
        RECT outer{}, client{};
        GetWindowRect(window, &outer);
        GetClientRect(window, &client);
        const int frameWidth = (outer.right - outer.left) - (client.right - client.left);
        const int frameHeight = (outer.bottom - outer.top) - (client.bottom - client.top);
        SetWindowPos(window, nullptr, 0, 0, width + frameWidth, height + frameHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        GetClientRect(window, &client);
        ASSERT_EQ(client.right - client.left, width);
        ASSERT_EQ(client.bottom - client.top, height);
    }

    // Runs one pass and gives its drawing calls, after checking that it left
    // nothing behind.
    std::vector<standin::Call> paint() {
        // Clearing first leaves only this pass in the log, which expectCleanPass and the filter
        // below both rely on.
        standin::clearCalls();
        paintChart(window);
        expectCleanPass();
        std::vector<standin::Call> drawing;
        for (const standin::Call& call : standin::calls()) {
            if (paintCallNames.count(call.name) != 0) drawing.push_back(call);
        }
        return drawing;
    }

    std::vector<std::string> paintDescribed() {
        std::vector<std::string> described;
        for (const standin::Call& call : paint()) described.push_back(describe(call));
        return described;
    }

    // After a pass, no pen, brush or font may still exist or stay selected, none may have been
    // deleted while selected, and every BeginPaint must have its EndPaint.
    static void expectCleanPass() {
        EXPECT_EQ(standin::liveGdiObjects(), 0);
        EXPECT_EQ(standin::selectedGdiObjects(), 0);
        EXPECT_EQ(standin::deletionsWhileSelected(), 0);
        EXPECT_EQ(standin::openPaints(), 0);
    }

    // push_front puts each added candle at the front, so the last one added is the newest, index 0
    // in the paint; by default the candle has no valid EMA.
    static void addCandle(double open, double high, double low, double close, bool emaValid = false,
                          double ema = 0.0, const std::string& time = "10:00:00.000") {
        chartState.candles.push_front(Candle{70, true, time, open, high, low, close, emaValid, ema});
    }

    // Two candles spanning 110.100 to 110.150: 58 rows in a plot from y 21 to 431.
    static void addGridExampleCandles() {
        addCandle(110.110, 110.140, 110.100, 110.120, false, 0.0, "09:00:00.000");
        addCandle(110.120, 110.150, 110.110, 110.130, false, 0.0, "09:01:00.000");
    }

    HWND window = nullptr;
};

// One font serves both texts: it is created and selected once, the header goes at (0, 0) and the
// footer at x 18, then the previous font is selected back before this one is deleted.
std::vector<std::string> headerAndFooter(const std::string& header, int footerY) {
    return {chartFontCall,
            "SelectObject",
            "SetTextColor(0xff4100)",
            "TextOutA(0,0," + header + ")",
            "TextOutA(18," + std::to_string(footerY) + "," + chartState.footerText + ")",
            "SelectObject",
            "DeleteObject"};
}

// Each labelled grid row makes its own pen and its own font and frees both; the line spans x 8 to
// 555 and the label sits 7 pixels above the line, at x 565.
std::vector<std::string> gridRow(int y, const std::string& label) {
    return {"CreatePen(0,1,0xdfdfdf)",
            "SelectObject",
            "MoveToEx(8," + std::to_string(y) + ")",
            "LineTo(555," + std::to_string(y) + ")",
            "SelectObject",
            "DeleteObject",
            chartFontCall,
            "SelectObject",
            "SetTextColor(0xff4100)",
            "TextOutA(565," + std::to_string(y - 7) + "," + label + ")",
            "SelectObject",
            "DeleteObject"};
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// With no candle the pass draws only the header and footer, the range keeps its no-candle values
// and the plot still ends at y 431.
TEST_F(PaintPassTest, BeforeTheFirstTickOnlyHeaderAndFooter) {
    EXPECT_EQ(paintDescribed(), joined({{"BeginPaint"}, headerAndFooter(emptyHeader, 417), {"EndPaint"}}));
    EXPECT_EQ(chartState.chartHigh, noCandleHigh);
    EXPECT_EQ(chartState.chartLow, noCandleLow);
    EXPECT_EQ(chartState.layout.plotBottom, 431);
}

// Drives the whole path: settings and one tick go through the exports, then the timer runs until a
// pass reaches EndPaint, at most 10 calls; the tick's time comes from the clock set with
// standin::setLocalTime.
TEST_F(PaintPassTest, FirstTickThroughTheExportsShowsInTheFirstPaint) {
    standin::setLocalTime(SYSTEMTIME{2026, 12, 1, 14, 9, 5, 7, 42});
    windowparam(120, 0.00001, 20, 5, 20, 2, 0, 1);
    sendticks(1.10521, 1.10534);
    standin::clearCalls();
    bool painted = false;
    // clearCalls runs only once, so the log keeps every timer call up to the first EndPaint.
    for (int call = 0; call < 10 && !painted; ++call) {
        windowontimer();
        for (const standin::Call& logged : standin::calls()) painted = painted || logged.name == "EndPaint";
    }
    ASSERT_TRUE(painted);
    expectCleanPass();
    std::vector<std::string> texts;
    for (const standin::Call& logged : standin::calls()) {
        if (logged.name != "TextOutA") continue;
        texts.push_back(logged.text);
        // TextOutA's fourth argument must equal the length of the text, so the count passed
        // matches the string exactly.
        EXPECT_EQ(logged.args.at(3), static_cast<std::int64_t>(logged.text.size()));
    }
    ASSERT_EQ(texts.size(), 2u);
    // Five price digits here, from the fourth windowparam argument, against three in the other
    // tests.
    EXPECT_EQ(texts[0], " 70Ticks CandleStick   09:05:07.042 => 09:05:07.042  Bid: 1.10521  Ask: 1.10534  EMA: 20");
    EXPECT_EQ(texts[1], chartState.footerText);
    EXPECT_EQ(chartState.oldestVisibleTime, "09:05:07.042");
}

// Calls 1 to 24, right after BeginPaint, are two grid rows of 12 calls each, at y 155 and 296.
TEST_F(PaintPassTest, GridLinesAndLabelsOfEveryTwentiethRow) {
    addGridExampleCandles();
    const std::vector<std::string> calls = paintDescribed();
    ASSERT_GE(calls.size(), 25u);
    const std::vector<std::string> grid(calls.begin() + 1, calls.begin() + 25);
    EXPECT_EQ(grid, joined({gridRow(155, "110.133"), gridRow(296, "110.113")}));
    EXPECT_EQ(chartState.chartHigh, 110.150);
    EXPECT_EQ(chartState.chartLow, 110.100);
    EXPECT_EQ(chartState.oldestVisibleTime, "09:00:00.000");
}

// One candle fills the plot as in the geometry tests: the wick at x 282 runs from row 35 (110.150)
// to row 388 (110.100), the body spans 9 to 555, and it is white because the close is above the
// open.
TEST_F(PaintPassTest, OneCandleFillsThePlot) {
    addCandle(110.110, 110.150, 110.100, 110.130, false, 0.0, "09:01:00.000");
    // Bid shows the newest close, and both times are this one candle's, since it is also the
    // oldest visible.
    const std::string header = " 70Ticks CandleStick   09:01:00.000 => 09:01:00.000  Bid: 110.130  Ask: 0.000  EMA: 20";
    EXPECT_EQ(paintDescribed(),
              joined({{"BeginPaint"},
                      gridRow(155, "110.133"),
                      gridRow(296, "110.113"),
                      {"CreatePen(0,1,0x404040)", "SelectObject", "MoveToEx(282,35)", "LineTo(282,388)",
                       "SelectObject", "DeleteObject"},
                      {"CreatePen(0,1,0x000000)", "SelectObject", "CreateSolidBrush(0xffffff)", "SelectObject",
                       "Rectangle(555,317,9,176)", "SelectObject", "SelectObject", "DeleteObject", "DeleteObject"},
                      headerAndFooter(header, 417),
                      {"EndPaint"}}));
}

// Walks back from the single Rectangle by fixed offsets: the wick pen is selected 9 calls back,
// replaced 6 back and deleted 5 back, followed by the pen and brush for the body; the asserts on
// names guard these offsets.
TEST_F(PaintPassTest, BodyRestoresPenThenBrushThenDeletesThem) {
    addCandle(110.130, 110.150, 110.100, 110.110);
    const std::vector<standin::Call> calls = paint();
    std::vector<std::size_t> at;
    for (std::size_t k = 0; k < calls.size(); ++k) {
        if (calls[k].name == "Rectangle") at.push_back(k);
    }
    ASSERT_EQ(at.size(), 1u);
    const std::size_t rectangle = at[0];
    ASSERT_GE(rectangle, 10u);
    // Wick: its pen selected, then the pen it replaced selected back.
    const standin::Call& wickSelect = calls[rectangle - 9];
    const standin::Call& wickRestore = calls[rectangle - 6];
    ASSERT_EQ(wickSelect.name, "SelectObject");
    ASSERT_EQ(wickRestore.name, "SelectObject");
    const standin::Call& penSelect = calls[rectangle - 3];
    const standin::Call& brushSelect = calls[rectangle - 1];
    EXPECT_EQ(describe(calls[rectangle - 2]), "CreateSolidBrush(0x000000)");
    ASSERT_EQ(penSelect.name, "SelectObject");
    ASSERT_EQ(brushSelect.name, "SelectObject");
    const std::int64_t outlinePen = penSelect.args.at(1);
    const std::int64_t fillBrush = brushSelect.args.at(1);
    EXPECT_NE(outlinePen, fillBrush);
    // Old pen back, old brush back, then the outline pen and the fill brush deleted.
    ASSERT_GE(calls.size(), rectangle + 5);
    EXPECT_EQ(calls[rectangle + 1].name, "SelectObject");
    // The pen restored after the body is the same handle that the wick restore put back, so the
    // context gets back the pen it had before the wick.
    EXPECT_EQ(calls[rectangle + 1].args.at(1), wickRestore.args.at(1));
    EXPECT_EQ(calls[rectangle + 2].name, "SelectObject");
    // The brush put back is neither of the two handles created for the body, so it is the one the
    // context held before.
    EXPECT_NE(calls[rectangle + 2].args.at(1), fillBrush);
    EXPECT_NE(calls[rectangle + 2].args.at(1), outlinePen);
    EXPECT_EQ(calls[rectangle + 3].name, "DeleteObject");
    EXPECT_EQ(calls[rectangle + 3].args.at(0), outlinePen);
    EXPECT_EQ(calls[rectangle + 4].name, "DeleteObject");
    EXPECT_EQ(calls[rectangle + 4].args.at(0), fillBrush);
    // The wick pen is deleted only after it has been replaced in the context, and it is the same
    // handle that was selected for the wick.
    EXPECT_EQ(calls[rectangle - 5].name, "DeleteObject");
    EXPECT_EQ(calls[rectangle - 5].args.at(0), wickSelect.args.at(1));
}

// One candle's prices and the exact calls its wick, body and any flat line produce.
struct CandleCase {
    const char* name;
    double open, high, low, close;
    std::vector<std::string> candleCalls;
};

// Each pass is BeginPaint, the two grid rows (24 calls), the candle, 7 calls of header and footer,
// then EndPaint, so the candle's calls are cut out at offset 25. A flat body adds a line in the
// wick's colour at the body's single row, from bodyRight to bodyLeft.
TEST_F(PaintPassTest, WickBodyAndFlatLine) {
    // One candle per case, each with the scale of the grid example around it.
    const std::vector<CandleCase> cases = {
        {"falling body is black, corners in open and close order",
         110.130,
         110.150,
         110.100,
         110.110,
         {"CreatePen(0,1,0x404040)", "SelectObject", "MoveToEx(282,35)", "LineTo(282,388)", "SelectObject",
          "DeleteObject", "CreatePen(0,1,0x000000)", "SelectObject", "CreateSolidBrush(0x000000)", "SelectObject",
          "Rectangle(555,176,9,317)", "SelectObject", "SelectObject", "DeleteObject", "DeleteObject"}},
        {"unchanged close is black with a flat line",
         110.120,
         110.150,
         110.100,
         110.120,
         {"CreatePen(0,1,0x404040)", "SelectObject", "MoveToEx(282,35)", "LineTo(282,388)", "SelectObject",
          "DeleteObject", "CreatePen(0,1,0x000000)", "SelectObject", "CreateSolidBrush(0x000000)", "SelectObject",
          "Rectangle(555,247,9,247)", "SelectObject", "SelectObject", "DeleteObject", "DeleteObject",
          "CreatePen(0,1,0x404040)", "SelectObject", "MoveToEx(555,247)", "LineTo(9,247)", "SelectObject",
          "DeleteObject"}},
        {"rising within one row is white with a flat line",
         110.1200,
         110.150,
         110.100,
         110.12001,
         {"CreatePen(0,1,0x404040)", "SelectObject", "MoveToEx(282,35)", "LineTo(282,388)", "SelectObject",
          "DeleteObject", "CreatePen(0,1,0x000000)", "SelectObject", "CreateSolidBrush(0xffffff)", "SelectObject",
          "Rectangle(555,247,9,247)", "SelectObject", "SelectObject", "DeleteObject", "DeleteObject",
          "CreatePen(0,1,0x404040)", "SelectObject", "MoveToEx(555,247)", "LineTo(9,247)", "SelectObject",
          "DeleteObject"}},
    };
    for (const CandleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Reloading clears the previous case's candle so that each pass has exactly one.
        loadChartState();
        addCandle(c.open, c.high, c.low, c.close);
        const std::vector<std::string> calls = paintDescribed();
        ASSERT_EQ(calls.size(), 1u + 24u + c.candleCalls.size() + 7u + 1u);
        const std::vector<std::string> candle(calls.begin() + 25, calls.begin() + 25 + c.candleCalls.size());
        EXPECT_EQ(candle, c.candleCalls);
    }
}

// The drawn elements in order, told apart by their pens and brushes.
std::vector<std::string> elements(const std::vector<standin::Call>& calls) {
    std::vector<std::string> found;
    for (const standin::Call& call : calls) {
        if (call.name == "CreatePen" && call.args.at(2) == 0x0000FF) {
            found.push_back("ema" + std::to_string(call.args.at(1)));
        } else if (call.name == "CreatePen" && call.args.at(2) == 0x404040) {
            found.push_back("wick");
        } else if (call.name == "CreateSolidBrush") {
            found.push_back("body");
        }
    }
    return found;
}

// Drawing goes newest first, each candle followed or preceded by its segment to its older
// neighbour, so three candles give two segments and the oldest gets none. Behind the candles the
// segments come out 3 wide, although the sixth windowparam argument asks for 5.
TEST_F(PaintPassTest, EmaSegmentsInterleaveWithTheirCandles) {
    const struct {
        const char* name;
        bool behind;
        std::vector<std::string> order;
    } cases[] = {
        {"after each candle with its own width", false,
         {"wick", "body", "ema5", "wick", "body", "ema5", "wick", "body"}},
        {"before each candle, 3 wide", true, {"ema3", "wick", "body", "ema3", "wick", "body", "wick", "body"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loadChartState();
        windowparam(120, 0.001, 20, 3, 20, 5, c.behind ? 1 : 0, 1);
        addCandle(110.110, 110.140, 110.100, 110.120, true, 110.115);
        addCandle(110.120, 110.150, 110.110, 110.130, true, 110.120);
        addCandle(110.120, 110.150, 110.110, 110.130, true, 110.125);
        EXPECT_EQ(elements(paint()), c.order);
    }
}

TEST_F(PaintPassTest, EmaSegmentRunsFromOneSlotRightToTheOlderPoint) {
    // 120 candles between 110.100 and 110.150, each EMA valid.
    for (int k = 0; k < 120; ++k) addCandle(110.110, 110.150, 110.100, 110.120, true, 110.125);
    const std::vector<standin::Call> calls = paint();
    std::vector<std::string> firstSegment;
    for (std::size_t k = 0; k < calls.size(); ++k) {
        if (calls[k].name == "CreatePen" && calls[k].args.at(2) == 0x0000FF) {
            // Takes the six calls of the first EMA segment, from the creation of its pen to its
            // deletion.
            for (std::size_t j = k; j < k + 6 && j < calls.size(); ++j) firstSegment.push_back(describe(calls[j]));
            break;
        }
    }
    // 110.125 lies 0.027 below the top of 110.152: y 21 + 190.
    EXPECT_EQ(firstSegment, (std::vector<std::string>{"CreatePen(0,2,0x0000ff)", "SelectObject", "MoveToEx(557,211)",
                                                      "LineTo(553,211)", "SelectObject", "DeleteObject"}));
    // The segment starts at 557, one slot right of the newest centre at 553, as emaX(0, 1) gives
    // in the geometry tests; 120 wicks and bodies plus 119 segments make 359 elements.
    EXPECT_EQ(elements(calls).size(), 120u * 2u + 119u);
}

// 200 candles with no EMA; the candle added at k 80 ends up at index 199 - 80 = 119, the oldest of
// the 120 that the default limit lets through, so 240 elements are drawn.
TEST_F(PaintPassTest, VisibleCandleLimit) {
    for (int k = 0; k < 200; ++k) {
        addCandle(110.110, 110.150, 110.100, 110.120, false, 0.0, k == 80 ? "oldest of 120" : "10:00:00.000");
    }
    chartState.candles.front().time = "newest";
    EXPECT_EQ(elements(paint()).size(), 240u);
    EXPECT_EQ(chartState.oldestVisibleTime, "oldest of 120");

    // A limit of -1 lifts the limit: all 200 candles are drawn, 400 elements.
    windowparam(-1, 0.001, 20, 3, 20, 2, 0, 1);
    EXPECT_EQ(elements(paint()).size(), 400u);

    // Nothing copied: no candle, but the header still shows the newest candle,
    // and the oldest time of the last pass that copied one.
    chartState.oldestVisibleTime = "kept";
    windowparam(0, 0.001, 20, 3, 20, 2, 0, 1);
    const std::vector<std::string> calls = paintDescribed();
    const std::string header = " 70Ticks CandleStick   kept => newest  Bid: 110.120  Ask: 0.000  EMA: 20";
    EXPECT_EQ(calls, joined({{"BeginPaint"}, headerAndFooter(header, 417), {"EndPaint"}}));
    // With nothing copied, the range collapses to the newest candle's close, 110.120.
    EXPECT_EQ(chartState.chartHigh, 110.120);
    EXPECT_EQ(chartState.chartLow, 110.120);
}

// Settings and a client size for one pass, and whether any candle element should appear.
struct HostileCase {
    const char* name;
    int maxVisibleCandles;
    double priceStep;
    int gridLabelEvery;
    int priceDigits;
    int emaPenWidth;
    int emaShift;
    double price;  // every price of every candle, EMA included
    int clientWidth;
    int clientHeight;
    bool candlesDrawn;
};

// Steps of 0, below 0, NaN or 1e-300 (which vanishes when added to 110.1 in double precision) and
// prices that are NaN or infinite draw no candle; extreme grid, digit, shift, pen width and client
// sizes still draw the candles. In every case the pass begins and ends its paint, leaves no GDI
// object behind and writes the header.
TEST_F(PaintPassTest, HostileSettingsAndPricesStillEndThePaint) {
    const HostileCase cases[] = {
        {"defaults", 120, 0.001, 20, 3, 2, 1, 110.1, 640, 441, true},
        {"step 0", 120, 0.0, 20, 3, 2, 1, 110.1, 640, 441, false},
        {"negative step", 120, -0.001, 20, 3, 2, 1, 110.1, 640, 441, false},
        {"step not a number", 120, nan, 20, 3, 2, 1, 110.1, 640, 441, false},
        {"step lost beside the prices", 120, 1e-300, 20, 3, 2, 1, 110.1, 640, 441, false},
        {"grid every 0th row", 120, 0.001, 0, 3, 2, 1, 110.1, 640, 441, true},
        {"grid every row", 120, 0.001, 1, 3, 2, 1, 110.1, 640, 441, true},
        {"grid every -1st row", 120, 0.001, -1, 3, 2, 1, 110.1, 640, 441, true},
        {"grid every INT_MIN-th row", 120, 0.001, INT_MIN, 3, 2, 1, 110.1, 640, 441, true},
        {"shift INT_MIN", 120, 0.001, 20, 3, 2, INT_MIN, 110.1, 640, 441, true},
        {"shift INT_MAX", 120, 0.001, 20, 3, 2, INT_MAX, 110.1, 640, 441, true},
        {"digits INT_MAX", 120, 0.001, 1, INT_MAX, 2, 1, 110.1, 640, 441, true},
        {"digits INT_MIN", 120, 0.001, 1, INT_MIN, 2, 1, 110.1, 640, 441, true},
        {"negative EMA pen width", 120, 0.001, 20, 3, -5, 1, 110.1, 640, 441, true},
        {"prices not numbers", 120, 0.001, 20, 3, 2, 1, nan, 640, 441, false},
        {"infinite prices", 120, 0.001, 20, 3, 2, 1, inf, 640, 441, false},
        {"negative infinite prices", 120, 0.001, 20, 3, 2, 1, -inf, 640, 441, false},
        {"largest prices", 120, 1e300, 1, 3, 2, 1, 1.7e308, 640, 441, true},
        {"client narrower and lower than the margins", 120, 0.001, 1, 3, 2, 1, 110.1, 50, 12, true},
        {"empty client area", 120, 0.001, 1, 3, 2, 1, 110.1, 0, 0, true},
        {"no candle limit, INT_MIN", INT_MIN, 0.001, 20, 3, 2, 1, 110.1, 640, 441, true},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        loadChartState();
        setClientSize(c.clientWidth, c.clientHeight);
        // The seventh argument 1 puts the EMA segments behind the candles in every case.
        windowparam(c.maxVisibleCandles, c.priceStep, c.gridLabelEvery, c.priceDigits, -7, c.emaPenWidth, 1,
                    c.emaShift);
        // 30 identical candles, each with a valid EMA at the case's price, so every kind of
        // element can be drawn.
        for (int k = 0; k < 30; ++k) addCandle(c.price, c.price, c.price, c.price, true, c.price);
        const std::vector<standin::Call> calls = paint();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front().name, "BeginPaint");
        EXPECT_EQ(calls.back().name, "EndPaint");
        EXPECT_EQ(elements(calls).empty(), !c.candlesDrawn);
        int texts = 0;
        // A TextOutA at x 0 is the header, which must be drawn in every case.
        for (const standin::Call& call : calls) texts += call.name == "TextOutA" && call.args.at(1) == 0 ? 1 : 0;
        EXPECT_GE(texts, 1);
    }
}

TEST_F(PaintPassTest, NotANumberLeavesOutOnlyWhatHasIt) {
    // The oldest candle, added first, has a NaN close; the second newest has a NaN EMA.
    addCandle(110.110, 110.150, 110.100, nan, true, 110.12);
    addCandle(110.110, 110.150, 110.100, 110.120, true, 110.12);
    addCandle(110.110, 110.150, 110.100, 110.120, true, nan);
    addCandle(110.110, 110.150, 110.100, 110.120, true, 110.12);
    // Newest first: the EMA that is not a number takes out the two segments
    // that end at it, the close that is not a number only the oldest candle.
    EXPECT_EQ(elements(paint()), (std::vector<std::string>{"wick", "body", "wick", "body", "wick", "body", "ema2"}));
}

std::vector<std::string> callNames(const std::vector<standin::Call>& calls) {
    std::vector<std::string> names;
    for (const standin::Call& call : calls) names.push_back(call.name);
    return names;
}

// Makes the next count calls of a function fail and expects the same sequence of call names as the
// pass without failures: a failed create, select, BeginPaint or client query adds, skips or
// reorders no call.
TEST_F(PaintPassTest, FailedCallsChangeNoOtherCall) {
    addCandle(110.110, 110.140, 110.100, 110.120, true, 110.115);
    addCandle(110.120, 110.150, 110.110, 110.130, true, 110.120);
    const std::vector<std::string> unfailed = callNames(paint());
    const struct {
        const char* function;
        int count;
    } cases[] = {
        {"BeginPaint", 1}, {"GetClientRect", 1}, {"CreatePen", 3}, {"CreateSolidBrush", 1},
        {"CreateFontA", 2}, {"SelectObject", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        standin::failNext(c.function, c.count);
        EXPECT_EQ(callNames(paint()), unfailed);
        // Clears the pending failures so that none carries into the next case.
        standin::failNext(c.function, 0);
    }
}

// A host thread sends 20000 ticks, and on every 100th tick sets the limit to -1, 99 or 199, while
// this thread paints in a loop; every pass must stay clean and no tick may be lost.
TEST_F(PaintPassTest, TicksAndSettingsFromAnotherThreadDuringPaints) {
    addGridExampleCandles();
    std::atomic<bool> hostDone{false};
    std::thread host([&hostDone] {
        for (int tick = 0; tick < 20000; ++tick) {
            sendticks(110.1 + (tick % 50) * 0.001, 110.2);
            if (tick % 100 == 0) windowparam(tick % 300 - 1, 0.001, 20, 3, 20, 2, tick % 2, 1);
        }
        hostDone = true;
    });
    // The do-while paints at least once and keeps painting until the host is done; clearing the
    // log each time keeps it from growing.
    do {
        standin::clearCalls();
        paintChart(window);
    } while (!hostDone);
    host.join();
    expectCleanPass();
    // 2 + 20000 / 70 + 1 = 288: the two candles set up here plus the ones the ticks build.
    EXPECT_EQ(chartState.candles.size(), 2u + 20000u / 70u + 1u);
}

}  // namespace
