// The system clock as DOS gave it: local date, and the time of day in hundredths.
#pragma once

#include <cstdint>

namespace tolv {

struct ClockReading {
  int year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
  std::int64_t secondsSince1970 = 0;  // the same moment, UTC
};

/// The local date and time now.
ClockReading ReadClock();

}  // namespace tolv
