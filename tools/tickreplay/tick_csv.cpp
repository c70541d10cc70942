// Parsing of tick lines (time,bid,ask) and the line-by-line reader.
#include "tick_csv.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Exactly `width` digits at `text[pos]`, advancing `pos`.
bool readDigits(std::string_view text, std::size_t& pos, std::size_t width, int& value) {
    if (pos + width > text.size()) return false;
    value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const char c = text[pos + i];
        if (!isDigit(c)) return false;
        value = value * 10 + (c - '0');
    }
    pos += width;
    return true;
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// A price field: a decimal number that is finite.
bool parsePrice(std::string_view field, const char* name, double& value, std::string& reason) {
    if (field.empty()) {
        reason = std::string("empty ") + name + " field";
        return false;
    }
    const char* end = field.data() + field.size();
    const auto [stop, error] = std::from_chars(field.data(), end, value);
    if (error == std::errc::invalid_argument || stop != end) {
        reason = std::string(name) + " " + quoted(field) + " is not a number";
        return false;
    }
    if (error == std::errc::result_out_of_range || !std::isfinite(value)) {
        reason = std::string(name) + " " + quoted(field) + " is not a finite number";
        return false;
    }
    return true;
}

const char* const timeFormsText = "expected HH:MM:SS[.mmm], optionally after YYYY-MM-DD or YYYY.MM.DD";

}  // namespace

bool parseTickTime(std::string_view text, TickTime& time, std::string& reason) {
    time = TickTime{};
    const std::string prefix = "bad time " + quoted(text) + ": ";
    std::size_t pos = 0;

    // A date is present when the text is long enough and has a separator at 4.
    if (text.size() > 10 && (text[4] == '-' || text[4] == '.')) {
        const char separator = text[4];
        if (!readDigits(text, pos, 4, time.year) || text[pos++] != separator ||
            !readDigits(text, pos, 2, time.month) || text[pos++] != separator ||
            !readDigits(text, pos, 2, time.day) || (text[pos] != ' ' && text[pos] != 'T')) {
            reason = prefix + timeFormsText;
            return false;
        }
        ++pos;
        if (time.year < 1 || time.month < 1 || time.month > 12) {
            reason = prefix + "no such month";
            return false;
        }
        if (time.day < 1 || time.day > daysInMonth(time.year, time.month)) {
            reason = prefix + "no such day";
            return false;
        }
    }

    if (!readDigits(text, pos, 2, time.hour) || pos >= text.size() || text[pos++] != ':' ||
        !readDigits(text, pos, 2, time.minute) || pos >= text.size() || text[pos++] != ':' ||
        !readDigits(text, pos, 2, time.second)) {
        reason = prefix + timeFormsText;
        return false;
    }
    if (pos < text.size()) {
        if (text[pos++] != '.') {
            reason = prefix + timeFormsText;
            return false;
        }
        const std::size_t digits = text.size() - pos;
        if (digits < 1 || digits > 3) {
            reason = prefix + "milliseconds need 1 to 3 digits";
            return false;
        }
        int fraction = 0;
        if (!readDigits(text, pos, digits, fraction)) {
            reason = prefix + timeFormsText;
            return false;
        }
        // ".5" is half a second: scale the fraction to thousandths.
        for (std::size_t i = digits; i < 3; ++i) fraction *= 10;
        time.millisecond = fraction;
    }
    if (time.hour > 23 || time.minute > 59 || time.second > 59) {
        reason = prefix + "hour, minute or second out of range";
        return false;
    }
    return true;
}

ParsedLine parseTickLine(std::string_view line, bool headerAllowed) {
    ParsedLine parsed;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (trim(line).empty()) {
        parsed.kind = LineKind::Blank;
        return parsed;
    }

    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(trim(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }

    if (headerAllowed && (fields[0].empty() || !isDigit(fields[0][0]))) {
        parsed.kind = LineKind::Header;
        return parsed;
    }

    parsed.kind = LineKind::Bad;
    if (fields.size() == 1) {
        parsed.reason = "missing bid and ask fields (expected time,bid,ask)";
        return parsed;
    }
    if (fields.size() == 2) {
        parsed.reason = "missing ask field (expected time,bid,ask)";
        return parsed;
    }
    if (fields.size() > 3) {
        parsed.reason = "too many fields (expected time,bid,ask)";
        return parsed;
    }
    if (fields[0].empty()) {
        parsed.reason = "empty time field";
        return parsed;
    }
    if (!parseTickTime(fields[0], parsed.tick.time, parsed.reason) ||
        !parsePrice(fields[1], "bid", parsed.tick.bid, parsed.reason) ||
        !parsePrice(fields[2], "ask", parsed.tick.ask, parsed.reason)) {
        return parsed;
    }
    parsed.kind = LineKind::Tick;
    return parsed;
}

bool TickReader::readLine(std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    std::streambuf* buffer = input_.rdbuf();
    if (buffer == nullptr) return false;
    bool any = false;
    for (;;) {
        const auto c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            input_.setstate(std::ios::eofbit);
            return any;
        }
        any = true;
        ++bytesRead_;
        if (c == '\n') return true;
        if (line.size() < maxLineLength) {
            line.push_back(static_cast<char>(c));
        } else {
            tooLong = true;
        }
    }
}

bool TickReader::next(ParsedLine& parsed) {
    bool tooLong = false;
    while (readLine(line_, tooLong)) {
        ++lineNumber_;
        std::string_view view = line_;
        // A byte-order mark may open the file.
        if (lineNumber_ == 1 && view.substr(0, 3) == "\xEF\xBB\xBF") view.remove_prefix(3);
        if (tooLong) {
            seenContent_ = true;
            parsed = ParsedLine{};
            parsed.kind = LineKind::Bad;
            parsed.reason = "line longer than " + std::to_string(maxLineLength) + " characters";
            return true;
        }
        parsed = parseTickLine(view, !seenContent_);
        if (parsed.kind == LineKind::Blank) continue;
        seenContent_ = true;
        if (parsed.kind == LineKind::Header) continue;
        return true;
    }
    return false;
}
