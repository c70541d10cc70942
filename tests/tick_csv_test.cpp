// The tick file reader: lines refused with their reasons, the shape found from
// the first lines, the reader's numbering, header, blank line, encoding and
// line-ending rules, blank sides carried forward, and the options that say
// what the file cannot (--columns, --time-offset, --from, --to, --symbol).
#include "tick_csv.h"
#include "tick_shapes.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

// Comma-separated shape whose three columns are time, bid and ask. The reasons below quote
// "expected 3 fields: time, bid, ask", which comes from this shape.
const TickShape timeBidAsk{',', {Column::time, Column::bid, Column::ask}};

// A new parser with default options is built on every call. No earlier bid or ask can be carried
// forward, so an empty price field is always refused here.
ParsedLine parseLine(std::string_view line) {
    TickLineParser parser(timeBidAsk, ReadOptions{});
    ParsedLine parsed;
    parser.parse(line, parsed);
    return parsed;
}

// One accepted line and the values it must give. Only the hour and the millisecond of the time are
// checked.
struct GoodLine {
    const char* line;
    int hour;
    int millisecond;
    double bid;
    double ask;
};

// Covers blanks and tabs around fields, a trailing carriage return, exponent forms, a negative
// price and a zero price. The fraction is a decimal part of the second, so ".05" gives 50 ms
// rather than 5.
TEST(TickLine, readsTimeAndPricesTrimmedAndWithoutCarriageReturn) {
    const GoodLine cases[] = {
        {"09:05:07.042,1.10521,1.10534", 9, 42, 1.10521, 1.10534},
        {"12:30:45,1e-3,2E2", 12, 0, 0.001, 200.0},
        {"12:30:45.05,-1.5,0", 12, 50, -1.5, 0.0},
        {" 12:30:45.123 , 1.1 ,\t1.2 ", 12, 123, 1.1, 1.2},
        {"12:30:45.123,1.1,1.2\r", 12, 123, 1.1, 1.2},
    };
    for (const GoodLine& good : cases) {
        SCOPED_TRACE(good.line);
        const ParsedLine parsed = parseLine(good.line);
        // ASSERT returns from the whole test function, so a refused line ends the run here and
        // prints its reason instead of reading fields of a non-tick.
        ASSERT_EQ(parsed.kind, LineKind::tick) << parsed.reason;
        EXPECT_EQ(parsed.tick.time.hour, good.hour);
        EXPECT_EQ(parsed.tick.time.millisecond, good.millisecond);
        EXPECT_DOUBLE_EQ(parsed.tick.bid, good.bid);
        EXPECT_DOUBLE_EQ(parsed.tick.ask, good.ask);
    }
}

// Shared by several tests. The reason only has to contain reasonPart (checked with find), so a
// case may give just the telling part of the message.
struct BadLine {
    const char* line;
    const char* reasonPart;  // the reason must contain this
};

// With the fixed comma shape, "1;2;3" is a single field and is reported as missing bid and ask.
// "1e999" overflows to a non-finite value and is refused as such. Hex floats and text after a
// number are refused as not numbers.
TEST(TickLine, refusesBadLinesWithTheirReason) {
    const BadLine cases[] = {
        {"12:00:00.000", "missing bid and ask fields (expected 3 fields: time, bid, ask)"},
        {"12:00:00.000,1.1", "missing ask field"},
        {"12:00:00.000,1.1,1.2,5", "too many fields (expected 3 fields: time, bid, ask)"},
        {",1.1,1.2", "empty time field"},
        {"12:00:00.000,,1.2", "empty bid field with no earlier bid to carry forward"},
        {"12:00:00.000,1.1,", "empty ask field with no earlier ask"},
        {"12:00:00.000,abc,1.2", "bid 'abc' is not a number"},
        {"12:00:00.000,1.1,1.2x", "ask '1.2x' is not a number"},
        {"12:00:00.000,1,1 2", "ask '1 2' is not a number"},
        {"12:00:00.000,0x1p3,1", "bid '0x1p3' is not a number"},
        {"12:00:00.000,nan,1.2", "bid 'nan' is not a finite number"},
        {"12:00:00.000,1.1,inf", "ask 'inf' is not a finite number"},
        {"12:00:00.000,1.1,-infinity", "ask '-infinity' is not a finite number"},
        {"12:00:00.000,1e999,1.2", "bid '1e999' is not a finite number"},
        {"24:00:00.000,1,1", "bad time '24:00:00.000': hour, minute or second out of range"},
        {"2026-02-29 12:00:00,1,1", "no such day"},
        {"1;2;3", "missing bid and ask"},
    };
    for (const BadLine& bad : cases) {
        SCOPED_TRACE(bad.line);
        const ParsedLine parsed = parseLine(bad.line);
        // EXPECT rather than ASSERT, so every case reports even after one fails.
        EXPECT_EQ(parsed.kind, LineKind::bad);
        EXPECT_NE(parsed.reason.find(bad.reasonPart), std::string::npos) << parsed.reason;
    }
    // Empty lines and lines holding only blanks, tabs or a carriage return are blank, not bad.
    EXPECT_EQ(parseLine("").kind, LineKind::blank);
    EXPECT_EQ(parseLine(" \t\r").kind, LineKind::blank);
}

