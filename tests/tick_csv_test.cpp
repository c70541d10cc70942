// The tick file parser: accepted time forms, refused lines with their reasons,
// and the reader's line numbering, header, blank line and line-ending rules.
#include "tick_csv.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

struct GoodLine {
    const char* line;
    TickTime time;
    double bid;
    double ask;
};

const GoodLine goodLines[] = {
    {"09:05:07.042,1.10521,1.10534", {0, 0, 0, 9, 5, 7, 42}, 1.10521, 1.10534},
    {"2026-03-10 23:59:59.999,1.0,1.5", {2026, 3, 10, 23, 59, 59, 999}, 1.0, 1.5},
    {"2026.03.10 00:00:00.000,1.08,1.09", {2026, 3, 10, 0, 0, 0, 0}, 1.08, 1.09},
    {"2026-03-10T12:30:45.5,2,3", {2026, 3, 10, 12, 30, 45, 500}, 2.0, 3.0},
    {"12:30:45,1e-3,2E2", {0, 0, 0, 12, 30, 45, 0}, 0.001, 200.0},
    {"12:30:45.05,-1.5,0", {0, 0, 0, 12, 30, 45, 50}, -1.5, 0.0},
    {" 12:30:45.123 , 1.1 ,\t1.2 ", {0, 0, 0, 12, 30, 45, 123}, 1.1, 1.2},
    {"12:30:45.123,1.1,1.2\r", {0, 0, 0, 12, 30, 45, 123}, 1.1, 1.2},
    {"2024-02-29 01:02:03.004,1,1", {2024, 2, 29, 1, 2, 3, 4}, 1.0, 1.0},
};

TEST(TickLine, acceptsEveryTimeFormAndPrice) {
    for (const GoodLine& good : goodLines) {
        SCOPED_TRACE(good.line);
        const ParsedLine parsed = parseTickLine(good.line, false);
        ASSERT_EQ(parsed.kind, LineKind::Tick) << parsed.reason;
        const TickTime& time = parsed.tick.time;
        EXPECT_EQ(time.year, good.time.year);
        EXPECT_EQ(time.month, good.time.month);
        EXPECT_EQ(time.day, good.time.day);
        EXPECT_EQ(time.hour, good.time.hour);
        EXPECT_EQ(time.minute, good.time.minute);
        EXPECT_EQ(time.second, good.time.second);
        EXPECT_EQ(time.millisecond, good.time.millisecond);
        EXPECT_DOUBLE_EQ(parsed.tick.bid, good.bid);
        EXPECT_DOUBLE_EQ(parsed.tick.ask, good.ask);
    }
}

struct BadLine {
    const char* line;
    const char* reasonPart;  // the reason must contain this
};

const BadLine badLines[] = {
    {"12:00:00.000", "missing bid and ask"},
    {"12:00:00.000,1.1", "missing ask"},
    {"12:00:00.000,1.1,1.2,5", "too many fields"},
    {",1.1,1.2", "empty time"},
    {"12:00:00.000,,1.2", "empty bid"},
    {"12:00:00.000,1.1,", "empty ask"},
    {"12:00:00.000,abc,1.2", "bid 'abc' is not a number"},
    {"12:00:00.000,1.1,1.2x", "ask '1.2x' is not a number"},
    {"12:00:00.000,1,1 2", "ask '1 2' is not a number"},
    {"12:00:00.000,0x1p3,1", "bid '0x1p3' is not a number"},
    {"12:00:00.000,nan,1.2", "bid 'nan' is not a finite number"},
    {"12:00:00.000,1.1,inf", "ask 'inf' is not a finite number"},
    {"12:00:00.000,1.1,-infinity", "ask '-infinity' is not a finite number"},
    {"12:00:00.000,1e999,1.2", "bid '1e999' is not a finite number"},
    {"24:00:00.000,1,1", "out of range"},
    {"12:60:00.000,1,1", "out of range"},
    {"12:00:60.000,1,1", "out of range"},
    {"9:05:07.042,1,1", "bad time '9:05:07.042'"},
    {"12:00:00.1234,1,1", "1 to 3 digits"},
    {"12:00:00.,1,1", "1 to 3 digits"},
    {"12:00:00.1a,1,1", "bad time"},
    {"12:00:00Z,1,1", "bad time"},
    {"12-00-00,1,1", "bad time"},
    {"2026-13-01 12:00:00,1,1", "no such month"},
    {"2026-02-29 12:00:00,1,1", "no such day"},
    {"2026-04-31 12:00:00,1,1", "no such day"},
    {"2026-03-10,1,1", "bad time"},
    {"2026-03.10 12:00:00,1,1", "bad time"},
    {"2026-03-10_12:00:00,1,1", "bad time"},
    {"1;2;3", "missing bid and ask"},
};

