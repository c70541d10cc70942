// Finding a tick file's shape from its first lines, and parsing each line by
// that shape.
#include "tick_csv.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Strips spaces and tabs from both ends only, so other whitespace stays inside the field; a field
// of nothing but spaces and tabs becomes empty.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Drops a single trailing carriage return, so lines ending in CR LF read the same as lines ending
// in LF.
std::string_view withoutCarriageReturn(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool startsWithDigit(std::string_view text) { return !text.empty() && isDigit(text.front()); }

// Looks only at the first character, enough to tell a price from a name when guessing a shape;
// parseNumber does the full check later.
bool looksLikeNumber(std::string_view text) {
    return !text.empty() && (isDigit(text.front()) || text.front() == '-' || text.front() == '+' || text.front() == '.');
}

// Returns '\0' for every character that is dropped, so callers can test the result as a condition:
// normalisedName keeps only non-zero results, and keepSymbol skips them.
char lowerAlphanumeric(char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    return (c >= 'a' && c <= 'z') || isDigit(c) ? c : '\0';
}

// A name reduced to lower-case letters and digits: "<Bid Price>" is "bidprice".
std::string normalisedName(std::string_view text) {
    std::string name;
    for (char c : text) {
        if (const char kept = lowerAlphanumeric(c)) name.push_back(kept);
    }
    return name;
}

// A skipped column prints as "-", the same word --columns takes for a column to skip, so messages
// can be pasted back as a --columns value.
const char* columnWord(Column column) {
    switch (column) {
    case Column::time: return "time";
    case Column::date: return "date";
    case Column::bid: return "bid";
    case Column::ask: return "ask";
    case Column::symbol: return "symbol";
    case Column::skip: break;
    }
    return "-";
}

// The column a header cell names, if it names one we read.
std::optional<Column> columnNamed(std::string_view cell) {
    // The exact names are tested before the substring test for "time", so "datetime" or "Time
    // (UTC)" (normalised to "timeutc") become the time column, while "date" alone stays a date.
    const std::string name = normalisedName(cell);
    if (name == "bid" || name == "bidprice") return Column::bid;
    if (name == "ask" || name == "askprice") return Column::ask;
    if (name == "date") return Column::date;
    if (name == "symbol" || name == "instrument" || name == "pair") return Column::symbol;
    // time, datetime, timestamp, gmttime, localtime, timeutc and the like.
    if (name.find("time") != std::string::npos) return Column::time;
    return std::nullopt;
}

// The first of comma, tab and semicolon that splits the line into three
// fields or more; 0 when none does.
char findDelimiter(std::string_view line) {
    // Two occurrences of a delimiter mean three fields. Candidates are tried in order, so
    // "a,b;c;d" gives ';' (only one comma) but "a,b,c;d" gives ','.
    for (const char candidate : {',', '\t', ';'}) {
        std::size_t count = 0;
        for (char c : line) count += c == candidate;
        if (count >= 2) return candidate;
    }
    return '\0';
}

// Always returns at least one field: with delimiter '\0' the whole line is one field, and an empty
// line yields one empty field. guessShape and headerlessShape rely on this when they read
// fields[0]. Adjacent delimiters give empty fields.
std::vector<std::string_view> splitFields(std::string_view line, char delimiter) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = delimiter == '\0' ? std::string_view::npos : line.find(delimiter, start);
        fields.push_back(trim(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)));
        if (end == std::string_view::npos) return fields;
        start = end + 1;
    }
}