// Wraps a braced list in a vector. Inside EXPECT_EQ the commas of a bare braced list would split
// the macro arguments.
std::vector<Column> columns(std::initializer_list<Column> list) { return list; }
// Short aliases for the Column values, so the expected column lists in the tables fit on one line.
constexpr Column T = Column::time, D = Column::date, B = Column::bid, A = Column::ask, S = Column::symbol,
                 X = Column::skip;

// The delimiter and the columns are compared only when the guess is header or data. For needSecond
// and unknown they are ignored.
struct GuessCase {
    const char* line;
    ShapeGuess::Kind kind;
    char delimiter;
    std::vector<Column> columns;
};

// Header names match across case and decoration, such as angle brackets, "(UTC)", a "price" suffix
// or a "Gmt"/"Local" prefix. Unrecognised or repeated names become skip columns. Headerless lines
// are judged from their field contents. needSecond means the line neither names columns nor reads
// as data. unknown means the line cannot be used at all: a space-separated line, a time that is
// not first, too few fields, a word in a price place, a header without ask or time, or minute 61.
TEST(TickShapeGuess, headersHeaderlessLinesAndUnknownOnes) {
    const GuessCase cases[] = {
        {"time,bid,ask", ShapeGuess::header, ',', columns({T, B, A})},
        {"<DATE>\t<TIME>\t<BID>\t<ASK>\t<LAST>\t<VOLUME>\t<FLAGS>\r", ShapeGuess::header, '\t',
         columns({D, T, B, A, X, X, X})},
        {"Time (UTC),Ask,Bid,AskVolume,BidVolume", ShapeGuess::header, ',', columns({T, A, B, X, X})},
        {"Gmt time;Bid price;ASK_PRICE", ShapeGuess::header, ';', columns({T, B, A})},
        {"Local Time,Bid,Ask", ShapeGuess::header, ',', columns({T, B, A})},
        {"DateTime,Bid,Ask", ShapeGuess::header, ',', columns({T, B, A})},
        {"Date,Bid,Ask", ShapeGuess::header, ',', columns({D, B, A})},
        {"Symbol,Timestamp,Bid,Ask,Bid", ShapeGuess::header, ',', columns({S, T, B, A, X})},
        {"2026.03.10 08:00:00.726,1.08995,1.09005", ShapeGuess::data, ',', columns({T, B, A})},
        {"08:00:00\t1.1\t1.2", ShapeGuess::data, '\t', columns({T, B, A})},
        {"EUR/USD,20260310 08:00:00.726,1.08995,1.09005", ShapeGuess::data, ',', columns({S, T, B, A})},
        {"20260310 080000726,1.08995,1.09005,0", ShapeGuess::data, ',', columns({T, B, A, X})},
        {"2026.03.10;08:00:00.726;1.08995;1.09005;4", ShapeGuess::data, ';', columns({D, T, B, A, X})},
        {"1773129521305,1.08995,1.09005", ShapeGuess::data, ',', columns({T, B, A})},
        // Blanks and tabs around comma-separated fields are not delimiters.
        {"08:00:00\t,\t1.1\t,\t1.2", ShapeGuess::data, ',', columns({T, B, A})},
        {"Foo,Bar,Baz", ShapeGuess::needSecond, ',', {}},
        {"EURUSD ticks", ShapeGuess::needSecond, ',', {}},
        {"08:00:00 1.1 1.2", ShapeGuess::unknown, ',', {}},
        {"1.08995,1.09005,08:00:00", ShapeGuess::unknown, ',', {}},
        {"08:00:00,1.1", ShapeGuess::unknown, ',', {}},
        {"08:00:00,bid,1.1", ShapeGuess::unknown, ',', {}},
        {"Time,Bid,Volume", ShapeGuess::unknown, ',', {}},
        {"Bid,Ask,Volume", ShapeGuess::unknown, ',', {}},
        {"EURUSD,08:61:00,1,2", ShapeGuess::unknown, ',', {}},
    };
    for (const GuessCase& c : cases) {
        SCOPED_TRACE(c.line);
        const ShapeGuess guess = guessShape(c.line);
        EXPECT_EQ(guess.kind, c.kind) << guess.reason;
        // Delimiter and columns only mean something when a shape was found.
        if (c.kind == ShapeGuess::header || c.kind == ShapeGuess::data) {
            EXPECT_EQ(guess.shape.delimiter, c.delimiter);
            EXPECT_EQ(guess.shape.columns, c.columns);
        }
        // Every shape that cannot be read must point the user to --columns.
        if (c.kind == ShapeGuess::unknown) {
            EXPECT_NE(guess.reason.find("--columns"), std::string::npos) << guess.reason;
        }
    }
}

