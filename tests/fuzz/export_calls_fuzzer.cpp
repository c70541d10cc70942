// Fuzzes the host's side of the boundary: any input becomes a sequence of
// export calls (settings, ticks, opening the window, pumping it, resizing it,
// closing the loop), run against the stand-in. After every call the paint
// bookkeeping must be clean: every BeginPaint ended, no GDI object alive,
// none left selected, none deleted while selected.
#include "chart/chart_state.h"
#include "host/exports.h"
#include "platform/standin/clock.h"
#include "platform/standin/recorder.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return offset_ >= size_; }

    std::uint8_t byte() { return empty() ? 0 : data_[offset_++]; }

    template <typename T>
    T raw() {
        T value{};
        std::uint8_t bytes[sizeof(T)] = {};
        for (std::uint8_t& b : bytes) b = byte();
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

    // Mostly the values at the edges, sometimes any bit pattern.
    int integer() {
        static const int edges[] = {0, 1, -1, 2, 3, 5, 20, 70, 120, INT_MIN, INT_MAX, INT_MIN + 1, INT_MAX - 1, 256, 257};
        const std::uint8_t pick = byte();
        if (pick < 200) return edges[pick % (sizeof edges / sizeof edges[0])];
        return raw<int>();
    }

    double real() {
        static const double edges[] = {0.0,
                                       -0.0,
                                       0.001,
                                       0.00001,
                                       1.10521,
                                       110.133,
                                       -1.0,
                                       1e308,
                                       -1e308,
                                       1e-300,
                                       std::numeric_limits<double>::denorm_min(),
                                       std::numeric_limits<double>::min(),
                                       std::numeric_limits<double>::max(),
                                       std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity(),
                                       std::numeric_limits<double>::quiet_NaN()};
        const std::uint8_t pick = byte();
        if (pick < 128) return edges[pick % (sizeof edges / sizeof edges[0])];
        if (pick < 220) return 1.1 + static_cast<double>(static_cast<std::int8_t>(byte())) * 1e-4;
        return raw<double>();
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

void requireCleanPaints() {
    if (standin::openPaints() != 0 || standin::liveGdiObjects() != 0 || standin::selectedGdiObjects() != 0 ||
        standin::deletionsWhileSelected() != 0) {
        std::abort();
    }
}

int windowSide(Input& input) {
    static const int sides[] = {0, 1, 2, 50, 93, 94, 100, 400, 640, 1000, 4000, 30000, 100000, INT_MAX / 2};
    return sides[input.byte() % (sizeof sides / sizeof sides[0])];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    standin::resetAll();
    // Huge client areas keep their size for the chart's arithmetic; painting
    // only a corner of them keeps each input fast.
    standin::setSurfaceLimit(256, 256 * 256);
    loadChartState();
    Input input(data, size);
    int windowsOpened = 0;
    int pumps = 0;
    while (!input.empty()) {
        switch (input.byte() % 8) {
        case 0: {
            const int maxVisibleCandles = input.integer();
            const double priceStep = input.real();
            const int gridLabelEvery = input.integer();
            const int priceDigits = input.integer();
            const int emaPeriod = input.integer();
            const int emaPenWidth = input.integer();
            const int emaBehindCandles = input.integer();
            const int emaShift = input.integer();
            windowparam(maxVisibleCandles, priceStep, gridLabelEvery, priceDigits, emaPeriod, emaPenWidth,
                        emaBehindCandles, emaShift);
            break;
        }
        case 1:
        case 2: {
            // A burst of ticks, so that inputs reach many candles.
            const int count = 1 + input.byte() % 128;
            const double bid = input.real();
            const double ask = input.real();
            const double drift = static_cast<double>(static_cast<std::int8_t>(input.byte())) * 1e-5;
            for (int tick = 0; tick < count; ++tick) sendticks(bid + drift * tick, ask);
            break;
        }
        case 3:
            // Each window costs a surface; a few are enough to cover a second open.
            if (windowsOpened < 3) {
                ++windowsOpened;
                // The library's own loop only once a close is pending, so that it ends.
                const bool ownLoop = chartState.closeRequested && (input.byte() & 1) != 0;
                windowmakeopen("fuzz", ownLoop ? 1 : (input.integer() & ~0xFF));
            }
            break;
        case 4:
        case 5:
            // Bounded pumping: each call handles one message.
            for (int call = 1 + input.byte() % 4; call > 0 && pumps < 100; --call, ++pumps) windowontimer();
            break;
        case 6:
            if (chartState.chartWindow != nullptr) {
                const int width = windowSide(input);
                const int height = windowSide(input);
                SetWindowPos(chartState.chartWindow, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
            }
            break;
        default:
            windowmakeclose();
            break;
        }
        requireCleanPaints();
    }
    return 0;
}
