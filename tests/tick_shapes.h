// Tick files in every shape tickreplay reads, all holding the same ticks: for
// the reader's tests and its benchmark.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

// A tick with its time in milliseconds since 1970 (UTC) and prices in points
// of 0.00001.
struct ShapeTick {
    long long unixMs = 0;
    int bid = 0;
    int ask = 0;
};

// From 2026-03-10 08:00:00.726 UTC, irregular gaps; on each tick the bid, the
// ask or both move, so that a terminal's export leaves one side blank.
inline std::vector<ShapeTick> shapeTicks(int count) {
    std::vector<ShapeTick> ticks;
    // Fixed seed, so every run and every shape gets the same ticks.
    unsigned state = 20260310;
    auto draw = [&state](unsigned range) {
        // A linear congruential step. Unsigned arithmetic wraps modulo 2^32, and draw takes the
        // upper bits of the state modulo range.
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) % range);
    };
    ShapeTick tick{1773129600726LL, 108995, 109005};
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            // Gaps of 1 to 900 ms, so times strictly increase.
            tick.unixMs += 1 + draw(900);
            // A step from -4 to 4 points.
            const int step = draw(9) - 4;
            switch (draw(3)) {
            // When one side was chosen, a step of zero becomes +1, so that side does change.
            case 0: tick.bid += step == 0 ? 1 : step; break;
            case 1: tick.ask += step == 0 ? 1 : step; break;
            default:
                tick.bid += step;
                tick.ask += step;
            }
            // Keeps the ask at least one point above the bid. This can change an ask that was not
            // chosen to move.
            if (tick.ask <= tick.bid) tick.ask = tick.bid + 1;
        }
        ticks.push_back(tick);
    }
    return ticks;
}

struct ShapeTime {
    int year, month, day, hour, minute, second, millisecond;
};

// Splits the seconds into UTC calendar parts with gmtime_r. The millisecond is the remainder of
// unixMs.
inline ShapeTime shapeTime(long long unixMs) {
    const std::time_t seconds = static_cast<std::time_t>(unixMs / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
            static_cast<int>(unixMs % 1000)};
}

// Points are written with five decimals, so 108995 gives "1.08995".
inline std::string shapePrice(int points) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%05d", points / 100000, points % 100000);
    return text;
}

enum class ShapeEncoding { utf8, utf8WithMark, utf16LittleEndian, utf16BigEndian };

// One shape: its header (empty for none), how a tick is written given the one
// before it (null for the first), its line ending and its encoding.
struct TickFileShape {
    // Used as the SCOPED_TRACE label of the shape.
    const char* name;
    // An empty string means the file has no header.
    const char* header;
    std::string (*line)(const ShapeTick& tick, const ShapeTick* previous);
    const char* lineEnd;
    ShapeEncoding encoding;
};

namespace shape_lines {

// Passes year, month, day, hour, minute, second and millisecond, then the two prices, always in
// that order. Every pattern must consume the values in this order. The result is cut at 160
// characters.
inline std::string format(const char* pattern, const ShapeTime& t, const std::string& first, const std::string& second) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond,
                  first.c_str(), second.c_str());
    return text;
}

// The day-first forms put the fields in another order.
inline std::string formatDayFirst(const char* pattern, const ShapeTime& t, const std::string& first,
                                  const std::string& second) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, t.day, t.month, t.year, t.hour, t.minute, t.second, t.millisecond,
                  first.c_str(), second.c_str());
    return text;
}