// The quoted start of the line is cut to 60 characters followed by "...", and a control byte is
// shown escaped. Each reason ends with an example of --columns.
TEST(TickShapeGuess, unknownShapesSayWhyAndQuoteTheLineStart) {
    const BadLine cases[] = {
        {"08:00:00 1.1 1.2", "first line '08:00:00 1.1 1.2' (no comma, tab or semicolon between fields)"},
        {"Time,Bid,Volume", "(the header names no ask column)"},
        {"Bid,Ask,Volume", "(the header names no time column)"},
        {"1.08995,1.09005,08:00:00", "(bad time '1.08995'"},
        {"12345678901234567890123456789012345678901234567890123456789012345 6",
         "'123456789012345678901234567890123456789012345678901234567890...'"},
        {"1\x01 b", "'1\\x01 b'"},
    };
    for (const BadLine& c : cases) {
        SCOPED_TRACE(c.line);
        const ShapeGuess guess = guessShape(c.line);
        ASSERT_EQ(guess.kind, ShapeGuess::unknown);
        EXPECT_NE(guess.reason.find(c.reasonPart), std::string::npos) << guess.reason;
        EXPECT_NE(guess.reason.find("name them with --columns, for example --columns=time,bid,ask"), std::string::npos);
    }
    // A header of unknown names is known by the line after it.
    const ShapeGuess known = guessShapeAfterHeader("Foo,Bar,Baz", "08:00:00,1.1,1.2");
    // The names are resolved by the data line that follows. The result counts as a header, so that
    // line is passed over, and its columns come from the second line.
    EXPECT_EQ(known.kind, ShapeGuess::header);
    EXPECT_EQ(known.shape.columns, columns({T, B, A}));
    // When the second line is not data either, the reason quotes the header line.
    const ShapeGuess unknown = guessShapeAfterHeader("Foo,Bar,Baz", "x,y,z");
    EXPECT_EQ(unknown.kind, ShapeGuess::unknown);
    EXPECT_NE(unknown.reason.find("'Foo,Bar,Baz'"), std::string::npos) << unknown.reason;
}