// The start of a line as a message quotes it, control characters escaped.
std::string quoteStart(std::string_view line) {
    // At most 60 bytes are shown. Tab becomes \t, other control bytes and DEL become \x with two
    // hex digits (byte 27 gives \x1b), and "..." marks a cut line.
    constexpr std::size_t shown = 60;
    std::string quoted = "'";
    for (std::size_t i = 0; i < line.size() && i < shown; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c == '\t') {
            quoted += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            static const char hex[] = "0123456789abcdef";
            quoted += "\\x";
            quoted += hex[c >> 4];
            quoted += hex[c & 0xF];
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + (line.size() > shown ? "...'" : "'");
}

ShapeGuess unknownShape(std::string_view firstLine, const std::string& why) {
    ShapeGuess guess;
    guess.kind = ShapeGuess::unknown;
    guess.reason = "cannot tell the columns of the first line " + quoteStart(firstLine) + " (" + why +
                   "); name them with --columns, for example --columns=time,bid,ask or --columns=-,time,bid,ask";
    return guess;
}

// A header line: each cell naming a column we read gets it (the first of
// several wins); the others are skipped.
ShapeGuess shapeFromHeader(std::string_view line, char delimiter, const std::vector<std::string_view>& cells) {
    ShapeGuess guess;
    guess.shape.delimiter = delimiter;
    // Indexed by the Column value, with skip included, so a header that repeats a name keeps only
    // its first cell: "Bid,Ask,Bid" reads as bid, ask, skip.
    bool named[6] = {};
    for (std::string_view cell : cells) {
        Column column = columnNamed(cell).value_or(Column::skip);
        if (named[static_cast<int>(column)]) column = Column::skip;
        named[static_cast<int>(column)] = true;
        guess.shape.columns.push_back(column);
    }
    // Bid and ask are both required; a date column alone is accepted in place of time, because the
    // parser then reads date and time from that one field.
    for (Column needed : {Column::bid, Column::ask}) {
        if (!named[static_cast<int>(needed)]) {
            return unknownShape(line, std::string("the header names no ") + columnWord(needed) + " column");
        }
    }
    if (!named[static_cast<int>(Column::time)] && !named[static_cast<int>(Column::date)]) {
        return unknownShape(line, "the header names no time column");
    }
    guess.kind = ShapeGuess::header;
    return guess;
}

// A tick line of a shape without header: an optional symbol first, then the
// time (one field, or a date and a time of day), bid and ask; any fields after
// them are skipped. When the field in the time's place is not a time,
// `timeReason` says why.
std::optional<TickShape> headerlessShape(char delimiter, const std::vector<std::string_view>& fields,
                                         std::string& timeReason) {
    TickShape shape;
    shape.delimiter = delimiter;
    std::size_t at = 0;
    // A first field not starting with a digit is taken as a symbol, and an empty one makes the
    // line no known shape.
    if (!startsWithDigit(fields[0])) {
        if (fields[0].empty()) return std::nullopt;
        shape.columns.push_back(Column::symbol);
        at = 1;
    }
    if (at >= fields.size() || !startsWithDigit(fields[at])) return std::nullopt;
    TickTime time;
    std::string unused;
    // A date and a time of day in two fields are tried before one combined time field. Their
    // failure reasons go to `unused`, so only the single-field attempt can fill `timeReason`.
    if (at + 1 < fields.size() && parseTickDate(fields[at], time, unused) && parseTimeOfDay(fields[at + 1], time, unused)) {
        shape.columns.push_back(Column::date);
        ++at;
    } else if (!parseTickTime(fields[at], time, timeReason)) {
        return std::nullopt;
    }
    shape.columns.push_back(Column::time);
    // Two fields must follow the time, and each must start like a number; the full number check
    // waits for parsing.
    if (at + 2 >= fields.size() || !looksLikeNumber(fields[at + 1]) || !looksLikeNumber(fields[at + 2])) {
        return std::nullopt;
    }
    shape.columns.push_back(Column::bid);
    shape.columns.push_back(Column::ask);
    // Pads with skip up to the line's field count, so extra trailing fields such as volumes are
    // accepted and ignored.
    shape.columns.resize(fields.size(), Column::skip);
    return shape;
}

// A price field: a decimal number that is finite.
bool parseNumber(std::string_view field, const char* name, double& value, std::string& reason) {
    // from_chars must consume the whole field; "1.2x" stops early and is reported as not a number.
    // Fields are already trimmed, so surrounding blanks do not cause this.
    const char* end = field.data() + field.size();
    const auto [stop, error] = std::from_chars(field.data(), end, value);
    if (error == std::errc::invalid_argument || stop != end) {
        reason = std::string(name) + " '" + std::string(field) + "' is not a number";
        return false;
    }
    // "1e999" gives result_out_of_range and "inf" or "nan" parse but are not finite; both are
    // refused as not finite numbers.
    if (error == std::errc::result_out_of_range || !std::isfinite(value)) {
        reason = std::string(name) + " '" + std::string(field) + "' is not a finite number";
        return false;
    }
    return true;
}

bool isBlank(std::string_view line) { return trim(withoutCarriageReturn(line)).empty(); }

}  // namespace

