// The time forms of tick files: whole time fields, dates and times of day on
// their own, zones and Unix time turned into UTC, offsets across midnight and
// the year, and the bounds of --from and --to.
#include "tick_time.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

// Packs the seven fields into one tuple, so a single EXPECT_EQ compares them all and a failure
// prints both sets of fields side by side.
std::tuple<int, int, int, int, int, int, int> fieldsOf(const TickTime& t) {
    return {t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond};
}

// Every test here compares through this helper, so a wrong field shows up anywhere. That includes
// year, month and day, which must stay zero for undated times.
void expectTime(const TickTime& actual, const TickTime& expected) { EXPECT_EQ(fieldsOf(actual), fieldsOf(expected)); }

// One accepted text and the exact fields it must give. Forms with no date expect year, month and
// day of zero.
struct GoodTime {
    const char* text;
    TickTime time;
};

TEST(TickTimeField, acceptsEveryForm) {
    // The fraction is read as a decimal of a second: ".05" gives 50 ms and ".5" gives 500. The
    // compact "170000123" is hhmmss followed by three millisecond digits. Zones are subtracted.
    // "+0230" takes 01:30 back 150 minutes, past midnight to 23:00 of the day before. "-05" takes
    // 20:00 forward 5 hours into the next day and year. Unix time is told apart by its digit
    // count: ten digits are seconds and thirteen are milliseconds. So "1773129521305" and
    // "1773129521.305" give the same time.
    const GoodTime cases[] = {
        {"09:05:07.042", {0, 0, 0, 9, 5, 7, 42}},
        {"12:30:45", {0, 0, 0, 12, 30, 45, 0}},
        {"12:30:45.05", {0, 0, 0, 12, 30, 45, 50}},
        {"12:30:45.5", {0, 0, 0, 12, 30, 45, 500}},
        // A fraction of any length is cut to the millisecond, never rounded up.
        {"12:30:45.1234", {0, 0, 0, 12, 30, 45, 123}},
        {"23:59:59.9999999", {0, 0, 0, 23, 59, 59, 999}},
        {"170000", {0, 0, 0, 17, 0, 0, 0}},
        {"170000.25", {0, 0, 0, 17, 0, 0, 250}},
        {"170000123", {0, 0, 0, 17, 0, 0, 123}},
        {"2026-03-10 23:59:59.999", {2026, 3, 10, 23, 59, 59, 999}},
        {"2026.03.10 00:00:00.000", {2026, 3, 10, 0, 0, 0, 0}},
        {"2026-03-10T12:30:45.5", {2026, 3, 10, 12, 30, 45, 500}},
        {"10.03.2026 08:00:00.726", {2026, 3, 10, 8, 0, 0, 726}},
        {"20260310 08:00:00.726", {2026, 3, 10, 8, 0, 0, 726}},
        {"20260310 080000726", {2026, 3, 10, 8, 0, 0, 726}},
        {"2024-02-29 01:02:03.004", {2024, 2, 29, 1, 2, 3, 4}},
        // Zones are turned into UTC, across the day, the month and the year.
        {"2026-03-10T08:00:00.726Z", {2026, 3, 10, 8, 0, 0, 726}},
        {"2026-03-10T10:00:00.726999+02:00", {2026, 3, 10, 8, 0, 0, 726}},
        {"2026-03-01T01:30:00+0230", {2026, 2, 28, 23, 0, 0, 0}},
        {"2025-12-31T20:00:00-05", {2026, 1, 1, 1, 0, 0, 0}},
        // Unix time, told apart by its size: seconds, with or without a
        // fraction, and milliseconds.
        {"1773129600", {2026, 3, 10, 8, 0, 0, 0}},
        {"1773129521.305", {2026, 3, 10, 7, 58, 41, 305}},
        {"1773129521.3059", {2026, 3, 10, 7, 58, 41, 305}},
        {"1773129521305", {2026, 3, 10, 7, 58, 41, 305}},
        {"951782400000", {2000, 2, 29, 0, 0, 0, 0}},
    };
    for (const GoodTime& good : cases) {
        // Names the input text in any failure from this pass of the loop.
        SCOPED_TRACE(good.text);
        TickTime time;
        std::string reason;
        // An ASSERT inside the loop returns from the whole test, so the first text that fails to
        // parse ends the run and prints its reason.
        ASSERT_TRUE(parseTickTime(good.text, time, reason)) << reason;
        expectTime(time, good.time);
    }
}

// A refused text and a fragment its reason must contain. The match is by substring, so the reason
// may carry more words, such as the quoted text.
struct BadText {
    const char* text;
    const char* reasonPart;
};