// "-" names a skipped field. Names match regardless of case and blanks around commas are trimmed.
// A date column alone satisfies the need for a time. An empty list fails as an unknown empty name.
TEST(TickColumnsOption, namesEachFieldAndNeedsTimeBidAndAsk) {
    std::vector<Column> list;
    std::string reason;
    ASSERT_TRUE(parseColumnList("-,time,bid,ask", list, reason)) << reason;
    EXPECT_EQ(list, columns({X, T, B, A}));
    // The same list is passed again: it comes back with exactly six columns, so each call replaces
    // its contents rather than appending.
    ASSERT_TRUE(parseColumnList("Symbol, Date, Time, Ask, Bid, -", list, reason)) << reason;
    EXPECT_EQ(list, columns({S, D, T, A, B, X}));
    ASSERT_TRUE(parseColumnList("date,bid,ask", list, reason)) << reason;

    const BadLine bad[] = {
        {"time,bid,price", "unknown column 'price'"},
        {"time,bid,bid,ask", "column bid named twice"},
        {"time,bid", "need a time, a bid and an ask"},
        {"-,bid,ask", "need a time"},
        {"", "unknown column ''"},
    };
    for (const BadLine& c : bad) {
        SCOPED_TRACE(c.line);
        EXPECT_FALSE(parseColumnList(c.line, list, reason));
        EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << reason;
    }
}

// The reader's line number and the parsed result, copied for each line next() hands back.
struct ReadLine {
    std::size_t lineNumber;
    LineKind kind;
    Tick tick;
    std::string reason;
};

// Drains a TickReader. lineNumber() is read right after next() returns, so it numbers the line
// just given. Header lines and blank lines are never handed back.
std::vector<ReadLine> readAll(const std::string& text, const ReadOptions& options = {}) {
    std::istringstream input(text);
    TickReader reader(input, options);
    std::vector<ReadLine> lines;
    ParsedLine parsed;
    while (reader.next(parsed)) lines.push_back({reader.lineNumber(), parsed.kind, parsed.tick, parsed.reason});
    return lines;
}

TEST(TickReader, numbersLinesPassingOverHeaderAndBlankLines) {
    const auto lines = readAll("\r\ntime,bid,ask\r\n23:59:59.999,1,1\r\n\r\n00:00:00.001,1,1\r\nbid,1,1\r\n01:00:00,1,1");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].lineNumber, 3u);
    EXPECT_EQ(lines[0].tick.time.hour, 23);
    // Times after midnight are smaller than those before it and still ticks.
    EXPECT_EQ(lines[1].lineNumber, 5u);
    EXPECT_EQ(lines[1].kind, LineKind::tick);
    EXPECT_EQ(lines[1].tick.time.hour, 0);
    // A header-like line after the first is a bad line.
    EXPECT_EQ(lines[2].lineNumber, 6u);
    EXPECT_EQ(lines[2].kind, LineKind::bad);
    // The last line needs no line ending.
    EXPECT_EQ(lines[3].lineNumber, 7u);
    EXPECT_EQ(lines[3].kind, LineKind::tick);
}

// None of these give any result: empty input, only line endings, a header alone, a marked header
// with a blank line, or one unrecognised title line with nothing after it. The title line gives no
// badShape either.
TEST(TickReader, headerOnlyAndEmptyInputsGiveNoTicks) {
    EXPECT_TRUE(readAll("").empty());
    EXPECT_TRUE(readAll("\n\r\n").empty());
    EXPECT_TRUE(readAll("time,bid,ask\n").empty());
    EXPECT_TRUE(readAll("\xEF\xBB\xBFtime,bid,ask\n\n").empty());
    EXPECT_TRUE(readAll("Some title\n").empty());
}

