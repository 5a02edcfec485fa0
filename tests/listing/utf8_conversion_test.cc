/*
 * Feeds code page bytes to a Utf8Conversion in pieces and compares the UTF-8 text that comes out.
 * A CR LF becomes one LF, while a CR or LF alone stays as it is. The pair may be split between two
 * pieces, so the conversion carries state from one Convert to the next, and Finish must follow the
 * last piece.
 */
#include "listing/utf8_conversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolv {
namespace {

std::string Converted(const std::vector<std::string_view>& pieces, int codePage = 437) {
  Utf8Conversion conversion(*CodePage::Find(codePage));
  std::string out;
  for (std::string_view piece : pieces) conversion.Convert(piece, out);
  conversion.Finish(out);
  return out;
}

TEST(Utf8Conversion, LineEndsAcrossPieces) {
  // CR CR LF gives CR LF: the first CR stays, the second goes with the LF.
  const struct {
    std::vector<std::string_view> pieces;
    std::string_view utf8;
  } cases[] = {
      {{}, ""},
      {{"", ""}, ""},
      {{"A\r\nB\r\n"}, "A\nB\n"},
      {{"\r\n\r\n"}, "\n\n"},
      {{"A\r", "\nB"}, "A\nB"},
      {{"A\r", "", "\nB"}, "A\nB"},
      {{"A\r", "B"}, "A\rB"},
      {{"A\r"}, "A\r"},
      {{"\r"}, "\r"},
      {{"\r\r\n"}, "\r\n"},
      {{"\r", "\r", "\n"}, "\r\n"},
      {{"\r", "\r"}, "\r\r"},
      {{"\n\r"}, "\n\r"},
      {{"A\nB"}, "A\nB"},
      {{"\r\n", "\r", "\n", "\r\n"}, "\n\n\n"},
      {{"\xC9\xCD\r", "\n\xBB"}, "\u2554\u2550\n\u2557"},
      {{"\x1B[1;33mNEW\x1B[0m\r\n"}, "\x1B[1;33mNEW\x1B[0m\n"},
      {{"\x1A"}, "\x1A"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (std::string_view piece : c.pieces) shown += "[" + std::string(piece) + "]";
    EXPECT_EQ(c.utf8, Converted(c.pieces)) << shown;
  }
}

TEST(Utf8Conversion, AnySplitGivesTheSameText) {
  const std::string_view bytes = "AB\r\n\r\rC\r\n\xB0\r";
  const std::string_view utf8 = "AB\n\r\rC\n\u2591\r";
  // Splits at 0 and at the full length make one piece empty, which must change nothing.
  for (std::size_t split = 0; split <= bytes.size(); ++split)
    EXPECT_EQ(utf8, Converted({bytes.substr(0, split), bytes.substr(split)})) << split;
  std::vector<std::string_view> singleBytes;
  for (std::size_t i = 0; i < bytes.size(); ++i) singleBytes.push_back(bytes.substr(i, 1));
  EXPECT_EQ(utf8, Converted(singleBytes));
}

TEST(Utf8Conversion, UsesTheCodePage) {
  // The bytes 0x80 and 0x81 are Cyrillic letters in 866 and accented Latin ones in 437.
  EXPECT_EQ("\u0410\u0411\n", Converted({"\x80\x81\r\n"}, 866));
  EXPECT_EQ("\u00C7\u00FC\n", Converted({"\x80\x81\r\n"}, 437));
}

}  // namespace
}  // namespace tolv
