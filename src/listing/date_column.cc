/*
 * Renders a file's date padded to a width fixed at construction, and refits the MISSING text to
 * that width.
 */
#include "listing/date_column.h"

#include <utility>

#include "DOSKIT/local_time.h"

namespace tolv {

// The width is measured from format_, since the parameter has been moved from by then; format_
// must stay declared before width_.
DateColumn::DateColumn(std::string format)
    : format_(std::move(format)), width_(WidestLocalTime(format_)) {}

std::string DateColumn::Text(std::int64_t modified) const {
  std::string text = FormatLocalTime(modified, format_);
  if (text.size() < width_) text.append(width_ - text.size(), ' ');
  return text + " ";
}

std::string AlignedMissingText(std::string_view missing, std::size_t width) {
  std::string text(missing);
  if (width >= kDayMonthYearWidth) {
    text.append(width - kDayMonthYearWidth, ' ');
  } else {
    // At width 6, up to three blanks are taken off the end.
    std::size_t narrower = kDayMonthYearWidth - width;
    while (narrower > 0 && !text.empty() && text.back() == ' ') {
      text.pop_back();
      --narrower;
    }
  }
  return text;
}

}  // namespace tolv