// "when,b,a" matches no known names. The next line settles the shape, and the header itself is not
// handed back, so the tick is numbered 2.
TEST(TickReader, headerOfUnknownNamesBeforeAKnownShape) {
    const auto lines = readAll("when,b,a\n08:00:00,1.1,1.2\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, LineKind::tick);
    EXPECT_EQ(lines[0].lineNumber, 2u);
}

// The mark must be dropped before the shape is guessed, or the first time field would start with
// those bytes.
TEST(TickReader, byteOrderMarkBeforeFirstTick) {
    const auto lines = readAll("\xEF\xBB\xBF" "08:00:00.000,1.1,1.2\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, LineKind::tick);
}

// Writes the mark for the chosen order, then each code unit low byte first (little-endian) or high
// byte first. For example, '1' gives 0x31 0x00 or 0x00 0x31. Characters beyond the first plane are
// already two units in the u16string.
std::string utf16(const std::u16string& text, bool littleEndian) {
    std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += littleEndian ? low : high;
        bytes += littleEndian ? high : low;
    }
    return bytes;
}

TEST(TickReader, utf16EitherWayBecomesUtf8) {
    // A euro sign, a character beyond the first plane (two code units) and a
    // lone high surrogate, shown in the reasons of bad lines.
    const std::u16string text =
        u"Time\tBid\tAsk\r\n08:00:00.5\t1.1\t1.2\r\n08:00:01\t1.1\u20AC\t1.2\r\n08:00:02\t1.1\t\U0001D11E\r\n"
        u"08:00:03\t\xD800x\t1.2";
    for (bool littleEndian : {true, false}) {
        SCOPED_TRACE(littleEndian ? "little-endian" : "big-endian");
        const auto lines = readAll(utf16(text, littleEndian));
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0].kind, LineKind::tick);
        EXPECT_EQ(lines[0].lineNumber, 2u);
        EXPECT_EQ(lines[0].tick.time.millisecond, 500);
        EXPECT_DOUBLE_EQ(lines[0].tick.ask, 1.2);
        EXPECT_EQ(lines[1].reason, "bid '1.1\xE2\x82\xAC' is not a number");
        EXPECT_EQ(lines[2].reason, "ask '\xF0\x9D\x84\x9E' is not a number");
        EXPECT_EQ(lines[3].reason, "bid '\xEF\xBF\xBDx' is not a number");
    }
    // A UTF-16 file holding only a header also gives nothing.
    EXPECT_TRUE(readAll(utf16(u"time,bid,ask\r\n", true)).empty());
    // A code unit cut short at the end of the file.
    const auto cut = readAll(utf16(u"08:00:00,1.1,1.2", true) + "5");
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].reason, "ask '1.2\xEF\xBF\xBD' is not a number");
}

// Every shape must give one result per tick and every result must be a tick. The last tick's bid
// is checked in price units, which are points divided by 100000.
TEST(TickReader, longFilesAcrossReadingBlocks) {
    // Hundreds of kilobytes: lines and UTF-16 code units cross the blocks the
    // file is read in.
    const std::vector<ShapeTick> ticks = shapeTicks(12000);
    for (const TickFileShape& shape : tickFileShapes()) {
        SCOPED_TRACE(shape.name);
        const auto lines = readAll(tickFile(shape, ticks));
        ASSERT_EQ(lines.size(), ticks.size());
        std::size_t good = 0;
        // Bad lines also land in lines, so the size check alone would not prove that all of them
        // were ticks.
        for (const ReadLine& line : lines) good += line.kind == LineKind::tick;
        EXPECT_EQ(good, ticks.size());
        EXPECT_DOUBLE_EQ(lines.back().tick.bid, ticks.back().bid / 100000.0);
        EXPECT_EQ(lines.back().tick.time.millisecond, ticks.back().unixMs % 1000);
    }
}

TEST(TickReader, overlongLinesAreBadAndReadingGoesOn) {
    const std::string longLine(maxLineLength + 10, '1');
    const auto lines = readAll(longLine + "\n08:00:00,1,1\n" + longLine + "\n08:00:01,1,1\n" + longLine);
    ASSERT_EQ(lines.size(), 5u);
    for (std::size_t i : {0u, 2u, 4u}) {
        EXPECT_EQ(lines[i].kind, LineKind::bad);
        EXPECT_EQ(lines[i].lineNumber, i + 1);
        EXPECT_NE(lines[i].reason.find("longer than"), std::string::npos);
    }
    EXPECT_EQ(lines[3].kind, LineKind::tick);
    EXPECT_EQ(lines[3].tick.time.second, 1);
    // Exactly the longest line allowed is read.
    const std::string longest = "08:00:00,1," + std::string(maxLineLength - 12, '0') + "1";
    EXPECT_EQ(readAll(longest + "\n").front().kind, LineKind::tick);
}