TEST(TickLine, refusesBadLinesWithTheirReason) {
    for (const BadLine& bad : badLines) {
        SCOPED_TRACE(bad.line);
        const ParsedLine parsed = parseTickLine(bad.line, false);
        EXPECT_EQ(parsed.kind, LineKind::Bad);
        EXPECT_NE(parsed.reason.find(bad.reasonPart), std::string::npos) << parsed.reason;
    }
}

TEST(TickLine, headerOnlyWhereAllowedAndBlankLinesAreBlank) {
    EXPECT_EQ(parseTickLine("time,bid,ask", true).kind, LineKind::Header);
    EXPECT_EQ(parseTickLine("Time;Bid;Ask\r", true).kind, LineKind::Header);
    EXPECT_EQ(parseTickLine("time,bid,ask", false).kind, LineKind::Bad);
    // A first line that starts like a time is data, even when it is bad.
    EXPECT_EQ(parseTickLine("12:00,1,1", true).kind, LineKind::Bad);
    EXPECT_EQ(parseTickLine("", true).kind, LineKind::Blank);
    EXPECT_EQ(parseTickLine(" \t\r", false).kind, LineKind::Blank);
}

struct ReadLine {
    std::size_t lineNumber;
    LineKind kind;
    int hour;
};

std::vector<ReadLine> readAll(const std::string& text) {
    std::istringstream input(text);
    TickReader reader(input);
    std::vector<ReadLine> lines;
    ParsedLine parsed;
    while (reader.next(parsed)) lines.push_back({reader.lineNumber(), parsed.kind, parsed.tick.time.hour});
    return lines;
}

TEST(TickReader, numbersLinesPassingOverHeaderAndBlankLines) {
    const auto lines = readAll("\r\ntime,bid,ask\r\n23:59:59.999,1,1\r\n\r\n00:00:00.001,1,1\r\nbid,1,1\r\n01:00:00,1,1");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].lineNumber, 3u);
    EXPECT_EQ(lines[0].hour, 23);
    // Times after midnight are smaller than those before it and still ticks.
    EXPECT_EQ(lines[1].lineNumber, 5u);
    EXPECT_EQ(lines[1].kind, LineKind::Tick);
    EXPECT_EQ(lines[1].hour, 0);
    // A header-like line after the first is a bad line.
    EXPECT_EQ(lines[2].lineNumber, 6u);
    EXPECT_EQ(lines[2].kind, LineKind::Bad);
    // The last line needs no line ending.
    EXPECT_EQ(lines[3].lineNumber, 7u);
    EXPECT_EQ(lines[3].kind, LineKind::Tick);
}

TEST(TickReader, headerOnlyAndEmptyInputsGiveNoTicks) {
    EXPECT_TRUE(readAll("").empty());
    EXPECT_TRUE(readAll("time,bid,ask\n").empty());
    EXPECT_TRUE(readAll("\xEF\xBB\xBFtime,bid,ask\n\n").empty());
}

TEST(TickReader, byteOrderMarkBeforeFirstTick) {
    const auto lines = readAll("\xEF\xBB\xBF" "08:00:00.000,1.1,1.2\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, LineKind::Tick);
}

TEST(TickReader, overlongLineIsBadAndReadingGoesOn) {
    const std::string longLine(maxLineLength + 10, '1');
    std::istringstream input("08:00:00,1,1\n" + longLine + "\n08:00:01,1,1\n");
    TickReader reader(input);
    ParsedLine parsed;
    ASSERT_TRUE(reader.next(parsed));
    ASSERT_TRUE(reader.next(parsed));
    EXPECT_EQ(parsed.kind, LineKind::Bad);
    EXPECT_EQ(reader.lineNumber(), 2u);
    EXPECT_NE(parsed.reason.find("longer than"), std::string::npos);
    ASSERT_TRUE(reader.next(parsed));
    EXPECT_EQ(parsed.kind, LineKind::Tick);
    EXPECT_EQ(parsed.tick.time.second, 1);
    EXPECT_FALSE(reader.next(parsed));
}

}  // namespace
