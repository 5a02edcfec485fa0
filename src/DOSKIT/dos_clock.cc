/*
 * Takes one reading of the real-time clock and splits it into local calendar fields, so the date,
 * the hundredths and the UTC seconds all belong to the same moment.
 */
#include "DOSKIT/dos_clock.h"

#include <ctime>

#include "DOSKIT/local_time.h"

namespace tolv {

ClockReading ReadClock() {
  std::timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  LocalTimeTurn().Convert(now.tv_sec, local);
  ClockReading reading;
  reading.year = local.tm_year + 1900;
  reading.month = local.tm_mon + 1;
  reading.day = local.tm_mday;
  reading.hour = local.tm_hour;
  reading.minute = local.tm_min;
  // A leap second, tm_sec 60, is given as 59.
  reading.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  reading.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
  reading.secondsSince1970 = now.tv_sec;
  return reading;
}

}  // namespace tolv