// A blank bid on the second line takes 1.1. A blank ask on the third takes 1.3, and both blank on
// the fourth gives 1.0 and 1.3. The fifth line is bad. The sixth line's blank bid still gets 1.0,
// so a bad line changes neither carried value.
TEST(TickReader, blankSideCarriesTheLastValueForward) {
    const auto lines = readAll(
        "<DATE>\t<TIME>\t<BID>\t<ASK>\t<LAST>\n"
        "2026.03.10\t08:00:00.100\t1.1\t1.2\t\n"
        "2026.03.10\t08:00:00.200\t\t1.3\t\n"
        "2026.03.10\t08:00:00.300\t1.0\t\t\n"
        "2026.03.10\t08:00:00.400\t\t\t\n"
        "2026.03.10\t08:00:00.500\tx\t1.5\t\n"
        "2026.03.10\t08:00:00.600\t\t1.6\t\n");
    ASSERT_EQ(lines.size(), 6u);
    // The {0, 0} row for the bad line is never compared.
    const double expected[][2] = {{1.1, 1.2}, {1.1, 1.3}, {1.0, 1.3}, {1.0, 1.3}, {0, 0}, {1.0, 1.6}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        if (i == 4) {
            EXPECT_EQ(lines[i].kind, LineKind::bad);
            continue;
        }
        ASSERT_EQ(lines[i].kind, LineKind::tick) << lines[i].reason;
        EXPECT_DOUBLE_EQ(lines[i].tick.bid, expected[i][0]);
        EXPECT_DOUBLE_EQ(lines[i].tick.ask, expected[i][1]);
    }
}

TEST(TickReader, blankSideWithNoEarlierValueIsRefusedWithItsLine) {
    // The bad line's ask does not count as an earlier value either.
    const auto lines = readAll("time,bid,ask\n\n08:00:00,,1.2\n08:00:01,1.1,x\n08:00:02,1.1,\n08:00:03,1.2,1.3\n");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].lineNumber, 3u);
    EXPECT_EQ(lines[0].reason, "empty bid field with no earlier bid to carry forward");
    EXPECT_EQ(lines[1].lineNumber, 4u);
    EXPECT_EQ(lines[2].lineNumber, 5u);
    EXPECT_EQ(lines[2].reason, "empty ask field with no earlier ask to carry forward");
    EXPECT_EQ(lines[3].kind, LineKind::tick);
}

// A shape that cannot be read gives a single badShape result, and nothing after it is read.
// Leading blank lines are skipped, so in the first case the result is numbered 3. In the third
// case the blank line between the header and "x,y,z" is passed over, and the result carries the
// header's number, 1.
TEST(TickReader, unknownShapeStopsReadingAtItsFirstLine) {
    const BadLine cases[] = {
        {"\n\n08:00:00 1.1 1.2\n08:00:01 1.1 1.2\n", "'08:00:00 1.1 1.2'"},
        {"Time,Bid,Volume\n08:00:00,1.1,3\n", "names no ask column"},
        {"Foo,Bar,Baz\n\nx,y,z\n08:00:00,1.1,1.2\n", "'Foo,Bar,Baz'"},
    };
    for (const BadLine& c : cases) {
        SCOPED_TRACE(c.line);
        const auto lines = readAll(c.line);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].kind, LineKind::badShape);
        EXPECT_EQ(lines[0].lineNumber, c.line[0] == '\n' ? 3u : 1u);
        EXPECT_NE(lines[0].reason.find(c.reasonPart), std::string::npos) << lines[0].reason;
        EXPECT_NE(lines[0].reason.find("--columns"), std::string::npos) << lines[0].reason;
    }
}

// A non-tick line fails the test, but its tick is still pushed, so indexes stay aligned with
// lines.
std::vector<Tick> ticksOf(const std::vector<ReadLine>& lines) {
    std::vector<Tick> ticks;
    for (const ReadLine& line : lines) {
        EXPECT_EQ(line.kind, LineKind::tick) << line.lineNumber << ": " << line.reason;
        ticks.push_back(line.tick);
    }
    return ticks;
}