TEST(TickTimeField, refusesOthersWithTheirReason) {
    // Hours run 0 to 23, and minutes and seconds run 0 to 59. The compact "246000" meets the same
    // range check as "24:00:00". A one-digit hour, a trailing dot, a comma fraction and a zone on
    // a bare time are shape errors. A compact time must be six or nine digits, so 5, 7 and 14
    // digits are refused. The last dated case is moved one hour back past the first moment of year
    // 1, so it fails only after conversion to UTC.
    const BadText cases[] = {
        {"24:00:00.000", "out of range"},
        {"12:60:00.000", "out of range"},
        {"12:00:60.000", "out of range"},
        {"246000", "out of range"},
        {"9:05:07.042", "bad time '9:05:07.042'"},
        {"12:00:00.", "bad time"},
        {"12:00:00.1a", "bad time"},
        {"12:00:00Z", "bad time"},
        {"12-00-00", "bad time"},
        {"1700001", "bad time"},
        {"12345", "bad time"},
        {"17000012345678", "bad time"},
        {"170000123.5", "bad time"},
        {"20260310", "a date without a time of day"},
        {"2026-03-10", "a date without a time of day"},
        {"2026-13-01 12:00:00", "no such month"},
        {"2026-02-29 12:00:00", "no such day"},
        {"2026-04-31 12:00:00", "no such day"},
        {"31.04.2026 12:00:00", "no such day"},
        {"0000-01-01 12:00:00", "no such month"},
        {"2026-03.10 12:00:00", "bad time"},
        {"2026-03-10_12:00:00", "bad time"},
        {"2026-03-10T12:00:00+24:00", "bad time"},
        {"2026-03-10T12:00:00+02:00x", "bad time"},
        {"0001-01-01T00:30:00+01:00", "out of range in UTC"},
        {"12:00:00,5", "bad time"},
    };
    for (const BadText& bad : cases) {
        SCOPED_TRACE(bad.text);
        TickTime time;
        std::string reason;
        // Only the result and the reason are checked; what is left in time after a failure is not.
        EXPECT_FALSE(parseTickTime(bad.text, time, reason));
        EXPECT_NE(reason.find(bad.reasonPart), std::string::npos) << reason;
    }
}

// Resets time before each call, so the expected zeros in the other fields never depend on the
// previous pass.
TEST(TickTimeField, datesAndTimesOfDayOnTheirOwn) {
    TickTime time;
    std::string reason;
    for (const char* date : {"2026-03-10", "2026.03.10", "10.03.2026", "20260310"}) {
        SCOPED_TRACE(date);
        time = TickTime{};
        ASSERT_TRUE(parseTickDate(date, time, reason)) << reason;
        expectTime(time, {2026, 3, 10, 0, 0, 0, 0});
    }
    // All four forms give 17:00:00 and 123 ms. "17:00:00.1239" is cut to 123, not rounded to 124.
    for (const char* clock : {"17:00:00.123", "170000.123", "170000123", "17:00:00.1239"}) {
        SCOPED_TRACE(clock);
        time = TickTime{};
        ASSERT_TRUE(parseTimeOfDay(clock, time, reason)) << reason;
        expectTime(time, {0, 0, 0, 17, 0, 0, 123});
    }
    // parseTickDate refuses a date followed by a time, a one-digit month, a year alone and an
    // empty string. A well-formed compact date naming the 30th of February is refused as "no such
    // day", not as a bad date.
    const BadText bad[] = {
        {"2026-03-10 08:00:00", "bad date"}, {"10.3.2026", "bad date"}, {"20260230", "no such day"},
        {"2026", "bad date"},                {"", "bad date"},
    };
    for (const BadText& date : bad) {
        SCOPED_TRACE(date.text);
        EXPECT_FALSE(parseTickDate(date.text, time, reason));
        EXPECT_NE(reason.find(date.reasonPart), std::string::npos) << reason;
    }
    // Times of day must have seconds and no zone, and the hour must be below 24. Only the results
    // are checked here.
    for (const char* clock : {"2026-03-10 08:00:00", "17:00", "1700", "17:00:00Z", "25:00:00"}) {
        SCOPED_TRACE(clock);
        EXPECT_FALSE(parseTimeOfDay(clock, time, reason));
    }
}

// Undated times wrap around the clock with no date: 23:30 plus 60 minutes is 00:30, and 00:30
// minus 60 is 23:30. Dated times carry into the day, month and year. In a leap year, 23:00 on the
// 28th of February plus 120 minutes gives 01:00 on the 29th. Milliseconds are never touched.
TEST(TickTimeShift, crossesMidnightMonthsAndYears) {
    struct Shift {
        TickTime before;
        int minutes;
        TickTime after;
    };
    const Shift cases[] = {
        {{0, 0, 0, 23, 30, 0, 5}, 60, {0, 0, 0, 0, 30, 0, 5}},
        {{0, 0, 0, 0, 30, 0, 5}, -60, {0, 0, 0, 23, 30, 0, 5}},
        {{2026, 3, 10, 8, 0, 0, 726}, 150, {2026, 3, 10, 10, 30, 0, 726}},
        {{2024, 2, 28, 23, 0, 0, 0}, 120, {2024, 2, 29, 1, 0, 0, 0}},
        {{2026, 1, 1, 0, 15, 0, 0}, -30, {2025, 12, 31, 23, 45, 0, 0}},
        {{2026, 3, 10, 8, 0, 0, 0}, 0, {2026, 3, 10, 8, 0, 0, 0}},
    };
    for (const Shift& shift : cases) {
        // shiftTickTime changes its argument in place, so each case works on a copy.
        TickTime time = shift.before;
        ASSERT_TRUE(shiftTickTime(time, shift.minutes));
        expectTime(time, shift.after);
    }
    // A shift that would pass the end of year 9999 must fail and leave the time exactly as it was.
    TickTime last{9999, 12, 31, 23, 0, 0, 0};
    EXPECT_FALSE(shiftTickTime(last, 60));
    expectTime(last, {9999, 12, 31, 23, 0, 0, 0});
}

