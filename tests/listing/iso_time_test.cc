/*
 * Checks that a local time is written in ISO form with its offset from UTC. The offset is not
 * given anywhere: it follows from the calendar fields, read as if they were UTC, minus the moment
 * in seconds since 1970. A file's status and a clock reading are both covered.
 */
#include "listing/iso_time.h"

#include <gtest/gtest.h>

namespace tolv {
namespace {

// 2026-12-23 10:30:00 UTC.
constexpr std::int64_t kMoment = 1798021800;

// Fields and moment are stored as given, without a check against each other; their difference is
// what each case tests.
FileStatus LocalTime(int year, int month, int day, int hour, int minute, int second,
                     std::int64_t moment) {
  FileStatus status;
  status.year = year;
  status.month = month;
  status.day = day;
  status.hour = hour;
  status.minute = minute;
  status.second = second;
  status.modified = moment;
  return status;
}

// Local 16:00 against 10:30 UTC is 19800 seconds, so +05:30. The date counts as well: 23:30 on the
// 22nd is 11 hours behind, not 13 ahead. An offset of 561 seconds is 9.35 minutes and gives
// +00:09.
TEST(IsoTime, LocalTimeAndItsOffsetFromUtc) {
  const struct {
    const char* what;
    FileStatus status;
    const char* text;
  } cases[] = {
      {"UTC", LocalTime(2026, 12, 23, 10, 30, 0, kMoment), "2026-12-23T10:30:00+00:00"},
      {"east by five and a half hours", LocalTime(2026, 12, 23, 16, 0, 0, kMoment),
       "2026-12-23T16:00:00+05:30"},
      {"west by five hours", LocalTime(2026, 12, 23, 5, 30, 0, kMoment),
       "2026-12-23T05:30:00-05:00"},
      {"west across midnight", LocalTime(2026, 12, 22, 23, 30, 0, kMoment),
       "2026-12-22T23:30:00-11:00"},
      {"east across the year's end", LocalTime(2027, 1, 1, 0, 30, 0, kMoment + 8 * 86400 + 3600),
       "2027-01-01T00:30:00+13:00"},
      {"the first moment of DOS dates, west by one hour", LocalTime(1980, 1, 1, 0, 0, 0, 315536400),
       "1980-01-01T00:00:00-01:00"},
      {"a leap day", LocalTime(1996, 2, 29, 12, 0, 0, 825595200), "1996-02-29T12:00:00+00:00"},
      {"an offset of seconds, rounded to the minute", LocalTime(2026, 12, 23, 10, 39, 21, kMoment),
       "2026-12-23T10:39:21+00:09"},
      {"before 1970", LocalTime(1969, 12, 31, 23, 59, 59, -1), "1969-12-31T23:59:59+00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, IsoLocalTime(c.status)) << c.what;
}

TEST(IsoTime, ClockReadingLeavesOutTheHundredths) {
  ClockReading clock;
  clock.year = 2026;
  clock.month = 12;
  clock.day = 23;
  clock.hour = 11;
  clock.minute = 30;
  clock.second = 0;
  // 99 hundredths must not round the second up to 01.
  clock.hundredths = 99;
  clock.secondsSince1970 = kMoment;
  EXPECT_EQ("2026-12-23T11:30:00+01:00", IsoLocalTime(clock));
}

}  // namespace
}  // namespace tolv
