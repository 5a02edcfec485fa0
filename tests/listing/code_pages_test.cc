/*
 * Checks the code page tables twice: over all 256 bytes against the system's iconv, and against
 * short hand-written lists of glyphs, numbers and texts. In the exhaustive test Iconv supplies the
 * expected UTF-8, while Utf8Of encodes what ScalarOf returns, so the two ways of converting a byte
 * are held to each other as well. The UTF-8 encoder has its own test at the limits of each
 * sequence length. The tests share no state and can run in any order.
 */
#include "listing/code_pages.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tolv {
namespace {

// glibc's iconv is the reference the tables must agree with, byte for byte.
class Iconv {
 public:
  // iconv_open takes the target encoding first and the source second. A failed open gives
  // (iconv_t)-1, not null, so ok() has to be asked before Convert is called.
  explicit Iconv(const char* from) : handle_(iconv_open("UTF-8", from)) {}
  ~Iconv() {
    if (ok()) iconv_close(handle_);
  }
  bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // The UTF-8 of one byte, or nothing when iconv has no character for it.
  std::optional<std::string> Convert(unsigned char byte) {
    char in[1] = {static_cast<char>(byte)};
    // One character takes at most four bytes in UTF-8, so a failed conversion means a refused byte
    // and not a full buffer.
    char out[8];
    // iconv moves the pointers and lowers the counts it is given, so it gets copies; the arrays
    // themselves can't be advanced.
    char* inPointer = in;
    char* outPointer = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    // A call without input puts the converter back into its initial state, so a byte refused
    // earlier can't affect this one.
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(handle_, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<std::size_t>(-1))
      return std::nullopt;
    // outPointer now stands behind the last byte written: 0xC9 of IBM437 gives E2 95 94, a length
    // of 3.
    return std::string(out, static_cast<std::size_t>(outPointer - out));
  }

 private:
  iconv_t handle_;
};

std::string Utf8Of(char32_t scalar) {
  std::string out;
  AppendUtf8(scalar, out);
  return out;
}

TEST(CodePages, EveryByteAsIconvConvertsIt) {
  const struct {
    int number;
    const char* iconvName;
    std::set<int> undefined;  // bytes iconv refuses
    bool undefinedAsC1;       // else U+FFFD
  } cases[] = {
      {437, "IBM437", {}, false},
      {737, "CP737", {}, false},
      {775, "CP775", {}, false},
      {850, "IBM850", {}, false},
      {852, "IBM852", {}, false},
      {857, "IBM857", {0xD5, 0xE7, 0xF2}, false},
      {860, "IBM860", {}, false},
      {863, "IBM863", {}, false},
      {865, "IBM865", {}, false},
      {866, "IBM866", {}, false},
      {1252, "CP1252", {0x81, 0x8D, 0x8F, 0x90, 0x9D}, true},
  };
  // Filled in table order and compared with KnownCodePages() at the end, so a page added there
  // without a row here fails, and so does a different order.
  std::vector<int> tested;
  for (const auto& c : cases) {
    tested.push_back(c.number);
    const std::optional<CodePage> page = CodePage::Find(c.number);
    // ASSERT leaves the test at once, since the page is dereferenced for every byte below.
    ASSERT_TRUE(page) << c.number;
    Iconv iconv(c.iconvName);
    ASSERT_TRUE(iconv.ok()) << "glibc has no converter " << c.iconvName;
    std::set<int> refused;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int byte = 0; byte < 256; ++byte) {
      const auto b = static_cast<unsigned char>(byte);
      // The view has an explicit length of 1, so byte 0 is converted like the others instead of
      // ending a string.
      const std::string ours = page->ToUtf8(std::string_view(reinterpret_cast<const char*>(&b), 1));
      const std::optional<std::string> theirs = iconv.Convert(b);
      if (theirs) {
        EXPECT_EQ(*theirs, ours) << c.number << " byte " << byte;
      } else {
        refused.insert(byte);
        // A refused byte still has a defined result: 0x81 of page 1252 stays U+0081, while 0xD5 of
        // page 857 becomes U+FFFD.
        EXPECT_EQ(c.undefinedAsC1 ? char32_t(byte) : char32_t(0xFFFD), page->ScalarOf(b))
            << c.number << " byte " << byte;
      }
      EXPECT_EQ(Utf8Of(page->ScalarOf(b)), ours) << c.number << " byte " << byte;
    }
    // Comparing whole sets catches both directions: a byte iconv refuses unexpectedly and a listed
    // byte that it converts after all.
    EXPECT_EQ(c.undefined, refused) << c.number;
  }
  const std::span<const int> known = KnownCodePages();
  EXPECT_EQ(tested, std::vector<int>(known.begin(), known.end()));
}