// Each word is normalised, so "BID" and " bid " are accepted; "-" skips a column. "-,time,bid,ask"
// gives skip, time, bid, ask.
bool parseColumnList(std::string_view text, std::vector<Column>& columns, std::string& reason) {
    columns.clear();
    bool named[6] = {};
    for (std::string_view word : splitFields(text, ',')) {
        const std::string name = normalisedName(word);
        Column column = Column::skip;
        if (name == "time") {
            column = Column::time;
        } else if (name == "date") {
            column = Column::date;
        } else if (name == "bid") {
            column = Column::bid;
        } else if (name == "ask") {
            column = Column::ask;
        } else if (name == "symbol") {
            column = Column::symbol;
        } else if (word != "-") {
            reason = "unknown column '" + std::string(word) + "' (expected time, date, bid, ask, symbol or -)";
            return false;
        }
        // Only skip may appear more than once; any other repeated name is refused.
        if (column != Column::skip && named[static_cast<int>(column)]) {
            reason = std::string("column ") + columnWord(column) + " named twice";
            return false;
        }
        named[static_cast<int>(column)] = true;
        columns.push_back(column);
    }
    // The same rule as a header: bid, ask, and time or date.
    if (!named[static_cast<int>(Column::bid)] || !named[static_cast<int>(Column::ask)] ||
        (!named[static_cast<int>(Column::time)] && !named[static_cast<int>(Column::date)])) {
        reason = "the columns need a time, a bid and an ask";
        return false;
    }
    return true;
}

ShapeGuess guessShape(std::string_view firstLine) {
    const std::string_view line = withoutCarriageReturn(firstLine);
    const char delimiter = findDelimiter(line);
    const std::vector<std::string_view> fields = splitFields(line, delimiter);
    for (std::string_view field : fields) {
        // One recognised name anywhere makes the line a header. A line with no delimiter is still
        // tried as a one-cell header with ',', and then fails in shapeFromHeader because it lacks
        // bid and ask.
        if (columnNamed(field)) return shapeFromHeader(line, delimiter == '\0' ? ',' : delimiter, fields);
    }
    ShapeGuess guess;
    std::string timeReason;
    if (delimiter != '\0') {
        if (std::optional<TickShape> shape = headerlessShape(delimiter, fields, timeReason)) {
            guess.kind = ShapeGuess::data;
            guess.shape = *shape;
            return guess;
        }
    }
    // A first line that does not start like a tick may be a header of names
    // we do not know; the line after it tells.
    if (!startsWithDigit(fields[0]) && timeReason.empty()) {
        guess.kind = ShapeGuess::needSecond;
        return guess;
    }
    if (delimiter == '\0') return unknownShape(line, "no comma, tab or semicolon between fields");
    return unknownShape(line, timeReason.empty() ? "not a known shape" : timeReason);
}

// The second line decides the shape and its own delimiter. Kind header tells findShape that the
// first line is not a tick.
ShapeGuess guessShapeAfterHeader(std::string_view firstLine, std::string_view secondLine) {
    const std::string_view line = withoutCarriageReturn(secondLine);
    const char delimiter = findDelimiter(line);
    std::string timeReason;
    if (delimiter != '\0') {
        if (std::optional<TickShape> shape = headerlessShape(delimiter, splitFields(line, delimiter), timeReason)) {
            ShapeGuess guess;
            guess.kind = ShapeGuess::header;
            guess.shape = *shape;
            return guess;
        }
    }
    return unknownShape(withoutCarriageReturn(firstLine), "no known column name, and the line after it is not a known shape");
}

// `fields_` is sized once to the column count and reused for every line, so splitting does not
// allocate.
TickLineParser::TickLineParser(TickShape shape, const ReadOptions& options)
    : shape_(std::move(shape)), options_(options), fields_(shape_.columns.size()) {
    for (std::size_t i = 0; i < shape_.columns.size(); ++i) {
        const int field = static_cast<int>(i);
        switch (shape_.columns[i]) {
        case Column::time: timeField_ = field; break;
        case Column::date: dateField_ = field; break;
        case Column::bid: bidField_ = field; break;
        case Column::ask: askField_ = field; break;
        case Column::symbol: symbolField_ = field; break;
        case Column::skip: break;
        }
    }
    // A date column without a time column holds the date and the time.
    if (timeField_ < 0) std::swap(timeField_, dateField_);
    // The wanted symbol is normalised like names, so "EUR/USD" on the command line matches
    // "eurusd" in the file.
    wantedSymbol_ = normalisedName(options_.symbol);
    // For symbol, time, bid and ask this builds " (expected 4 fields: symbol, time, bid, ask)",
    // which is appended to every field-count error.
    expected_ = " (expected " + std::to_string(shape_.columns.size()) + " fields: ";
    for (std::size_t i = 0; i < shape_.columns.size(); ++i) {
        expected_ += (i == 0 ? "" : ", ");
        expected_ += columnWord(shape_.columns[i]);
    }
    expected_ += ")";
}