TEST(UtcOffset, formsAndLimits) {
    struct Offset {
        const char* text;
        int minutes;
    };
    // The sign, the colon and the minutes are each optional: "-3" is -180 minutes, and "02:00" is
    // +120. The largest offset is 23:59, which is 1439 minutes.
    const Offset good[] = {{"+02:00", 120}, {"-05:30", -330}, {"02:00", 120}, {"+0530", 330},
                           {"-3", -180},    {"+23:59", 1439}, {"00:00", 0}};
    for (const Offset& offset : good) {
        SCOPED_TRACE(offset.text);
        // Starts at -1 rather than 0, so the "00:00" case shows that the parser really wrote its
        // result.
        int minutes = -1;
        ASSERT_TRUE(parseUtcOffset(offset.text, minutes));
        EXPECT_EQ(minutes, offset.minutes);
    }
    // Refuses empty text, a bare sign, hour 24, minute 60, a one-digit minute, seconds, a unit
    // suffix and three digits.
    for (const char* text : {"", "+", "+24:00", "+02:60", "+2:5", "+02:00:00", "2h", "+123"}) {
        SCOPED_TRACE(text);
        int minutes = 0;
        EXPECT_FALSE(parseUtcOffset(text, minutes));
    }
}

TEST(TimeBound, timesOfDayAndDatedTimes) {
    // An undated bound keys on milliseconds since midnight. 09:30 is (9·60+30)·60000 = 34,200,000,
    // and 09:30:15.5 adds 15,500 to give 34,215,500. Unlike tick fields, bounds accept hh:mm
    // without seconds.
    TimeBound bound;
    ASSERT_TRUE(parseTimeBound("09:30", bound));
    EXPECT_FALSE(bound.dated);
    EXPECT_EQ(bound.key, (9 * 60 + 30) * 60'000LL);
    ASSERT_TRUE(parseTimeBound("09:30:15.5", bound));
    EXPECT_EQ(bound.key, ((9 * 60 + 30) * 60 + 15) * 1000LL + 500);

    // Every dated form gives the same moment; a date alone is its midnight.
    TimeBound reference;
    // A dated key counts UTC milliseconds since the Unix epoch. It is the Unix-seconds tick
    // "1773129600" above times 1000.
    ASSERT_TRUE(parseTimeBound("2026-03-10 08:00:00", reference));
    EXPECT_TRUE(reference.dated);
    EXPECT_EQ(reference.key, 1773129600000LL);
    for (const char* text : {"2026-03-10T08:00", "2026.03.10 08:00:00.000", "10.03.2026 08:00", "20260310 08:00"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(parseTimeBound(text, bound));
        EXPECT_TRUE(bound.dated);
        EXPECT_EQ(bound.key, reference.key);
    }
    // A date alone keys on its midnight: 8·3600·1000 = 28,800,000 less than 08:00.
    ASSERT_TRUE(parseTimeBound("2026-03-10", bound));
    EXPECT_EQ(bound.key, reference.key - 8 * 3600 * 1000LL);

    // Refused: a one-digit hour, an hour alone, "0930" with no colon, hour 24, minute 60, an
    // impossible date, a one-digit hour after a date, a zone and free text.
    for (const char* text : {"", "9:30", "09", "0930", "24:00", "09:60", "2026-02-30 08:00", "2026-03-10 8:00",
                             "09:30:00Z", "yesterday"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseTimeBound(text, bound));
    }

    // boundKey puts a tick on the same scale as the bound, by time of day for an undated bound and
    // by full moment for a dated one. A tick at 09:30 therefore lands exactly on both kinds.
    const TickTime tick{2026, 3, 10, 9, 30, 0, 0};
    ASSERT_TRUE(parseTimeBound("09:30", bound));
    EXPECT_EQ(boundKey(tick, bound), bound.key);
    ASSERT_TRUE(parseTimeBound("2026-03-10 09:30", bound));
    EXPECT_EQ(boundKey(tick, bound), bound.key);
}

}  // namespace