// Given columns replace the guessed ones, while the ';' delimiter is still found from the line.
// "when" does not start with a digit, so that first line is dropped as a header. "170000" is a
// compact time read as hour 17.
TEST(TickReaderOptions, columnsNameTheFieldsOfAnyShape) {
    ReadOptions options;
    std::string reason;
    ASSERT_TRUE(parseColumnList("-,ask,-,bid,time", options.columns, reason));
    // A header is known by its time field not starting with a digit.
    const auto ticks = ticksOf(readAll("id;a;x;b;when\n7;1.2;z;1.1;08:00:00.250\n8;1.4;z;1.3;170000\n", options));
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_DOUBLE_EQ(ticks[0].bid, 1.1);
    EXPECT_DOUBLE_EQ(ticks[0].ask, 1.2);
    EXPECT_EQ(ticks[0].time.millisecond, 250);
    EXPECT_EQ(ticks[1].time.hour, 17);

    // "10.03.2026" is read day first. The extra fifth field is refused, and the reason lists the
    // four given columns.
    ASSERT_TRUE(parseColumnList("date,time,bid,ask", options.columns, reason));
    const auto dated = readAll("10.03.2026,08:00:00,1.1,1.2\n10.03.2026,08:00:01,1.1,1.2,9\n", options);
    ASSERT_EQ(dated.size(), 2u);
    EXPECT_EQ(dated[0].tick.time.day, 10);
    EXPECT_EQ(dated[1].kind, LineKind::bad);
    EXPECT_NE(dated[1].reason.find("too many fields (expected 4 fields: date, time, bid, ask)"), std::string::npos);
}

// The offset is applied after any zone in the text. 23:30Z becomes 01:30 the next day. 23:30-01:00
// is 00:30 UTC, so it becomes 02:30. A time without a date wraps to 01:30 and keeps year 0. The
// epoch-seconds line is taken as UTC and also moves by two hours.
TEST(TickReaderOptions, timeOffsetShiftsEveryTimeAfterZones) {
    ReadOptions options;
    ASSERT_TRUE(parseUtcOffset("+02:00", options.timeOffsetMinutes));
    const auto ticks = ticksOf(readAll(
        "time,bid,ask\n2026-03-10T23:30:00Z,1,1\n2026-03-10T23:30:00-01:00,1,1\n23:30:00,1,1\n1773129600,1,1\n", options));
    ASSERT_EQ(ticks.size(), 4u);
    EXPECT_EQ(ticks[0].time.day, 11);
    EXPECT_EQ(ticks[0].time.hour, 1);
    EXPECT_EQ(ticks[1].time.day, 11);
    EXPECT_EQ(ticks[1].time.hour, 2);
    EXPECT_EQ(ticks[2].time.year, 0);
    EXPECT_EQ(ticks[2].time.hour, 1);
    EXPECT_EQ(ticks[3].time.hour, 10);

    // Moving the earliest year back one hour leaves the range of times, and the line is refused.
    options.timeOffsetMinutes = -60;
    const auto early = readAll("0001-01-01 00:30:00,1,1\n", options);
    ASSERT_EQ(early.size(), 1u);
    EXPECT_NE(early[0].reason.find("out of range after --time-offset"), std::string::npos);
}

