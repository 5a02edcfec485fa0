/*
 * Parses strict JSON by recursive descent and answers lookups on the result. ReadJson makes a
 * Reader over the text and calls Document, which reads one value and refuses anything but white
 * space after it. The methods share the position at_: each starts at it and leaves it just behind
 * what it has read. Value picks the method by the first character, and Object and Array call Value
 * again for what they hold. Bad input throws with the offset reached, so no partial value is
 * returned.
 */
#include "support/json_reader.h"

#include <set>

#include "support/utf8.h"

namespace tolv::testing {
namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  JsonValue Document() {
    SkipSpace();
    JsonValue value = Value();
    SkipSpace();
    if (at_ != text_.size()) Fault("text after the value");
    return value;
  }

 private:
  [[noreturn]] void Fault(const std::string& what) const {
    throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(at_));
  }
  bool AtEnd() const { return at_ >= text_.size(); }
  // The end of the text reads as a zero byte, which matches no character of the grammar, so
  // callers can compare without testing for the end first.
  char Peek() const { return AtEnd() ? '\0' : text_[at_]; }
  void Expect(char c) {
    if (Peek() != c) Fault(std::string("expected '") + c + "'");
    ++at_;
  }
  void SkipSpace() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++at_;
  }
  void Literal(std::string_view word) {
    // substr stops at the end of the text, so a literal cut short simply compares unequal.
    if (text_.substr(at_, word.size()) != word) Fault("unknown literal");
    at_ += word.size();
  }

  JsonValue Value() {
    JsonValue value;
    switch (Peek()) {
      case '{':
        value.kind = JsonValue::Kind::kObject;
        Object(value);
        break;
      case '[':
        value.kind = JsonValue::Kind::kArray;
        Array(value);
        break;
      case '"':
        value.kind = JsonValue::Kind::kString;
        value.string = String();
        break;
      case 't':
        Literal("true");
        value.kind = JsonValue::Kind::kBool;
        value.boolean = true;
        break;
      case 'f':
        Literal("false");
        value.kind = JsonValue::Kind::kBool;
        break;
      case 'n':
        // Null sets nothing: a value as it was constructed stands for it.
        Literal("null");
        break;
      default:
        // Anything else lands here, the end of the text included, and Number faults when no digit
        // is found.
        value.kind = JsonValue::Kind::kNumber;
        value.number = Number();
        break;
    }
    return value;
  }

  void Object(JsonValue& value) {
    Expect('{');
    SkipSpace();
    std::set<std::string> keys;
    if (Peek() == '}') {
      ++at_;
      return;
    }
    for (;;) {
      SkipSpace();
      if (Peek() != '"') Fault("expected a key");
      std::string key = String();
      // The set gets a copy of the key, so the key itself can still be moved into the member
      // below.
      if (!keys.insert(key).second) Fault("duplicate key \"" + key + "\"");
      SkipSpace();
      Expect(':');
      SkipSpace();
      value.members.push_back(JsonMember{std::move(key), Value()});
      SkipSpace();
      if (Peek() == ',') {
        ++at_;
        // After a comma the loop insists on another key, so {"a":1,} is refused. Members keep the
        // order of the text.
        continue;
      }
      Expect('}');
      return;
    }
  }

  void Array(JsonValue& value) {
    Expect('[');
    SkipSpace();
    if (Peek() == ']') {
      ++at_;
      return;
    }
    for (;;) {
      SkipSpace();
      value.array.push_back(Value());
      SkipSpace();
      if (Peek() == ',') {
        ++at_;
        // In [1,] the next Value meets the "]" and faults, so a trailing comma is refused here
        // too.
        continue;
      }
      Expect(']');
      return;
    }
  }

  std::string Number() {
    const std::size_t start = at_;
    auto digits = [&] {
      std::size_t from = at_;
      while (Peek() >= '0' && Peek() <= '9') ++at_;
      return at_ - from;
    };
    if (Peek() == '-') ++at_;
    // A leading zero stands alone: of "01" only the 0 is read, and the caller then faults at the
    // 1.
    if (Peek() == '0') {
      ++at_;
    } else if (digits() == 0) {
      Fault("expected a value");
    }
    if (Peek() == '.') {
      ++at_;
      if (digits() == 0) Fault("no digits after the point");
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++at_;
      if (Peek() == '+' || Peek() == '-') ++at_;
      if (digits() == 0) Fault("no digits in the exponent");
    }
    // The digits are kept as written, so nothing is rounded here; Integer converts them on
    // request.
    return std::string(text_.substr(start, at_ - start));
  }

  // Starts behind the "u" and takes exactly four digits, the highest first: 00e9 gives 0xE9.
  unsigned Hex4() {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = Peek();
      value <<= 4;
      if (c >= '0' && c <= '9')
        value |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        value |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        value |= static_cast<unsigned>(c - 'A' + 10);
      else
        Fault("bad \\u escape");
      ++at_;
    }
    return value;
  }

  // One UTF-8 character of the raw text, checked: no overlong form, no surrogate.
  void RawCharacter(std::string& out) {
    const auto lead = static_cast<unsigned char>(Peek());
    // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 only values past
    // 0x10FFFF, so they get length 0.
    std::size_t length = lead < 0x80                    ? 1
                         : lead >= 0xC2 && lead <= 0xDF ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || at_ + length > text_.size()) Fault("not UTF-8");
    // The shift leaves the payload bits of the lead byte, 0x0F for length 3. E2 82 AC gives 2,
    // then 0x82, then 0x20AC.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text_[at_ + i]);
      if ((next & 0xC0) != 0x80) Fault("not UTF-8");
      c = (c << 6) | (next & 0x3F);
    }
    // The smallest value that needs each length, indexed by the length: E0 80 80 decodes to 0,
    // below 0x800, and is refused as overlong.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) Fault("not UTF-8");
    out.append(text_.substr(at_, length));
    at_ += length;
  }

  std::string String() {
    Expect('"');
    std::string out;
    for (;;) {
      // Tested before Peek, so that a real zero byte is reported as a control character and not as
      // the end.
      if (AtEnd()) Fault("unterminated string");
      const auto c = static_cast<unsigned char>(Peek());
      if (c == '"') {
        ++at_;
        return out;
      }
      if (c < 0x20) Fault("raw control character in a string");
      if (c != '\\') {
        RawCharacter(out);
        continue;
      }
      ++at_;
      const char escape = Peek();
      ++at_;
      switch (escape) {
        case '"':
        case '\\':
        case '/':
          out += escape;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          char32_t unit = Hex4();
          if (unit >= 0xDC00 && unit <= 0xDFFF) Fault("lone low surrogate");
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (text_.substr(at_, 2) != "\\u") Fault("lone high surrogate");
            at_ += 2;
            const char32_t low = Hex4();
            if (low < 0xDC00 || low > 0xDFFF) Fault("lone high surrogate");
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(unit, out);
          break;
        }
        default:
          Fault("bad escape");
      }
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

bool JsonValue::Has(std::string_view key) const {
  for (const auto& member : members)
    if (member.key == key) return true;
  return false;
}

// The reference points into this value and is good only as long as it lives. A missing key throws;
// Has asks without throwing.
const JsonValue& JsonValue::operator[](std::string_view key) const {
  if (kind != Kind::kObject) throw std::runtime_error("JSON: not an object");
  for (const auto& member : members)
    if (member.key == key) return member.value;
  throw std::runtime_error("JSON: no member \"" + std::string(key) + "\"");
}

std::int64_t JsonValue::Integer() const {
  // Goes by the spelling, so 1.0 and 1e3 are refused although they are whole. Numbers beyond the
  // range of long long make stoll throw std::out_of_range.
  if (kind != Kind::kNumber || number.find_first_of(".eE") != std::string::npos)
    throw std::runtime_error("JSON: not a whole number: " + number);
  return std::stoll(number);
}

std::vector<std::string> JsonValue::Keys() const {
  std::vector<std::string> keys;
  for (const auto& member : members) keys.push_back(member.key);
  return keys;
}

JsonValue ReadJson(std::string_view text) { return Reader(text).Document(); }

}  // namespace tolv::testing
