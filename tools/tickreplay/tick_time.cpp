// Parsing of the time forms of tick files, and calendar arithmetic for
// offsets, Unix time and the bounds of --from and --to.
#include "tick_time.h"

namespace {

constexpr long long msPerDay = 86'400'000;

const char* const timeForms =
    "expected a date and a time of day, a time of day (HH:MM:SS[.fff], HHMMSS[.fff] or HHMMSSmmm) or Unix time";
const char* const dateForms = "expected YYYY-MM-DD, YYYY.MM.DD, DD.MM.YYYY or YYYYMMDD";
const char* const clockForms = "expected HH:MM:SS[.fff], HHMMSS[.fff] or HHMMSSmmm";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Counts the run of consecutive digits starting at pos. The count is 0 when pos is at or past the
// end, so callers can test for a digit run without a bounds check.
std::size_t digitsFrom(std::string_view text, std::size_t pos) {
    std::size_t end = pos;
    while (end < text.size() && isDigit(text[end])) ++end;
    return end - pos;
}

// Exactly `width` digits at `text[pos]`, advancing `pos`.
bool readDigits(std::string_view text, std::size_t& pos, std::size_t width, int& value) {
    // On failure pos is not moved, but value may already hold the digits read before the first
    // non-digit.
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
    // The month must already be 1 to 12, because the table is indexed by it; readDate checks the
    // month before calling this. February gets 29 days in leap years: 2000 does, 1900 does not.
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar, and back.
long long daysFromCivil(int year, int month, int day) {
    // Years are counted from March, so the leap day falls at the end of a counted year and the
    // day-of-year formula below needs no leap test.
    const long long y = year - (month <= 2 ? 1 : 0);
    // For negative years, the division is shifted to round down, so yearOfEra stays within 0 to
    // 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yearOfEra = y - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // Worked check for 1970-01-01: y is 1969, era is 4, yearOfEra is 369 and dayOfYear is 306.
    // That makes dayOfEra 135080, and 4 * 146097 + 135080 - 719468 is 0.
    return era * 146097 + dayOfEra - 719468;
}

void civilFromDays(long long days, TickTime& time) {
    // This is the inverse of daysFromCivil. It moves to the same March-based count and splits it
    // into eras of 146097 days (400 Gregorian years), so day 0 gives back 1970-01-01.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // A monthIndex of 0 is March, and 10 and 11 are January and February. Those two belong to the
    // next civil year, hence the +1 on the year below.
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    time.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    time.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    time.year = static_cast<int>(yearOfEra + era * 400 + (time.month <= 2 ? 1 : 0));
}

long long msOfDay(const TickTime& time) {
    // The arithmetic is done in long long from the first multiplication onward; a whole day is
    // 86,400,000 ms.
    return ((time.hour * 60LL + time.minute) * 60 + time.second) * 1000 + time.millisecond;
}

void setMsOfDay(TickTime& time, long long ms) {
    // ms must lie in 0 to msPerDay - 1, because the hour is not reduced modulo 24.
    time.millisecond = static_cast<int>(ms % 1000);
    time.second = static_cast<int>(ms / 1000 % 60);
    time.minute = static_cast<int>(ms / 60'000 % 60);
    time.hour = static_cast<int>(ms / 3'600'000);
}

long long floorDiv(long long value, long long divisor) {
    // This rounds toward minus infinity. floorDiv(-1, msPerDay) is -1, where plain division would
    // give 0.
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

// Sets the date and time of day from milliseconds since 1970-01-01 (UTC).
void setFromUnixMs(TickTime& time, long long ms) {
    // For -1 ms, days is -1, giving 1969-12-31, and the time of day is 86,399,999 ms, which is
    // 23:59:59.999.
    const long long days = floorDiv(ms, msPerDay);
    civilFromDays(days, time);
    setMsOfDay(time, ms - days * msPerDay);
}

// Length of a date at the start of `text` that a blank, 'T' or the end
// follows: 10 for YYYY-MM-DD, YYYY.MM.DD or DD.MM.YYYY, 8 for YYYYMMDD, 0 for none.
std::size_t datePrefixLength(std::string_view text) {
    // Only the separator positions are checked here; readDate checks the digits. The date must end
    // the text or be followed by a blank or 'T', which the callers skip.
    if (text.size() >= 10 && (text[4] == '-' || text[4] == '.' || (text[2] == '.' && text[5] == '.')) &&
        (text.size() == 10 || text[10] == ' ' || text[10] == 'T')) {
        return 10;
    }
    if (digitsFrom(text, 0) == 8 && (text.size() == 8 || text[8] == ' ' || text[8] == 'T')) return 8;
    return 0;
}

enum class Fault { none, form, month, day, clockRange };

// A date of `length` characters (see datePrefixLength) at the start of `text`.
Fault readDate(std::string_view text, std::size_t length, TickTime& time) {
    std::size_t pos = 0;
    bool read = false;
    // The branch is picked by the same tests datePrefixLength used: the length 8, then the
    // separator at index 4, else DD.MM.YYYY.
    if (length == 8) {
        read = readDigits(text, pos, 4, time.year) && readDigits(text, pos, 2, time.month) &&
               readDigits(text, pos, 2, time.day);
    } else if (text[4] == '-' || text[4] == '.') {
        const char separator = text[4];
        // Both separators must be the same character, so 'YYYY-MM.DD' is refused as a form fault.
        read = readDigits(text, pos, 4, time.year) && text[pos++] == separator &&
               readDigits(text, pos, 2, time.month) && text[pos++] == separator && readDigits(text, pos, 2, time.day);
    } else {
        read = readDigits(text, pos, 2, time.day) && text[pos++] == '.' && readDigits(text, pos, 2, time.month) &&
               text[pos++] == '.' && readDigits(text, pos, 4, time.year);
    }
    if (!read) return Fault::form;
    // The month is checked before the day because daysInMonth indexes its table by month.
    if (time.year < 1 || time.month < 1 || time.month > 12) return Fault::month;
    if (time.day < 1 || time.day > daysInMonth(time.year, time.month)) return Fault::day;
    return Fault::none;
}

// A time of day at `text[pos]`, advancing `pos` past it.
Fault readClock(std::string_view text, std::size_t& pos, TickTime& time) {
    bool compactMs = false;
    // A colon as the third character selects HH:MM:SS; anything else is read as HHMMSS.
    if (pos + 2 < text.size() && text[pos + 2] == ':') {
        if (!readDigits(text, pos, 2, time.hour) || text[pos++] != ':' || !readDigits(text, pos, 2, time.minute) ||
            pos >= text.size() || text[pos++] != ':' || !readDigits(text, pos, 2, time.second)) {
            return Fault::form;
        }
    } else {
        if (!readDigits(text, pos, 2, time.hour) || !readDigits(text, pos, 2, time.minute) ||
            !readDigits(text, pos, 2, time.second)) {
            return Fault::form;
        }
        // HHMMSS followed by exactly three digits is HHMMSSmmm. Four or more digits are left
        // unread, and the callers then refuse the text for its trailing characters.
        compactMs = digitsFrom(text, pos) == 3;
        if (compactMs) readDigits(text, pos, 3, time.millisecond);
    }
    // A fraction after a point is read only when no compact milliseconds were.
    if (!compactMs && pos < text.size() && text[pos] == '.') {
        const std::size_t digits = digitsFrom(text, ++pos);
        if (digits == 0) return Fault::form;
        // Kept to the millisecond: ".5" is 500 ms, ".7269" is 726 ms.
        int fraction = 0;
        std::size_t fractionPos = pos;
        readDigits(text, fractionPos, digits < 3 ? digits : 3, fraction);
        for (std::size_t i = digits; i < 3; ++i) fraction *= 10;
        time.millisecond = fraction;
        // pos skips every fraction digit, including any beyond the third.
        pos += digits;
    }
    // The range is checked only after the whole form has been read, so callers can report a form
    // fault in preference to a range fault.
    if (time.hour > 23 || time.minute > 59 || time.second > 59) return Fault::clockRange;
    return Fault::none;
}

std::string fieldReason(const char* what, std::string_view text, const char* detail) {
    // For example, ("time", "25:00:00", ...) gives "bad time '25:00:00': hour, minute or second
    // out of range".
    return std::string("bad ") + what + " '" + std::string(text) + "': " + detail;
}

const char* faultText(Fault fault, const char* forms) {
    // For none and form, the caller's list of accepted forms is returned as the reason.
    switch (fault) {
    case Fault::month: return "no such month";
    case Fault::day: return "no such day";
    case Fault::clockRange: return "hour, minute or second out of range";
    case Fault::none:
    case Fault::form: break;
    }
    return forms;
}

// A number of seconds (10 or 11 digits, with a fraction) or milliseconds (12
// or 13 digits) since 1970-01-01 UTC; `wholeDigits` is the count before any point.
bool readUnixTime(std::string_view text, std::size_t wholeDigits, TickTime& time) {
    // Digits are not checked here. parseTickTime passes only text made of digits, with at most one
    // point followed by digits.
    if (wholeDigits < 10 || wholeDigits > 13) return false;
    long long whole = 0;
    for (std::size_t i = 0; i < wholeDigits; ++i) whole = whole * 10 + (text[i] - '0');
    long long ms = whole;
    // With 10 or 11 digits the value is seconds: up to three digits after the point become
    // milliseconds, and missing ones count as 0. So '1700000000.5' gives 1,700,000,000,500 ms.
    if (wholeDigits <= 11) {
        int fraction = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            const std::size_t at = wholeDigits + 1 + i;
            fraction = fraction * 10 + (at < text.size() ? text[at] - '0' : 0);
        }
        ms = whole * 1000 + fraction;
    }
    setFromUnixMs(time, ms);
    return true;
}

}  // namespace

bool parseTickTime(std::string_view text, TickTime& time, std::string& reason) {
    // The reset means an undated result keeps year 0, which dated() reads as no date.
    time = TickTime{};
    const std::size_t wholeDigits = digitsFrom(text, 0);
    const bool number = wholeDigits == text.size() ||
                        (text[wholeDigits] == '.' && wholeDigits + 1 < text.size() &&
                         digitsFrom(text, wholeDigits + 1) == text.size() - wholeDigits - 1);
    // Six and nine digits are a compact time of day; other plain numbers are Unix time.
    if (number && wholeDigits != 6 && wholeDigits != 9) {
        if (readUnixTime(text, wholeDigits, time)) return true;
        // Eight digits alone look like YYYYMMDD, hence the more specific reason.
        reason = fieldReason("time", text, wholeDigits == 8 ? "a date without a time of day" : timeForms);
        return false;
    }

    std::size_t pos = 0;
    // A plain number of 6 or 9 digits skips date detection and goes straight to readClock as a
    // compact time of day.
    const std::size_t dateLength = number ? 0 : datePrefixLength(text);
    if (dateLength > 0) {
        const Fault fault = readDate(text, dateLength, time);
        // A date with nothing after it is refused, because this field needs a time of day.
        if (fault != Fault::none || dateLength == text.size()) {
            reason = fieldReason("time", text, fault == Fault::none ? "a date without a time of day" : faultText(fault, timeForms));
            return false;
        }
        // The + 1 skips the blank or 'T' that datePrefixLength required.
        pos = dateLength + 1;
    }
    const Fault fault = readClock(text, pos, time);
    // A form fault is reported at once. A range fault waits until the zone and any trailing text
    // have been checked.
    if (fault == Fault::form) {
        reason = fieldReason("time", text, timeForms);
        return false;
    }
    int zoneMinutes = 0;
    // A zone is accepted only after a date. After a time of day alone, any suffix is refused
    // below.
    if (dateLength > 0 && pos < text.size()) {
        const std::string_view zone = text.substr(pos);
        if (zone == "Z") {
            pos = text.size();
        } else if ((zone[0] == '+' || zone[0] == '-') && parseUtcOffset(zone, zoneMinutes)) {
            pos = text.size();
        }
    }
    if (pos != text.size()) {
        reason = fieldReason("time", text, timeForms);
        return false;
    }
    if (fault != Fault::none) {
        reason = fieldReason("time", text, faultText(fault, timeForms));
        return false;
    }
    // The zone is subtracted to reach UTC: '+02:00' gives 120, which moves the time back two
    // hours. An undated time has zone 0, so this returns true at once.
    if (!shiftTickTime(time, -zoneMinutes)) {
        reason = fieldReason("time", text, "out of range in UTC");
        return false;
    }
    return true;
}

bool parseTickDate(std::string_view text, TickTime& time, std::string& reason) {
    const std::size_t length = datePrefixLength(text);
    // The whole text must be the date; a date followed by anything is a form fault.
    const Fault fault = length != 0 && length == text.size() ? readDate(text, length, time) : Fault::form;
    if (fault != Fault::none) {
        reason = fieldReason("date", text, faultText(fault, dateForms));
        return false;
    }
    return true;
}

bool parseTimeOfDay(std::string_view text, TickTime& time, std::string& reason) {
    std::size_t pos = 0;
    Fault fault = readClock(text, pos, time);
    // Leftover text turns even a range fault into a form fault, so the reason lists the accepted
    // forms.
    if (pos != text.size()) fault = Fault::form;
    if (fault != Fault::none) {
        reason = fieldReason("time", text, faultText(fault, clockForms));
        return false;
    }
    return true;
}

bool parseUtcOffset(std::string_view text, int& minutes) {
    std::size_t pos = 0;
    int sign = 1;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        sign = text[0] == '-' ? -1 : 1;
        pos = 1;
    }
    const std::size_t hourDigits = digitsFrom(text, pos);
    int hours = 0;
    int mins = 0;
    // Four digits are HHMM, and one or two are H or HH with an optional ':MM'. So '+5' gives 300
    // and '-0130' gives -90, while three digits are refused.
    if (hourDigits == 4) {
        readDigits(text, pos, 2, hours);
        readDigits(text, pos, 2, mins);
    } else {
        if (hourDigits < 1 || hourDigits > 2) return false;
        readDigits(text, pos, hourDigits, hours);
        if (pos < text.size() && (text[pos++] != ':' || !readDigits(text, pos, 2, mins))) return false;
    }
    if (pos != text.size() || hours > 23 || mins > 59) return false;
    minutes = sign * (hours * 60 + mins);
    return true;
}

bool shiftTickTime(TickTime& time, int minutes) {
    // A zero shift returns at once without checking the year range.
    if (minutes == 0) return true;
    const long long shift = minutes * 60'000LL;
    if (!time.dated()) {
        // An undated time wraps around midnight. 23:30 plus 60 minutes is 88,200,000 % 86,400,000,
        // which is 00:30. 00:30 minus 60 minutes leaves -1,800,000, and adding a day gives 23:30.
        const long long ms = (msOfDay(time) + shift) % msPerDay;
        setMsOfDay(time, ms < 0 ? ms + msPerDay : ms);
        return true;
    }
    TickTime shifted;
    // A dated time goes through milliseconds since 1970 and back, so month and year changes follow
    // the calendar.
    setFromUnixMs(shifted, daysFromCivil(time.year, time.month, time.day) * msPerDay + msOfDay(time) + shift);
    // On failure the time is left unchanged.
    if (shifted.year < 1 || shifted.year > 9999) return false;
    time = shifted;
    return true;
}

bool parseTimeBound(std::string_view text, TimeBound& bound) {
    TickTime time;
    const std::size_t dateLength = datePrefixLength(text);
    std::size_t pos = 0;
    if (dateLength > 0) {
        if (readDate(text, dateLength, time) != Fault::none) return false;
        // A date alone keeps the time of day at zero, its midnight; otherwise the blank or 'T'
        // after the date is skipped.
        pos = dateLength == text.size() ? dateLength : dateLength + 1;
    }
    if (pos < text.size() || dateLength == 0) {
        // HH:MM alone, or a whole time of day.
        const std::size_t clockStart = pos;
        // HH:MM with a colon is required first, so compact forms and zones are not accepted in a
        // bound.
        if (!readDigits(text, pos, 2, time.hour) || pos >= text.size() || text[pos++] != ':' ||
            !readDigits(text, pos, 2, time.minute)) {
            return false;
        }
        if (pos < text.size()) {
            // When more text follows HH:MM, the time is read again from its start with readClock,
            // which requires seconds. So 'HH:MM:SS.fff' passes but 'HH:MM x' fails.
            pos = clockStart;
            if (readClock(text, pos, time) != Fault::none) return false;
        }
        if (pos != text.size() || time.hour > 23 || time.minute > 59) return false;
    }
    bound.dated = dateLength > 0;
    bound.key = boundKey(time, bound);
    return true;
}

long long boundKey(const TickTime& time, const TimeBound& bound) {
    // An undated bound compares milliseconds since midnight, so 09:30 gives 34,200,000. A dated
    // bound uses the same milliseconds-since-1970 scale as setFromUnixMs.
    if (!bound.dated) return msOfDay(time);
    return daysFromCivil(time.year, time.month, time.day) * msPerDay + msOfDay(time);
}
