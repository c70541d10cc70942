// Fuzzes the tick file reader: any bytes give ticks with finite prices and
// times in range, or bad lines that name their line and a reason.
#include "tick_csv.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

bool timeInRange(const TickTime& time) {
    const bool dated = time.year != 0 || time.month != 0 || time.day != 0;
    if (dated && (time.month < 1 || time.month > 12 || time.day < 1 || time.day > 31)) return false;
    return time.hour >= 0 && time.hour <= 23 && time.minute >= 0 && time.minute <= 59 && time.second >= 0 &&
           time.second <= 59 && time.millisecond >= 0 && time.millisecond <= 999;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    TickReader reader(input);
    ParsedLine parsed;
    std::size_t previousLine = 0;
    while (reader.next(parsed)) {
        require(reader.lineNumber() > previousLine);
        previousLine = reader.lineNumber();
        require(reader.bytesRead() <= size);
        if (parsed.kind == LineKind::Bad) {
            require(!parsed.reason.empty());
        } else {
            require(parsed.kind == LineKind::Tick);
            require(std::isfinite(parsed.tick.bid) && std::isfinite(parsed.tick.ask));
            require(timeInRange(parsed.tick.time));
        }
    }
    return 0;
}
