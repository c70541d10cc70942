// Reading a tick file. The shape of the file (delimiter, header, which field
// holds what) is found once from its first lines, or named by --columns; each
// line is then split and parsed by that shape alone. Pure parsing, no I/O
// beyond the stream handed in, so every rule can be tested line by line.
#pragma once

#include "line_source.h"
#include "tick_time.h"

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Tick {
    TickTime time;
    double bid = 0.0;
    double ask = 0.0;
};

// What a field of a line holds.
enum class Column { skip, time, date, bid, ask, symbol };

// The shape of a tick file: how a line is split and which field is which.
struct TickShape {
    char delimiter = ',';
    std::vector<Column> columns;  // one per field, in order
};

// Choices the file cannot tell: the options of the same names.
struct ReadOptions {
    std::vector<Column> columns;  // names each field; empty: found from the file
    int timeOffsetMinutes = 0;    // added to every time, after zones are turned into UTC
    std::optional<TimeBound> from;  // ticks at or after it
    std::optional<TimeBound> to;    // ticks before it
    std::string symbol;             // only rows of this symbol; empty: all rows
};

// Parses the --columns list: time, date, bid, ask, symbol or '-' for each
// field, separated by commas. False with a reason when a name is unknown or
// the list lacks a time, a bid or an ask.
bool parseColumnList(std::string_view text, std::vector<Column>& columns, std::string& reason);

// The shape of a file from its first non-blank line (and, when that line is
// a header whose names are not known, the next one).
struct ShapeGuess {
    enum Kind {
        header,      // the first line names the columns; `shape` is set
        data,        // the first line is a tick of a known shape; `shape` is set
        needSecond,  // the first line may be a header of unknown names: look at the next
        unknown,     // no known shape; `reason` says why
    } kind = unknown;
    TickShape shape;
    std::string reason;
};
ShapeGuess guessShape(std::string_view firstLine);
// The second step of guessShape for `needSecond`: a tick of a headerless shape.
ShapeGuess guessShapeAfterHeader(std::string_view firstLine, std::string_view secondLine);

enum class LineKind {
    tick,      // a tick to replay
    blank,     // nothing on the line
    header,    // the column header
    outside,   // a good tick that --from, --to or --symbol leave out
    bad,       // a line refused; `reason` says why
    badShape,  // the file's shape is unknown: reading stops
};

struct ParsedLine {
    LineKind kind = LineKind::blank;
    Tick tick;
    std::string reason;  // why a bad line was refused
};

// Parses the lines of a file of a known shape, one at a time: splits by the
// delimiter, reads the fields the shape names, carries a blank bid or ask on
// from the last line that had one, applies the time offset and leaves out
// ticks outside the chosen time range or of another symbol.
class TickLineParser {
public:
    TickLineParser(TickShape shape, const ReadOptions& options);

    // `line` without its '\n'; a trailing '\r' is allowed.
    void parse(std::string_view line, ParsedLine& parsed);

private:
    bool split(std::string_view line, ParsedLine& parsed);
    bool readTime(ParsedLine& parsed);
    bool readPrice(Column column, double& value, bool& have, ParsedLine& parsed);
    bool keepSymbol() const;
    bool inRange(const TickTime& time, ParsedLine& parsed) const;

    TickShape shape_;
    ReadOptions options_;
    std::string wantedSymbol_;  // options_.symbol reduced to lower-case letters and digits
    int timeField_ = -1;
    int dateField_ = -1;
    int bidField_ = -1;
    int askField_ = -1;
    int symbolField_ = -1;
    std::string expected_;  // the shape in words, for reasons
    std::vector<std::string_view> fields_;
    double lastBid_ = 0.0;
    double lastAsk_ = 0.0;
    bool haveBid_ = false;
    bool haveAsk_ = false;
};

// Reads a tick stream line by line, numbering lines from 1: finds the shape
// from the first lines (or takes the one --columns names) and parses every
// line by it.
class TickReader {
public:
    explicit TickReader(std::istream& input, ReadOptions options = {});

    // The next tick, bad line or unknown shape (blank lines, the header and
    // ticks left out are passed over); false at the end of the stream and
    // after an unknown shape.
    bool next(ParsedLine& parsed);
    // Number of the line that `next` returned last.
    std::size_t lineNumber() const { return lineNumber_; }
    // Bytes consumed so far, for progress reports.
    std::size_t bytesRead() const { return lines_.bytesRead(); }

private:
    bool nextLine(std::string_view& line, bool& tooLong);
    // Finds the shape from the first lines. `refused`: `parsed` holds a line
    // too long to read or the reason the shape is unknown.
    enum class ShapeFound { found, refused, endOfInput };
    ShapeFound findShape(ParsedLine& parsed);

    LineSource lines_;
    ReadOptions options_;
    std::optional<TickLineParser> parser_;
    std::string firstLine_;  // the first data line, read while finding the shape
    bool firstLinePending_ = false;
    std::size_t lineNumber_ = 0;
    bool stopped_ = false;
};