TEST(TickReaderOptions, fromAndToKeepOnlyTheirPartAfterTheOffset) {
    const std::string text =
        "time,bid,ask\n"
        "2026-03-09 23:00:00,1.0,1.1\n"
        "2026-03-10 07:59:59.999,,1.2\n"
        "2026-03-10 08:00:00,1.3,\n"
        "2026-03-10 09:00:00,1.4,1.5\n"
        "2026-03-10 10:00:00,1.6,1.7\n";
    // A bound that fails to parse is recorded as a failure but still returned, so the remaining
    // checks run.
    auto bound = [](const char* written) {
        TimeBound value;
        EXPECT_TRUE(parseTimeBound(written, value)) << written;
        return value;
    };
    struct Range {
        const char* from;
        const char* to;
        int offsetMinutes;
        std::vector<int> hours;
    };
    // From is inclusive and to is exclusive, so 10:00 is dropped from the first range. Time-only
    // bounds compare the time of day alone, which lets the 23:00 line of the day before pass 08:00
    // onwards. When from is later than to, the range wraps past midnight. With a 120-minute offset
    // the lines become 01, 09:59, 10, 11 and 12 o'clock, so only 10 falls in 10:00 to 11:00.
    const Range ranges[] = {
        {"08:00", "10:00", 0, {8, 9}},
        {"08:00", nullptr, 0, {23, 8, 9, 10}},
        {nullptr, "08:00", 0, {7}},
        {"2026-03-10 08:00", "2026-03-10 09:00:00.001", 0, {8, 9}},
        // Across midnight: from 22:00 to 08:00 the next morning.
        {"22:00", "08:00", 0, {23, 7}},
        // The range is in the shifted times.
        {"10:00", "11:00", 120, {10}},
    };
    for (const Range& range : ranges) {
        SCOPED_TRACE(std::string(range.from ? range.from : "-") + " to " + (range.to ? range.to : "-"));
        ReadOptions options;
        if (range.from != nullptr) options.from = bound(range.from);
        if (range.to != nullptr) options.to = bound(range.to);
        options.timeOffsetMinutes = range.offsetMinutes;
        const auto ticks = ticksOf(readAll(text, options));
        std::vector<int> hours;
        for (const Tick& tick : ticks) hours.push_back(tick.time.hour);
        EXPECT_EQ(hours, range.hours);
        // Blank sides carry forward from ticks before the range.
        if (!ticks.empty() && ticks.front().time.hour == 8) {
            EXPECT_DOUBLE_EQ(ticks.front().ask, 1.2);
        }
    }

    // A dated bound cannot be compared with a line that has only a time, so that line is refused.
    ReadOptions dated;
    dated.from = bound("2026-03-10 08:00");
    const auto undated = readAll("08:30:00,1,1\n", dated);
    ASSERT_EQ(undated.size(), 1u);
    EXPECT_EQ(undated[0].kind, LineKind::bad);
    EXPECT_EQ(undated[0].reason, "time has no date to compare with --from");
}

TEST(TickReaderOptions, symbolKeepsOnlyItsRows) {
    const std::string text =
        "EUR/USD,20260310 08:00:00.100,1.1,1.2\n"
        "GBP/USD,20260310 08:00:00.200,1.3,1.4\n"
        "eurusd,20260310 08:00:00.300,,1.25\n"
        "GBP/USD,20260310 08:00:00.400,bad,1.4\n"
        "EUR/USDX,20260310 08:00:00.500,1.9,1.9\n";
    ReadOptions options;
    options.symbol = "EURUSD";
    const auto lines = readAll(text, options);
    const auto ticks = ticksOf(lines);
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_EQ(lines[1].lineNumber, 3u);
    // The blank bid is the last EUR/USD bid, not GBP/USD's.
    EXPECT_DOUBLE_EQ(ticks[1].bid, 1.1);
    EXPECT_DOUBLE_EQ(ticks[1].ask, 1.25);

    // Rows of the chosen symbol are returned even when bad, with their own line numbers. The other
    // symbol's good rows are not returned.
    options.symbol = "GBP/USD";
    const auto gbp = readAll(text, options);
    ASSERT_EQ(gbp.size(), 2u);
    EXPECT_EQ(gbp[1].kind, LineKind::bad);
    EXPECT_EQ(gbp[1].lineNumber, 4u);

    // With a header naming the symbol column, and without a symbol column.
    options.symbol = "usdjpy";
    // The "Instrument" header is taken as the symbol column. "usdjpy" matches "USDJPY".
    EXPECT_EQ(ticksOf(readAll("Time,Instrument,Bid,Ask\n08:00:00,USDJPY,150.1,150.2\n08:00:01,EURUSD,1,1\n", options))
                  .size(),
              1u);
    // Asking for a symbol when the shape has no symbol column stops reading with a badShape
    // result.
    const auto none = readAll("time,bid,ask\n08:00:00,1,1\n", options);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].kind, LineKind::badShape);
    EXPECT_NE(none[0].reason.find("--symbol needs a symbol column"), std::string::npos);
}

}  // namespace
