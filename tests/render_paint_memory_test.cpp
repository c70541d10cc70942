// A paint pass that cannot have the memory for its snapshot still begins and
// ends the paint, draws nothing and leaves the chart's range as it was. This
// executable replaces the global allocator to refuse blocks of one size: that
// of the snapshot, which no other allocation of the pass shares.
#include "chart/chart_state.h"
#include "host/exports.h"
#include "platform/standin/recorder.h"
#include "render/paint_chart.h"
#include "render/visible_snapshot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {
std::atomic<std::size_t> refusedSize{0};
}

// The replacement pair below allocates with malloc and frees with free; the
// compiler cannot see that they belong together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (size != 0 && size == refusedSize) throw std::bad_alloc();
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

constexpr int visibleCandles = 7;

class PaintMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        standin::resetAll();
        loadChartState();
        windowmakeopen("Velmora chart", 0);
        for (int k = 0; k < visibleCandles; ++k) {
            chartState.candles.push_front(Candle{70, true, "10:00:00.000", 110.1, 110.15, 110.1, 110.12, false, 0.0});
        }
    }
    void TearDown() override {
        refusedSize = 0;
        standin::resetAll();
        loadChartState();
    }

    static std::vector<std::string> paintCallNames() {
        standin::clearCalls();
        paintChart(chartState.chartWindow);
        std::vector<std::string> names;
        for (const standin::Call& call : standin::calls()) {
            if (call.name != "GetClientRect" && call.name != "FillRect" && call.name != "GetClassLongA") {
                names.push_back(call.name);
            }
        }
        return names;
    }
};

TEST_F(PaintMemoryTest, NoSnapshotStillEndsThePaint) {
    refusedSize = visibleCandles * sizeof(Candle);
    EXPECT_EQ(paintCallNames(), (std::vector<std::string>{"BeginPaint", "EndPaint"}));
    refusedSize = 0;
    EXPECT_EQ(standin::liveGdiObjects(), 0);
    EXPECT_EQ(standin::openPaints(), 0);
    EXPECT_EQ(chartState.chartHigh, noCandleHigh);
    EXPECT_EQ(chartState.chartLow, noCandleLow);
    EXPECT_EQ(chartState.oldestVisibleTime, "");

    // With memory back, the next pass draws the candles and takes their range.
    const std::vector<std::string> names = paintCallNames();
    EXPECT_GT(names.size(), 2u);
    EXPECT_EQ(names.back(), "EndPaint");
    EXPECT_EQ(chartState.chartHigh, 110.15);
    EXPECT_EQ(chartState.oldestVisibleTime, "10:00:00.000");
}

}  // namespace
