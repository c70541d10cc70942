// Reading tick files of every shape side by side, 200 000 ticks each from
// memory: the reader alone, and the reader feeding sendticks as tickreplay
// does between two paints. The first row, "today", is the time,bid,ask file
// the others are held against.
#include "chart/chart_state.h"
#include "platform/standin/clock.h"
#include "tests/tick_shapes.h"
#include "tools/tickreplay/chart_host.h"
#include "tools/tickreplay/tick_csv.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

namespace {

constexpr int tickCount = 200'000;

const std::string& fileOf(const TickFileShape& shape) {
    // Made once per shape and kept for every run of its benchmarks.
    static std::vector<std::string> files(tickFileShapes().size());
    std::string& file = files[static_cast<std::size_t>(&shape - tickFileShapes().data())];
    if (file.empty()) file = tickFile(shape, shapeTicks(tickCount));
    return file;
}

void readShape(benchmark::State& state, const TickFileShape* shape, bool sendTicks) {
    const std::string& file = fileOf(*shape);
    std::size_t ticks = 0;
    for (auto _ : state) {
        // The stream's copy of the file is not part of reading it.
        state.PauseTiming();
        std::istringstream input(file);
        if (sendTicks) {
            standin::resetClocks();
            loadChartState();
        }
        state.ResumeTiming();
        TickReader reader(input);
        ParsedLine parsed;
        ticks = 0;
        while (reader.next(parsed)) {
            if (parsed.kind != LineKind::tick) {
                state.SkipWithError(parsed.reason.c_str());
                return;
            }
            if (sendTicks) sendTick(parsed.tick);
            ++ticks;
        }
        benchmark::DoNotOptimize(parsed);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(ticks));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
}

const bool registered = [] {
    for (const TickFileShape& shape : tickFileShapes()) {
        benchmark::RegisterBenchmark((std::string("read/") + shape.name).c_str(), readShape, &shape, false)
            ->Unit(benchmark::kMillisecond);
    }
    for (const TickFileShape& shape : tickFileShapes()) {
        benchmark::RegisterBenchmark((std::string("readAndSendticks/") + shape.name).c_str(), readShape, &shape, true)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
