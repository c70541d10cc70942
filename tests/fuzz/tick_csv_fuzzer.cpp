// Fuzzes the tick file reader: any bytes give ticks with finite prices and
// times in range, bad lines that name their line and a reason, or an unknown
// shape that ends the reading. The same bytes are read again with a time
// offset, which moves dated times across days and years.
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
    if (dated && (time.year < 1 || time.year > 9999 || time.month < 1 || time.month > 12 || time.day < 1 ||
                  time.day > 31)) {
        return false;
    }
    return time.hour >= 0 && time.hour <= 23 && time.minute >= 0 && time.minute <= 59 && time.second >= 0 &&
           time.second <= 59 && time.millisecond >= 0 && time.millisecond <= 999;
}

void readAll(const std::string& bytes, const ReadOptions& options) {
    std::istringstream input(bytes);
    TickReader reader(input, options);
    ParsedLine parsed;
    std::size_t previousLine = 0;
    bool stopped = false;
    while (reader.next(parsed)) {
        require(!stopped);
        require(reader.lineNumber() > previousLine);
        previousLine = reader.lineNumber();
        require(reader.bytesRead() <= bytes.size());
        if (parsed.kind == LineKind::bad || parsed.kind == LineKind::badShape) {
            require(!parsed.reason.empty());
            stopped = parsed.kind == LineKind::badShape;
        } else {
            require(parsed.kind == LineKind::tick);
            require(std::isfinite(parsed.tick.bid) && std::isfinite(parsed.tick.ask));
            require(timeInRange(parsed.tick.time));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    readAll(bytes, ReadOptions{});
    ReadOptions shifted;
    shifted.timeOffsetMinutes = -(13 * 60 + 45);
    readAll(bytes, shifted);
    return 0;
}
