// File dates in local time, written by a strftime format (DATEFORMAT).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace tolv {

/// While it lives, this thread converts times to local time, as localtime_r does;
/// other threads wait for their turn. glibc converts under a lock of its own, and a
/// thread that finds that lock taken sleeps in the kernel until it is woken: threads
/// that each convert many times take turns here instead, one turn for a batch, and
/// wait by spinning for the moments a batch takes.
class LocalTimeTurn {
 public:
  LocalTimeTurn();
  ~LocalTimeTurn();
  LocalTimeTurn(const LocalTimeTurn&) = delete;
  LocalTimeTurn& operator=(const LocalTimeTurn&) = delete;

  /// False when the time cannot be converted.
  bool Convert(std::int64_t seconds, std::tm& local) const;
};

/// The time, in seconds since 1970, in local time as the strftime format writes it;
/// nothing when that is more than 1024 bytes.
std::string FormatLocalTime(std::int64_t seconds, const std::string& format);

/// The widest text the format gives: the most of its lengths over sample dates that
/// make each of its parts widest (every month and every weekday, the 30th, 23:59:59,
/// day 301 of the year, in the local time zone); more than 1024 when a date is longer.
std::size_t WidestLocalTime(const std::string& format);

}  // namespace tolv