bool TickLineParser::split(std::string_view line, ParsedLine& parsed) {
    const std::size_t wanted = fields_.size();
    std::size_t count = 0;
    std::size_t start = 0;
    for (;;) {
        // Fields past the column count are counted but not stored, so an over-long line is
        // measured without writing past `fields_`.
        const auto* found =
            static_cast<const char*>(std::memchr(line.data() + start, shape_.delimiter, line.size() - start));
        const std::size_t end = found == nullptr ? line.size() : static_cast<std::size_t>(found - line.data());
        if (count < wanted) fields_[count] = trim(line.substr(start, end - start));
        ++count;
        if (found == nullptr) break;
        start = end + 1;
    }
    if (count > wanted) {
        parsed.kind = LineKind::bad;
        parsed.reason = "too many fields" + expected_;
        return false;
    }
    // A short line is still accepted when every missing field is a skip column. Those entries keep
    // views from an earlier line but are never read.
    if (count == wanted) return true;
    // Fields the shape reads that the line lacks.
    std::vector<const char*> missing;
    for (std::size_t i = count; i < wanted; ++i) {
        if (shape_.columns[i] != Column::skip) missing.push_back(columnWord(shape_.columns[i]));
    }
    if (missing.empty()) return true;
    std::string names;
    for (std::size_t i = 0; i < missing.size(); ++i) {
        // Three missing fields read "missing time, bid and ask fields"; one reads "missing ask
        // field".
        if (i > 0) names += i + 1 == missing.size() ? " and " : ", ";
        names += missing[i];
    }
    parsed.kind = LineKind::bad;
    parsed.reason = "missing " + names + (missing.size() == 1 ? " field" : " fields") + expected_;
    return false;
}

// Compares the field with the normalised wanted symbol character by character, dropping the same
// characters normalisedName drops, so no string is built for each line. "EUR/USD" matches
// "eurusd", and "EURUSDm" fails on the extra "m".
bool TickLineParser::keepSymbol() const {
    std::size_t matched = 0;
    for (char c : fields_[static_cast<std::size_t>(symbolField_)]) {
        const char kept = lowerAlphanumeric(c);
        if (kept == '\0') continue;
        if (matched >= wantedSymbol_.size() || wantedSymbol_[matched] != kept) return false;
        ++matched;
    }
    return matched == wantedSymbol_.size();
}

bool TickLineParser::readTime(ParsedLine& parsed) {
    const std::string_view field = fields_[static_cast<std::size_t>(timeField_)];
    TickTime& time = parsed.tick.time;
    bool read = false;
    if (dateField_ >= 0) {
        const std::string_view date = fields_[static_cast<std::size_t>(dateField_)];
        // The time is reset before the date and time of day are parsed into it separately.
        time = TickTime{};
        if (date.empty()) {
            parsed.reason = "empty date field";
        } else if (field.empty()) {
            parsed.reason = "empty time field";
        } else {
            read = parseTickDate(date, time, parsed.reason) && parseTimeOfDay(field, time, parsed.reason);
        }
    } else if (field.empty()) {
        parsed.reason = "empty time field";
    } else {
        read = parseTickTime(field, time, parsed.reason);
    }
    // The --time-offset shift is applied to every parsed time before range checks, so --from and
    // --to compare shifted times.
    if (read && !shiftTickTime(time, options_.timeOffsetMinutes)) {
        parsed.reason = "time '" + std::string(field) + "' out of range after --time-offset";
        read = false;
    }
    if (!read) parsed.kind = LineKind::bad;
    return read;
}