// Fixed samples that need no iconv. In page 437 the bytes 0x01, 0x1A, 0x1B and 0x7F stay control
// characters and don't become the glyphs a PC screen can show for them.
TEST(CodePages, KnownGlyphs) {
  const struct {
    int number;
    unsigned char byte;
    char32_t scalar;
  } cases[] = {
      {437, 0xC9, 0x2554},  {437, 0xCD, 0x2550},  {437, 0xBB, 0x2557},  {437, 0xB0, 0x2591},
      {437, 0xDB, 0x2588},  {437, 0x81, 0x00FC},  {437, 0xE1, 0x00DF},  {437, 0xFF, 0x00A0},
      {437, 0x01, 0x0001},  {437, 0x1A, 0x001A},  {437, 0x1B, 0x001B},  {437, 0x7F, 0x007F},
      {850, 0x9B, 0x00F8},  {850, 0xD5, 0x0131},  {852, 0xA5, 0x0105},  {852, 0x88, 0x0142},
      {866, 0x80, 0x0410},  {866, 0xA0, 0x0430},  {866, 0xE0, 0x0440},  {866, 0xF0, 0x0401},
      {1252, 0x80, 0x20AC}, {1252, 0x81, 0x0081}, {1252, 0x9F, 0x0178}, {1252, 0xE9, 0x00E9},
      {737, 0x80, 0x0391},  {775, 0x80, 0x0106},  {857, 0x8D, 0x0131},  {857, 0xD5, 0xFFFD},
      {860, 0x84, 0x00E3},  {863, 0x86, 0x00B6},  {865, 0xAF, 0x00A4},  {865, 0x9B, 0x00F8},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.scalar, CodePage::Find(c.number)->ScalarOf(c.byte))
        << c.number << " byte " << int{c.byte};
}

TEST(CodePages, KnownNumbers) {
  const struct {
    int number;
    bool known;
  } cases[] = {{437, true},  {850, true},    {852, true},        {866, true},   {1252, true},
               {0, false},   {1, false},     {-437, false},      {1251, false}, {4370, false},
               {936, false}, {65001, false}, {2147483647, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.known, IsKnownCodePage(c.number)) << c.number;
    // Find and IsKnownCodePage must give the same answer, also for zero, negative numbers and near
    // misses such as 1251 and 4370.
    const std::optional<CodePage> page = CodePage::Find(c.number);
    EXPECT_EQ(c.known, page.has_value()) << c.number;
    if (page) {
      EXPECT_EQ(c.number, page->number());
    }
  }
  EXPECT_EQ(kDefaultCodePage, CodePage().number());
  // Shows that a default-constructed page converts at once, without a call to Find.
  EXPECT_EQ(0x2554u, CodePage().ScalarOf(0xC9));
}

// Some literals are split because a hex escape takes in every hex digit that follows: "\xE1e"
// would be read as one escape. Texts with a NUL carry their length, or the view would end at it.
TEST(CodePages, TextToUtf8) {
  const struct {
    int number;
    std::string_view bytes;
    std::string_view utf8;
  } cases[] = {
      {437, "", ""},
      {437, "README.TXT  Read me\r\n", "README.TXT  Read me\r\n"},
      {437, "\xC9\xCD\xBB", "\u2554\u2550\u2557"},
      {437, "\x1B[1;33m\xB0\xB1\xB2\x1B[0m", "\x1B[1;33m\u2591\u2592\u2593\x1B[0m"},
      {437, std::string_view("A\0B\x1A", 4), std::string_view("A\0B\x1A", 4)},
      {437,
       "Gr\x81\xE1"
       "e",
       "Gr\u00FC\u00DF"
       "e"},
      {850,
       "K\x9B"
       "benhavn",
       "K\u00F8benhavn"},
      {866, "\x8F\xE0\xA8\xA2\xA5\xE2", "\u041F\u0440\u0438\u0432\u0435\u0442"},
      {1252, "\x80 5, caf\xE9", "\u20AC 5, caf\u00E9"},
  };
  for (const auto& c : cases) {
    const CodePage page = *CodePage::Find(c.number);
    EXPECT_EQ(c.utf8, page.ToUtf8(c.bytes)) << c.number << " " << c.bytes;
    // The leading "x" would be lost if AppendUtf8 replaced the string instead of adding to it.
    std::string appended = "x";
    page.AppendUtf8(c.bytes, appended);
    EXPECT_EQ("x" + std::string(c.utf8), appended);
  }
}

// The rows stand on both sides of each change of length: 0x7F and 0x80, 0x7FF and 0x800, 0xFFFF
// and 0x10000. U+2554 splits into the bits 0010, 010101 and 010100, which gives E2 95 94.
// Surrogates and values above 0x10FFFF come out as U+FFFD.
TEST(CodePages, ScalarToUtf8) {
  const struct {
    char32_t scalar;
    std::string_view utf8;
  } cases[] = {
      {0x0000, std::string_view("\0", 1)},
      {0x0041, "A"},
      {0x007F, "\x7F"},
      {0x0080, "\xC2\x80"},
      {0x00FC, "\xC3\xBC"},
      {0x07FF, "\xDF\xBF"},
      {0x0800, "\xE0\xA0\x80"},
      {0x2554, "\xE2\x95\x94"},
      {0xFFFD, "\xEF\xBF\xBD"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\xEF\xBF\xBD"},  // surrogates are not scalar values
      {0xDFFF, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},
      {0xFFFFFFFF, "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.utf8, Utf8Of(c.scalar)) << std::hex << std::uint32_t{c.scalar};
}

}  // namespace
}  // namespace tolv