// Dotted date and time in one field, then bid and ask.
inline std::string today(const ShapeTick& k, const ShapeTick*) {
    return format("%04d.%02d.%02d %02d:%02d:%02d.%03d,%s,%s", shapeTime(k.unixMs), shapePrice(k.bid), shapePrice(k.ask));
}
inline std::string headerless(const ShapeTick& k, const ShapeTick*) {
    return format("%04d-%02d-%02d %02d:%02d:%02d.%03d,%s,%s", shapeTime(k.unixMs), shapePrice(k.bid), shapePrice(k.ask));
}
// A terminal's export leaves blank the side that did not change.
inline std::string terminal(const ShapeTick& k, const ShapeTick* previous) {
    // The first line always writes both sides.
    const bool bidMoved = previous == nullptr || previous->bid != k.bid;
    const bool askMoved = previous == nullptr || previous->ask != k.ask;
    // Seven tab-separated fields, matching the seven header columns: the three after the ask are
    // two blanks and a constant 6.
    return format("%04d.%02d.%02d\t%02d:%02d:%02d.%03d\t%s\t%s\t\t\t6", shapeTime(k.unixMs),
                  bidMoved ? shapePrice(k.bid) : "", askMoved ? shapePrice(k.ask) : "");
}
inline std::string bankHistory(const ShapeTick& k, const ShapeTick*) {
    // Ask comes before bid, followed by two constant volume fields, matching the five header
    // names.
    return formatDayFirst("%02d.%02d.%04d %02d:%02d:%02d.%03d,%s,%s,1.25,0.75", shapeTime(k.unixMs),
                          shapePrice(k.ask), shapePrice(k.bid));
}
inline std::string symbolFirst(const ShapeTick& k, const ShapeTick*) {
    return format("EUR/USD,%04d%02d%02d %02d:%02d:%02d.%03d,%s,%s", shapeTime(k.unixMs), shapePrice(k.bid),
                  shapePrice(k.ask));
}
inline std::string volumeLast(const ShapeTick& k, const ShapeTick*) {
    // The millisecond digits follow the seconds directly, with a trailing volume of 0.
    return format("%04d%02d%02d %02d%02d%02d%03d,%s,%s,0", shapeTime(k.unixMs), shapePrice(k.bid), shapePrice(k.ask));
}
inline std::string dateAndTimeColumns(const ShapeTick& k, const ShapeTick*) {
    // Semicolon-separated date, time, bid, ask and volume, matching the five header names.
    return format("%04d%02d%02d;%02d%02d%02d.%03d;%s;%s;3", shapeTime(k.unixMs), shapePrice(k.bid), shapePrice(k.ask));
}
inline std::string headerlessDateAndTime(const ShapeTick& k, const ShapeTick*) {
    return format("%04d.%02d.%02d,%02d:%02d:%02d.%03d,%s,%s", shapeTime(k.unixMs), shapePrice(k.bid), shapePrice(k.ask));
}
// Two hours east of UTC, with microseconds that must not round the millisecond up.
inline std::string isoWithOffset(const ShapeTick& k, const ShapeTick*) {
    // The instant is moved two hours before it is split, so the written wall time belongs with
    // "+02:00". The "999" after the millisecond adds the microseconds.
    return format("%04d-%02d-%02dT%02d:%02d:%02d.%03d999+02:00,%s,%s", shapeTime(k.unixMs + 2 * 3600 * 1000),
                  shapePrice(k.bid), shapePrice(k.ask));
}
inline std::string isoUtc(const ShapeTick& k, const ShapeTick*) {
    return format("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ\t%s\t%s", shapeTime(k.unixMs), shapePrice(k.bid),
                  shapePrice(k.ask));
}
inline std::string unixMilliseconds(const ShapeTick& k, const ShapeTick*) {
    // Milliseconds since 1970, with a trailing constant field.
    return std::to_string(k.unixMs) + "," + shapePrice(k.bid) + "," + shapePrice(k.ask) + ",2";
}
inline std::string unixSeconds(const ShapeTick& k, const ShapeTick*) {
    char seconds[32];
    // Whole seconds with a three-digit fraction, which keeps the millisecond.
    std::snprintf(seconds, sizeof seconds, "%lld.%03lld", k.unixMs / 1000, k.unixMs % 1000);
    return std::string(seconds) + "," + shapePrice(k.bid) + "," + shapePrice(k.ask);
}

}  // namespace shape_lines

inline const std::vector<TickFileShape>& tickFileShapes() {
    using namespace shape_lines;
    // Built once on first use, so the returned reference stays valid for the whole run.
    static const std::vector<TickFileShape> shapes = {
        {"today", "time,bid,ask", today, "\n", ShapeEncoding::utf8},
        {"headerlessCrlf", "", headerless, "\r\n", ShapeEncoding::utf8},
        {"terminalExportUtf16", "<DATE>\t<TIME>\t<BID>\t<ASK>\t<LAST>\t<VOLUME>\t<FLAGS>", terminal, "\r\n",
         ShapeEncoding::utf16LittleEndian},
        {"bankHistoryAskFirst", "Time (UTC),Ask,Bid,AskVolume,BidVolume", bankHistory, "\r\n",
         ShapeEncoding::utf8WithMark},
        {"symbolFirst", "", symbolFirst, "\n", ShapeEncoding::utf8},
        {"volumeLastCompactTime", "", volumeLast, "\n", ShapeEncoding::utf8},
        {"semicolonDateAndTime", "Date;Time;Bid;Ask;Volume", dateAndTimeColumns, "\n", ShapeEncoding::utf8},
        {"headerlessDateAndTime", "", headerlessDateAndTime, "\n", ShapeEncoding::utf8},
        {"isoWithOffsetUtf16BigEndian", "timestamp,bidPrice,askPrice", isoWithOffset, "\n",
         ShapeEncoding::utf16BigEndian},
        {"isoUtcTabs", "Gmt time\tBid\tAsk", isoUtc, "\n", ShapeEncoding::utf8},
        {"unixMilliseconds", "Timestamp,Bid,Ask,Volume", unixMilliseconds, "\n", ShapeEncoding::utf8},
        {"unixSecondsHeaderless", "", unixSeconds, "\n", ShapeEncoding::utf8},
    };
    return shapes;
}

// The whole file, byte-order mark and encoding included.
inline std::string tickFile(const TickFileShape& shape, const std::vector<ShapeTick>& ticks) {
    std::string text;
    // A header gets the same line ending as the tick lines.
    if (*shape.header != '\0') text += std::string(shape.header) + shape.lineEnd;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        // The first tick gets a null previous, so terminal writes both of its sides.
        text += shape.line(ticks[i], i == 0 ? nullptr : &ticks[i - 1]);
        text += shape.lineEnd;
    }
    // UTF-8 shapes return here, and the two UTF-16 encodings fall through to the widening below.
    switch (shape.encoding) {
    case ShapeEncoding::utf8: return text;
    case ShapeEncoding::utf8WithMark: return "\xEF\xBB\xBF" + text;
    case ShapeEncoding::utf16LittleEndian:
    case ShapeEncoding::utf16BigEndian: break;
    }
    // Every character of these files is ASCII: one code unit each.
    const bool little = shape.encoding == ShapeEncoding::utf16LittleEndian;
    // Each byte becomes one code unit with a zero high byte. For example, '1' becomes '1' then
    // zero in little-endian order, or zero then '1' in big-endian order.
    std::string wide = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : text) {
        wide += little ? c : '\0';
        wide += little ? '\0' : c;
    }
    return wide;
}