// A failing side sets the line bad with the parser's reason. The remembered price is not updated
// here; parse does that only after both sides succeed.
bool TickLineParser::readPrice(Column column, double& value, bool& have, ParsedLine& parsed) {
    const bool isBid = column == Column::bid;
    const std::string_view field = fields_[static_cast<std::size_t>(isBid ? bidField_ : askField_)];
    const char* name = isBid ? "bid" : "ask";
    if (field.empty()) {
        // A blank side did not change on this tick.
        have = isBid ? haveBid_ : haveAsk_;
        value = isBid ? lastBid_ : lastAsk_;
        if (!have) {
            parsed.kind = LineKind::bad;
            parsed.reason = std::string("empty ") + name + " field with no earlier " + name + " to carry forward";
        }
        return have;
    }
    have = parseNumber(field, name, value, parsed.reason);
    if (!have) parsed.kind = LineKind::bad;
    return have;
}

bool TickLineParser::inRange(const TickTime& time, ParsedLine& parsed) const {
    for (const auto* bound : {&options_.from, &options_.to}) {
        // A dated bound cannot be compared with an undated time. This makes the line bad, not
        // outside, so the user sees the mismatch.
        if (bound->has_value() && (*bound)->dated && !time.dated()) {
            parsed.kind = LineKind::bad;
            parsed.reason = std::string("time has no date to compare with ") + (bound == &options_.from ? "--from" : "--to");
            return false;
        }
    }
    // --from is inclusive and --to exclusive.
    const bool afterFrom = !options_.from || boundKey(time, *options_.from) >= options_.from->key;
    const bool beforeTo = !options_.to || boundKey(time, *options_.to) < options_.to->key;
    // Two times of day with --from after --to: the range crosses midnight.
    const bool crossesMidnight =
        options_.from && options_.to && !options_.from->dated && !options_.to->dated && options_.from->key > options_.to->key;
    const bool inside = crossesMidnight ? afterFrom || beforeTo : afterFrom && beforeTo;
    if (!inside) parsed.kind = LineKind::outside;
    return inside;
}

void TickLineParser::parse(std::string_view line, ParsedLine& parsed) {
    line = withoutCarriageReturn(line);
    parsed.reason.clear();
    if (trim(line).empty()) {
        parsed.kind = LineKind::blank;
        return;
    }
    if (!split(line, parsed)) return;
    // The symbol filter runs before the time and prices are read, so lines of other symbols are
    // dropped as outside even when their other fields would not parse.
    if (symbolField_ >= 0 && !wantedSymbol_.empty() && !keepSymbol()) {
        parsed.kind = LineKind::outside;
        return;
    }
    if (!readTime(parsed)) return;
    double bid = 0.0;
    double ask = 0.0;
    bool haveBid = false;
    bool haveAsk = false;
    if (!readPrice(Column::bid, bid, haveBid, parsed) || !readPrice(Column::ask, ask, haveAsk, parsed)) return;
    // The carried prices are updated before the range check, so ticks outside --from and --to
    // still supply values for blank sides that follow.
    lastBid_ = bid;
    lastAsk_ = ask;
    haveBid_ = haveAsk_ = true;
    parsed.tick.bid = bid;
    parsed.tick.ask = ask;
    if (options_.from || options_.to) {
        if (!inRange(parsed.tick.time, parsed)) return;
    }
    parsed.kind = LineKind::tick;
}

TickReader::TickReader(std::istream& input, ReadOptions options) : lines_(input), options_(std::move(options)) {}

bool TickReader::nextLine(std::string_view& line, bool& tooLong) {
    if (!lines_.next(line, tooLong)) return false;
    // Every line read counts, blank or too long, so line numbers match the file.
    ++lineNumber_;
    return true;
}

