// Reading a tick file: one tick a line as time,bid,ask. Pure parsing, no I/O
// beyond the stream handed in, so every rule can be tested line by line.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>

// A tick's wall-clock time. The date is optional in the file; when it is
// absent, year, month and day are 0.
struct TickTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

struct Tick {
    TickTime time;
    double bid = 0.0;
    double ask = 0.0;
};

enum class LineKind { Tick, Blank, Header, Bad };

struct ParsedLine {
    LineKind kind = LineKind::Blank;
    Tick tick;
    std::string reason;  // why a Bad line was refused
};

// Parses one line without its line ending (a trailing CR is allowed).
// `headerAllowed` says whether a line whose time field does not start with a
// digit may be taken as the column header (only the first non-blank line).
ParsedLine parseTickLine(std::string_view line, bool headerAllowed);

// Accepted time forms, milliseconds optional (1 to 3 digits after the point):
// HH:MM:SS[.mmm], YYYY-MM-DD HH:MM:SS[.mmm], YYYY.MM.DD HH:MM:SS[.mmm].
// Gives false and a reason when `text` is none of them or a field is out of range.
bool parseTickTime(std::string_view text, TickTime& time, std::string& reason);

// Lines longer than this are refused without being held in memory.
constexpr std::size_t maxLineLength = 4096;

// Reads a tick stream line by line, numbering lines from 1 and allowing a
// header only as the first non-blank line.
class TickReader {
public:
    explicit TickReader(std::istream& input) : input_(input) {}

    // The next tick or bad line (blank lines and the header are passed over);
    // false at the end of the stream.
    bool next(ParsedLine& parsed);
    // Number of the line that `next` returned last.
    std::size_t lineNumber() const { return lineNumber_; }
    // Bytes consumed so far, for progress reports.
    std::size_t bytesRead() const { return bytesRead_; }

private:
    // Reads one line into `line`; false at the end. Sets `tooLong` when the line
    // exceeded maxLineLength (the rest of it is skipped).
    bool readLine(std::string& line, bool& tooLong);

    std::istream& input_;
    std::string line_;
    std::size_t lineNumber_ = 0;
    std::size_t bytesRead_ = 0;
    bool seenContent_ = false;
};
