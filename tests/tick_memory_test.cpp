// Running out of memory for a new candle: the tick is dropped and the series
// stays whole. This executable replaces the global allocator to fail on demand.
#include "host/exports.h"
#include "tick_fixture.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> failAllocations{false};
}

// The replacement pair below allocates with malloc and frees with free; the
// compiler cannot see that they belong together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (failAllocations) throw std::bad_alloc();
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

using TickMemory = TickTest;

TEST_F(TickMemory, aCandleThatCannotBeAllocatedDropsItsTick) {
    for (int tick = 0; tick < 70; ++tick) sendticks(1.0, 1.5);
    failAllocations = true;
    sendticks(9.0, 9.5);
    failAllocations = false;

    ASSERT_EQ(candleCount(chartState.candles), 1);
    EXPECT_EQ(candle(0).tickCount, 70);
    EXPECT_EQ(candle(0).close, 1.0);
    EXPECT_EQ(chartState.lastAsk, 1.5);

    sendticks(2.0, 2.5);  // memory is back: the next tick starts the candle
    ASSERT_EQ(candleCount(chartState.candles), 2);
    EXPECT_EQ(candle(0).open, 2.0);
}

TEST_F(TickMemory, updatesNeedNoMemory) {
    sendticks(1.0, 1.5);
    failAllocations = true;
    sendticks(3.0, 3.5);
    failAllocations = false;
    EXPECT_EQ(candle(0).tickCount, 2);
    EXPECT_EQ(candle(0).high, 3.0);
}

}  // namespace