TickReader::ShapeFound TickReader::findShape(ParsedLine& parsed) {
    std::string_view line;
    bool tooLong = false;
    // Skips blank lines but stops on a too-long one, because its content was not seen and cannot
    // be judged blank.
    auto nextContent = [&]() {
        while (nextLine(line, tooLong)) {
            if (tooLong || !isBlank(line)) return true;
        }
        return false;
    };
    auto refuseTooLong = [&]() {
        parsed = ParsedLine{};
        parsed.kind = LineKind::bad;
        parsed.reason = "line longer than " + std::to_string(maxLineLength) + " characters";
    };
    auto refuseShape = [&](std::string reason) {
        parsed = ParsedLine{};
        parsed.kind = LineKind::badShape;
        parsed.reason = std::move(reason);
        stopped_ = true;
    };

    if (!nextContent()) {
        stopped_ = true;
        return ShapeFound::endOfInput;
    }
    // A too-long first line is reported as bad without setting `stopped_` or building a parser, so
    // the next call looks for the shape again on the lines after it.
    if (tooLong) {
        refuseTooLong();
        return ShapeFound::refused;
    }
    const std::size_t firstNumber = lineNumber_;
    ShapeGuess guess;
    if (!options_.columns.empty()) {
        const std::string_view text = withoutCarriageReturn(line);
        const char delimiter = findDelimiter(text);
        // With --columns, only the delimiter is found from the first line, defaulting to ','. The
        // first time or date column decides whether the line is a header; a header is dropped
        // rather than replayed.
        guess.shape.delimiter = delimiter == '\0' ? ',' : delimiter;
        guess.shape.columns = options_.columns;
        // A first line whose time (or date) does not start like one is a header.
        const std::vector<std::string_view> fields = splitFields(text, guess.shape.delimiter);
        bool header = false;
        for (std::size_t i = 0; i < fields.size() && i < options_.columns.size(); ++i) {
            if (options_.columns[i] == Column::time || options_.columns[i] == Column::date) {
                header = !startsWithDigit(fields[i]);
                break;
            }
        }
        guess.kind = header ? ShapeGuess::header : ShapeGuess::data;
    } else {
        guess = guessShape(line);
    }
    if (guess.kind == ShapeGuess::needSecond) {
        // The first line is copied because the next read replaces `line`.
        const std::string first(line);
        if (!nextContent()) {
            // A lone line of names: a file with no ticks.
            stopped_ = true;
            return ShapeFound::endOfInput;
        }
        // A header followed by a too-long line cannot be judged, so the header is refused as
        // having no known names.
        guess = tooLong ? unknownShape(first, "a header of no known column names") : guessShapeAfterHeader(first, line);
        if (guess.kind == ShapeGuess::header) {
            // Data lines seen while guessing are copied and replayed by next as the first tick, so
            // they are not lost.
            firstLine_.assign(line);
            firstLinePending_ = true;
        }
    } else if (guess.kind == ShapeGuess::data) {
        firstLine_.assign(line);
        firstLinePending_ = true;
    }
    if (guess.kind == ShapeGuess::unknown) {
        // The line number is set back so the message points at the line the shape was judged from,
        // not at the line after it.
        lineNumber_ = firstNumber;
        refuseShape(guess.reason);
        return ShapeFound::refused;
    }
    if (!options_.symbol.empty()) {
        bool hasSymbol = false;
        for (Column column : guess.shape.columns) hasSymbol = hasSymbol || column == Column::symbol;
        if (!hasSymbol) {
            lineNumber_ = firstNumber;
            refuseShape("--symbol needs a symbol column, and the file has none; name it with --columns, for "
                        "example --columns=symbol,time,bid,ask");
            return ShapeFound::refused;
        }
    }
    // The parser is built once; every later call goes straight to the loop in next.
    parser_.emplace(guess.shape, options_);
    return ShapeFound::found;
}

bool TickReader::next(ParsedLine& parsed) {
    if (stopped_) return false;
    if (!parser_) {
        const ShapeFound found = findShape(parsed);
        // At end of input there is nothing to report. A refused shape returns true with `parsed`
        // already holding the error.
        if (found != ShapeFound::found) return found == ShapeFound::refused;
    }
    for (;;) {
        std::string_view line;
        bool tooLong = false;
        // The line kept from findShape is parsed once, before any further reading.
        if (firstLinePending_) {
            firstLinePending_ = false;
            line = firstLine_;
        } else if (!nextLine(line, tooLong)) {
            return false;
        }
        if (tooLong) {
            parsed = ParsedLine{};
            parsed.kind = LineKind::bad;
            parsed.reason = "line longer than " + std::to_string(maxLineLength) + " characters";
            return true;
        }
        parser_->parse(line, parsed);
        // Blank lines and lines outside the symbol or time range are skipped here, so callers see
        // only ticks and bad lines.
        if (parsed.kind == LineKind::tick || parsed.kind == LineKind::bad) return true;
    }
}
