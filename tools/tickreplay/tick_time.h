// Times in tick files: the forms a time, date or time-of-day field may take,
// shifting by an offset, and the bounds of --from and --to. Pure functions.
#pragma once

#include <string>
#include <string_view>

// A tick's wall-clock time. The date is optional in a file; when it is
// absent, year, month and day are 0.
struct TickTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    bool dated() const { return year != 0; }
};

// A whole time field, in any of these forms:
//   a date (YYYY-MM-DD, YYYY.MM.DD, DD.MM.YYYY or YYYYMMDD), a blank or 'T',
//     a time of day, then optionally a zone Z or +-HH:MM (the time is then
//     converted to UTC);
//   a time of day alone;
//   Unix time in seconds (10 or 11 digits, a fraction allowed) or in
//     milliseconds (12 or 13 digits), converted to a UTC date and time.
// A time of day is HH:MM:SS or HHMMSS with an optional fraction after a point
// (any number of digits, kept to the millisecond), or HHMMSSmmm.
// False with a reason when `text` is none of them or a part is out of range.
bool parseTickTime(std::string_view text, TickTime& time, std::string& reason);

// A date field alone (the forms above); sets year, month and day.
bool parseTickDate(std::string_view text, TickTime& time, std::string& reason);

// A time-of-day field alone (the forms above); sets hour to millisecond.
bool parseTimeOfDay(std::string_view text, TickTime& time, std::string& reason);

// An offset +-HH:MM, +-HHMM or +-HH, the sign optional; at most 23:59.
bool parseUtcOffset(std::string_view text, int& minutes);

// Moves the time by `minutes`: a dated time across days, months and years, a
// time of day alone around midnight. False when the year leaves 1 to 9999.
bool shiftTickTime(TickTime& time, int minutes);

// A bound of --from or --to: a time of day, or a date and a time of day, in
// the forms above with the seconds optional (HH:MM); a date alone means its
// midnight.
struct TimeBound {
    bool dated = false;
    long long key = 0;  // dated: milliseconds since 1970-01-01; else since midnight
};
bool parseTimeBound(std::string_view text, TimeBound& bound);

// The value of `time` to compare with `bound`: milliseconds since 1970 or
// since midnight. `time` must be dated when `bound` is.
long long boundKey(const TickTime& time, const TimeBound& bound);
