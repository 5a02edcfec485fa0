// The DOS code pages of a board's text, and its conversion to UTF-8 for the listings
// that are read outside DOS (UTF-8, HTML, JSON).
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tolv {

inline constexpr int kDefaultCodePage = 437;

/// One DOS code page: the Unicode character each of its 256 bytes stands for.
/// Bytes 0x00-0x7F are the ASCII characters, controls included, in every code page.
/// Code page 1252 gives its five undefined bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) the C1
/// control of the same value; code page 857 gives its three (0xD5, 0xE7, 0xF2) U+FFFD.
class CodePage {
 public:
  /// The code page of that number, or nothing when TOLV has no table for it.
  static std::optional<CodePage> Find(int number);
  /// Code page 437.
  CodePage();

  int number() const { return number_; }
  /// The Unicode scalar value the byte stands for.
  char32_t ScalarOf(unsigned char byte) const {
    return byte < 0x80 ? byte : (*upperHalf_)[byte - 0x80];
  }
  /// Appends the bytes to out as UTF-8, one character for each byte.
  void AppendUtf8(std::string_view bytes, std::string& out) const;
  std::string ToUtf8(std::string_view bytes) const;

  using UpperHalf = std::array<char16_t, 128>;

 private:
  CodePage(int number, const UpperHalf& upperHalf) : number_(number), upperHalf_(&upperHalf) {}

  int number_;
  const UpperHalf* upperHalf_;
};

/// True for the numbers of KnownCodePages().
bool IsKnownCodePage(int number);
/// 437, 737, 775, 850, 852, 857, 860, 863, 865, 866 and 1252, ascending.
std::span<const int> KnownCodePages();

/// Appends the UTF-8 form of a Unicode scalar value; a surrogate or a value above
/// U+10FFFF is appended as U+FFFD.
void AppendUtf8(char32_t scalar, std::string& out);

}  // namespace tolv
