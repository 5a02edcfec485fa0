#include "DOSKIT/local_time.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <optional>
#include <thread>

namespace tolv {
namespace {

constexpr std::size_t kRoom = 1024;

// The turn is one for the process, as glibc's lock is.
std::atomic<bool> turnTaken{false};

// Nothing when the text does not fit the room: strftime then gives 0, which a blank
// after the format tells apart from an empty text.
std::optional<std::string> Format(const std::tm& time, const std::string& format) {
  char text[kRoom + 1];
  std::size_t length = std::strftime(text, sizeof text, (format + " ").c_str(), &time);
  if (length == 0) return std::nullopt;
  return std::string(text, length - 1);
}

}  // namespace

LocalTimeTurn::LocalTimeTurn() {
  for (int tries = 1; turnTaken.exchange(true, std::memory_order_acquire); ++tries) {
    while (turnTaken.load(std::memory_order_relaxed))
      if (++tries > 100) std::this_thread::yield();
  }
}

LocalTimeTurn::~LocalTimeTurn() { turnTaken.store(false, std::memory_order_release); }

bool LocalTimeTurn::Convert(std::int64_t seconds, std::tm& local) const {
  std::time_t time = static_cast<std::time_t>(seconds);
  return ::localtime_r(&time, &local) != nullptr;
}

std::string FormatLocalTime(std::int64_t seconds, const std::string& format) {
  std::tm local{};
  if (!LocalTimeTurn().Convert(seconds, local)) return {};
  return Format(local, format).value_or(std::string());
}

std::size_t WidestLocalTime(const std::string& format) {
  // The time zone's own name and offset, for %Z and %z.
  std::tm sample{};
  LocalTimeTurn().Convert(0, sample);
  sample.tm_year = 2026 - 1900;
  sample.tm_mday = 30;
  sample.tm_hour = 23;
  sample.tm_min = 59;
  sample.tm_sec = 59;
  sample.tm_yday = 300;
  std::size_t widest = 0;
  auto widen = [&] {
    std::optional<std::string> text = Format(sample, format);
    widest = std::max(widest, text ? text->size() : kRoom + 1);
  };
  // Month names and weekday names vary apart: September is the longest month, and
  // October to December the months of two digits.
  for (int month = 0; month < 12; ++month) {
    sample.tm_mon = month;
    sample.tm_wday = month % 7;
    widen();
  }
  sample.tm_mon = 8;
  for (int weekday = 0; weekday < 7; ++weekday) {
    sample.tm_wday = weekday;
    widen();
  }
  return widest;
}

}  // namespace tolv
