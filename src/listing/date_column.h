// The date column of the listings under DATEFORMAT: the file's date in the sysop's
// strftime format instead of the origin's day-month-year.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tolv {

/// The width of the origin's date column without its blank: " 5-Apr-90".
inline constexpr std::size_t kDayMonthYearWidth = 9;

class DateColumn {
 public:
  /// The column is as wide as the widest date the format gives.
  explicit DateColumn(std::string format);

  std::size_t width() const { return width_; }
  /// The file's last-write time (seconds since 1970) in local time, in the format,
  /// blank-filled to the column's width, then a blank. A date wider than the column
  /// (a time zone name longer than the sample's) is written whole.
  std::string Text(std::int64_t modified) const;

 private:
  std::string format_;
  std::size_t width_;
};

/// The MISSING text of a listing whose date column is `width` wide: a text that aligned
/// the missing entries' descriptions with the found ones under the origin's 9-character
/// date still does. A wider column adds the difference as blanks at its end; a narrower
/// one takes it from the blanks at its end, as far as it has them.
std::string AlignedMissingText(std::string_view missing, std::size_t width);

}  // namespace tolv
