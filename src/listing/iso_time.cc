/*
 * Formats a local time with its UTC offset, which is derived from the two readings given: the
 * local fields are counted as if they were UTC, and the true moment is subtracted.
 */
#include "listing/iso_time.h"

#include <cstdint>
#include <cstdio>

namespace tolv {
namespace {

// Days from 1970-01-01 to the date, in the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day comes last.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  // March 1 gives 0 and April 1 gives (153 + 2) / 5 = 31.
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

std::string IsoText(int year, int month, int day, int hour, int minute, int second,
                    std::int64_t secondsSince1970) {
  const std::int64_t local =
      DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  std::int64_t offset = local - secondsSince1970;
  const char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  // The sign is already taken, so the magnitude is rounded: -18000 seconds becomes 300 minutes,
  // written "-05:00".
  const auto minutes = static_cast<long long>((offset + 30) / 60);
  char text[80];
  const char* yearFormat = year >= 0 && year <= 9999 ? "%04d" : "%+05d";
  const int length = std::snprintf(text, sizeof text, yearFormat, year);
  // Continues at length because a year can take more than four characters.
  std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length),
                "-%02d-%02dT%02d:%02d:%02d%c%02lld:%02lld", month, day, hour, minute, second, sign,
                minutes / 60, minutes % 60);
  return text;
}

}  // namespace

std::string IsoLocalTime(const FileStatus& status) {
  return IsoText(status.year, status.month, status.day, status.hour, status.minute, status.second,
                 status.modified);
}

std::string IsoLocalTime(const ClockReading& clock) {
  return IsoText(clock.year, clock.month, clock.day, clock.hour, clock.minute, clock.second,
                 clock.secondsSince1970);
}

}  // namespace tolv
