// The field and line rules of TOLV's text files, written out step by step over the
// bytes of a whole file in memory: the yardstick that the fuzz targets hold the real
// readers against.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tolv::fuzz {

class TextModel {
 public:
  static constexpr std::size_t kLongest = 32767;

  explicit TextModel(std::string_view bytes) : bytes_(bytes) {
    // A Unix text file, which a rewrite keeps in LF line ends: before its first
    // Ctrl-Z, an LF and no CR.
    bool lf = false;
    bool cr = false;
    for (char c : bytes_) {
      if (c == '\x1a') break;
      lf = lf || c == '\n';
      cr = cr || c == '\r';
    }
    unix_ = lf && !cr;
  }

  bool unixText() const { return unix_; }

  /// What a read gives: a value, the end of the file, or a value over the limit.
  struct Result {
    enum class Outcome { kValue, kPastEnd, kTooLong } outcome = Outcome::kValue;
    std::string value;
  };

  bool AtEnd() {
    if (!Take()) return true;
    PushBack();
    return false;
  }

  Result Field() {
    Result result;
    auto byte = Take();
    if (!byte) return PastEnd();
    while (*byte == ' ') {
      byte = Take();
      if (!byte) return PastEnd();
    }
    std::string collected;
    if (*byte == '"') {
      for (;;) {
        byte = Take();
        if (!byte) return Value(collected);
        if (*byte == '"') break;
        if (*byte != '\0') collected.push_back(*byte);
      }
      do byte = Take();
      while (byte && *byte == ' ');
      if (byte && *byte != ',') {
        if (IsLineEnd(*byte))
          RestOfLineEnd(*byte);
        else
          PushBack();
      }
      return Value(collected);
    }
    for (; byte; byte = Take()) {
      char c = *byte;
      if (c == ',') break;
      if (IsLineEnd(c)) {
        RestOfLineEnd(c);
        break;
      }
      if (c != '\0') collected.push_back(c);
    }
    if (collected.size() > kLongest) return TooLong();
    std::size_t start = collected.find_first_not_of(" \t");
    if (start == std::string::npos) return Value({});
    if (collected[start] == '"') {
      std::size_t close = collected.find('"', start + 1);
      return Value(collected.substr(
          start + 1, close == std::string::npos ? std::string::npos : close - start - 1));
    }
    std::size_t end = collected.find_last_not_of(' ');
    return Value(collected.substr(start, end + 1 - start));
  }

  Result Line() {
    auto byte = Take();
    if (!byte) return PastEnd();
    std::string collected;
    for (; byte; byte = Take()) {
      char c = *byte;
      if (IsLineEnd(c)) {
        RestOfLineEnd(c);
        break;
      }
      if (c != '\0') collected.push_back(c);
    }
    return Value(collected);
  }

 private:
  std::optional<char> Take() {
    if (!more_) return std::nullopt;
    if (position_ == bytes_.size() || bytes_[position_] == '\x1a') {
      more_ = false;
      return std::nullopt;
    }
    return bytes_[position_++];
  }
  void PushBack() { --position_; }
  static bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
  // CR LF and LF CR are one line end, as a CR or an LF alone is; CR CR and LF LF are
  // two.
  void RestOfLineEnd(char first) {
    auto next = Take();
    if (next && (*next == first || !IsLineEnd(*next))) PushBack();
  }
  static Result PastEnd() { return Result{Result::Outcome::kPastEnd, {}}; }
  static Result TooLong() { return Result{Result::Outcome::kTooLong, {}}; }
  static Result Value(std::string value) {
    if (value.size() > kLongest) return TooLong();
    return Result{Result::Outcome::kValue, std::move(value)};
  }

  std::string_view bytes_;
  std::size_t position_ = 0;
  bool more_ = true;
  bool unix_ = false;
};

}  // namespace tolv::fuzz
