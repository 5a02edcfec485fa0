// Template lines and format templates on any text. The input is the text of a
// template line, expanded against a model of the macro rule; then it is read as a
// format template and a print call of items taken from the input bytes is laid out by
// it, against a model of the layout rules.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "fuzz_support.h"
#include "listing/template_blocks.h"
#include "textio/format_template.h"
#include "textio/print.h"

namespace {

using tolv::fuzz::Require;

constexpr std::size_t kLargestInput = 8192;
// The whole output is compared after each operation, so this bound also limits the cost of one
// input.
constexpr int kMostOperations = 64;

// The clock is handed over as a plain function, which can carry no state, so its reading stands
// here. CheckTemplateLine sets it before the line is written, and ExpandedLine reads the same one.
tolv::ClockReading theClock;
tolv::ClockReading FixedClock() { return theClock; }

// The free form of a number, made without FreeFormNumber so that the expected line does not depend
// on the code under test: 5 gives " 5 " and -5 gives "-5 ".
std::string Free(std::int64_t value) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
  return value < 0 ? std::string(digits) + " " : " " + std::string(digits) + " ";
}

std::string Date(const tolv::ClockReading& clock) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", clock.month, clock.day, clock.year);
  return text;
}

// From 50 hundredths on the time rounds up to the next second, with the carry running through:
// 09:59:59 and 50 hundredths gives "10:00:00". Nothing wraps at midnight, so 23:59:59 and 50
// hundredths gives "24:00:00".
std::string Time(const tolv::ClockReading& clock) {
  int seconds =
      (clock.hour * 60 + clock.minute) * 60 + clock.second + (clock.hundredths >= 50 ? 1 : 0);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

// The macro rule, step by step with positions counted from 1.
std::string ExpandedLine(std::string_view text, const tolv::MacroValues& values) {
  std::string line;
  std::size_t length = text.size();
  std::size_t start = 1;
  for (;;) {
    std::size_t bang = text.find('!', start - 1);
    // From here bang counts from 1, or is length + 1 when there is no further "!". So text[bang],
    // which counts from 0, is the character after it: in "a!Cb" bang is 2 and text[2] is "C".
    bang = bang == std::string_view::npos ? length + 1 : bang + 1;
    line.append(text.substr(start - 1, bang - start));
    if (bang == length + 1) break;
    // A "!" that ends the text has no letter after it and is dropped without output.
    if (bang < length) {
      char c = text[bang];
      char letter = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      switch (letter) {
        case 'A':
          line += Date(theClock);
          break;
        case 'B':
          line += Time(theClock);
          break;
        case 'C':
          line += Free(values.areaCount);
          break;
        case 'D':
          line += Free(values.currentArea);
          break;
        case 'E':
          line += values.description;
          break;
        case 'F':
          line += values.path;
          break;
        // This macro is consumed but writes nothing.
        case 'G':
          break;
        case 'H':
          line += Free(values.totals.areaFiles);
          break;
        case 'I':
          line += Free(values.totals.areaBytes);
          break;
        case 'J':
          line += Free(values.totals.runFiles);
          break;
        case 'K':
          line += Free(values.totals.runBytes);
          break;
        default:
          // The character is written as it came, not as the upper-case letter: "!x" gives "x" and
          // "!!" gives a single "!".
          line += c;
          break;
      }
    }
    // Steps over the "!" and its letter. Inserted values go straight to the line and are not
    // searched again, so a "!" within the description or the path stays as it is.
    start = bang + 2;
    if (start > length) break;
  }
  return line + "\r\n";
}

// The macro values come from the same bytes as the text. Dates are only kept within the range of
// each part, so a 31st of February can occur; the model merely prints the numbers.
void CheckTemplateLine(std::string_view text, tolv::fuzz::ByteReader& input) {
  theClock.year = 1980 + input.Byte() % 128;
  theClock.month = 1 + input.Byte() % 12;
  theClock.day = 1 + input.Byte() % 31;
  theClock.hour = input.Byte() % 24;
  theClock.minute = input.Byte() % 60;
  theClock.second = input.Byte() % 60;
  theClock.hundredths = input.Byte() % 100;
  tolv::MacroValues values;
  values.readClock = &FixedClock;
  values.areaCount = static_cast<std::int16_t>(input.Bits(2));
  values.currentArea = static_cast<std::int16_t>(input.Bits(2));
  // Up to 15 raw bytes, which may include "!" and control characters.
  values.description = input.Text(input.Byte() % 16);
  values.path = input.Text(input.Byte() % 16);
  values.totals.areaFiles = input.Int64();
  values.totals.areaBytes = input.Int64();
  values.totals.runFiles = static_cast<std::int32_t>(input.Bits(4));
  values.totals.runBytes = static_cast<std::int32_t>(input.Bits(4));

  tolv::fuzz::MemoryChannel listing;
  tolv::WriteTemplateLine(listing, text, values);
  Require(listing.bytes() == ExpandedLine(text, values), "template line by the macro rule");
  // The line end must pass through the channel's own column count, which the comparison of bytes
  // alone would not show.
  Require(listing.column() == 0, "template line ended");
}

// The layout rules of a print call with a template, kept beside the real channel.
struct LayoutModel {
  // Points into the elements of the FormatTemplate, which must outlive the model.
  const std::vector<tolv::TemplateElement>* elements = nullptr;
  int width = 255;
  // True while a print call with the template is under way; otherwise items are written in their
  // free form.
  bool active = false;
  bool started = false;
  std::size_t position = 0;
  // The output of all print calls of one input. It is not cleared between them, so it can be
  // compared with everything the channel holds.
  std::string out;

  int Column() const {
    std::size_t cr = out.rfind('\r');
    int column = 0;
    for (std::size_t i = cr == std::string::npos ? 0 : cr + 1; i < out.size(); ++i)
      if (static_cast<unsigned char>(out[i]) >= 32) ++column;
    return column;
  }
  // Writes the literals up to the next field or the end of the template and leaves the position
  // there.
  void Literals() {
    while (position < elements->size() && !(*elements)[position].IsField())
      out += (*elements)[position++].literal;
  }
  // The field the next item goes into, after the literal text before it.
  const tolv::TemplateElement& NextField() {
    // When the items outnumber the fields, the template begins again with its leading literals.
    // Finish has already written those behind the last field, so a position short of the end still
    // has a field ahead. The template must hold at least one, which use() makes sure of before it
    // sets active.
    if (!started || position >= elements->size()) {
      position = 0;
      started = true;
    }
    Literals();
    return (*elements)[position++];
  }
  // Finds the field NextField would return, by the same rule for starting over, but writes nothing
  // and moves nothing. The caller can thus tell whether an item fits before the model changes.
  const tolv::TemplateElement* PeekField() const {
    std::size_t at = !started || position >= elements->size() ? 0 : position;
    while (at < elements->size() && !(*elements)[at].IsField()) ++at;
    return &(*elements)[at];
  }
  void Finish(tolv::Ending ending) {
    // The literals behind a field are written along with its item, even when the line goes on.
    if (active) Literals();
    if (ending == tolv::Ending::kEndLine) {
      out += "\r\n";
      active = false;
    }
  }
  void Text(std::string_view text, tolv::Ending ending) {
    if (!active) {
      out += text;
    } else {
      const tolv::TemplateElement& field = NextField();
      auto fieldWidth = static_cast<std::size_t>(field.width);
      // A whole-text field takes the item at any length, while a text field cuts or pads it to its
      // width: at width 4 "abcdef" gives "abcd" and "ab" gives "ab" with two blanks.
      if (field.kind == tolv::TemplateElement::Kind::kWholeText)
        out += text;
      else if (text.size() >= fieldWidth)
        out += text.substr(0, fieldWidth);
      else
        out += std::string(text) + std::string(fieldWidth - text.size(), ' ');
    }
    Finish(ending);
  }
  // The caller passes both forms of the number and the model picks one. With a template, NextField
  // is called for its literals and its step forward; the field itself is already laid out.
  void Number(const std::string& freeForm, const std::string& laidOut, tolv::Ending ending) {
    if (!active) {
      out += freeForm;
    } else {
      NextField();
      out += laidOut;
    }
    Finish(ending);
  }
  void Tab(int n) {
    // Columns below 1 count as 1 and those past the width wrap around: at width 80, column 81
    // becomes target 0.
    int target = ((n < 1 ? 1 : n) - 1) % width;
    // A target to the left of the current column is reached on a new line: from column 10, a tab
    // to 5 writes a line end and four blanks.
    if (Column() > target) out += "\r\n";
    out += std::string(static_cast<std::size_t>(target - Column()), ' ');
  }
};

// The elements of a template by the table of template characters; nothing for a
// text that holds characters with meanings beyond that table ("!", "+", "$", "*",
// "^", ",", a sign after a number field, a number field that starts or ends at its
// point, a last "_"), which the program's templates never hold.
std::optional<std::vector<tolv::TemplateElement>> ParsedTemplate(std::string_view text) {
  using Kind = tolv::TemplateElement::Kind;
  std::vector<tolv::TemplateElement> elements;
  // Neighbouring literal characters are joined into one element, as SameElements compares whole
  // literals.
  auto literal = [&](char c) {
    if (elements.empty() || elements.back().kind != Kind::kLiteral)
      elements.push_back(tolv::TemplateElement{});
    elements.back().literal.push_back(c);
  };
  auto field = [&](Kind kind) -> tolv::TemplateElement& {
    elements.push_back(tolv::TemplateElement{});
    elements.back().kind = kind;
    return elements.back();
  };
  std::size_t i = 0;
  // Gives a zero byte past the end, so the loops that look ahead stop there without a bounds check
  // of their own.
  auto at = [&](std::size_t k) { return k < text.size() ? text[k] : '\0'; };
  while (i < text.size()) {
    char c = text[i];
    // The character after "_" is taken literally, so "_#" is a plain "#" and opens no field.
    if (c == '_') {
      if (i + 1 == text.size()) return std::nullopt;
      literal(text[i + 1]);
      i += 2;
    } else if (std::string_view("!+$*^,").find(c) != std::string_view::npos) {
      return std::nullopt;
    } else if (c == '\\') {
      std::size_t close = i + 1;
      while (at(close) == ' ') ++close;
      if (close < text.size() && text[close] == '\\') {
        // Both backslashes count towards the width: with two blanks between them the field is 4
        // wide, with none it is 2.
        field(Kind::kTextField).width = static_cast<int>(close - i + 1);
        i = close + 1;
      } else {
        // Without a closing backslash only this one character is taken; the blanks after it are
        // read again as literals.
        literal(c);
        ++i;
      }
    } else if (c == '&') {
      field(Kind::kWholeText).width = 1;
      ++i;
    } else if (c == '#') {
      // The reference stays valid because no element is added until this field has been read.
      tolv::TemplateElement& number = field(Kind::kNumber);
      while (at(i) == '#') {
        ++number.integerPositions;
        ++i;
      }
      if (at(i) == '.') {
        if (at(i + 1) != '#') return std::nullopt;
        number.point = true;
        ++i;
        while (at(i) == '#') {
          ++number.decimals;
          ++i;
        }
      }
      if (at(i) == '-' || at(i) == '+') return std::nullopt;
    } else if (c == '.' && at(i + 1) == '#') {
      return std::nullopt;
    } else {
      literal(c);
      ++i;
    }
  }
  return elements;
}

// Compares only what matters for the kind of element. The width of a whole-text field is left out,
// as it does not limit the item.
bool SameElements(const std::vector<tolv::TemplateElement>& a,
                  const std::vector<tolv::TemplateElement>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const tolv::TemplateElement& x = a[i];
    const tolv::TemplateElement& y = b[i];
    if (x.kind != y.kind) return false;
    using Kind = tolv::TemplateElement::Kind;
    if (x.kind == Kind::kLiteral && x.literal != y.literal) return false;
    if (x.kind == Kind::kTextField && x.width != y.width) return false;
    if (x.kind == Kind::kNumber && (x.integerPositions != y.integerPositions ||
                                    x.point != y.point || x.decimals != y.decimals))
      return false;
  }
  return true;
}

// The field must not be null. Number fields take integers and singles, the other fields take text.
bool IsNumber(const tolv::TemplateElement* field) {
  return field->kind == tolv::TemplateElement::Kind::kNumber;
}

void CheckFormatTemplate(std::string_view text, tolv::fuzz::ByteReader& input) {
  tolv::FormatTemplate layout(text);
  // When the model gives up on a text, only the general checks below apply to its elements.
  if (auto parsed = ParsedTemplate(text))
    Require(SameElements(*parsed, layout.elements()), "template read by its characters");
  bool tooWide = false;
  for (const tolv::TemplateElement& element : layout.elements()) {
    if (element.kind == tolv::TemplateElement::Kind::kNumber) {
      Require(element.integerPositions + element.decimals >= 1, "a number field without #");
      Require(element.decimals == 0 || element.point, "decimals without a point");
      int fieldWidth = element.integerPositions + (element.point ? element.decimals + 1 : 0);
      // One number field over 24 characters makes the whole template unusable: 20 "#", a point and
      // 4 "#" are already 25.
      tooWide = tooWide || fieldWidth > 24;
    } else if (element.kind == tolv::TemplateElement::Kind::kTextField) {
      Require(element.width >= 1, "a text field without width");
    } else if (element.kind == tolv::TemplateElement::Kind::kLiteral) {
      Require(!element.literal.empty(), "an empty literal");
    }
  }

  LayoutModel model;
  model.elements = &layout.elements();
  // Model and channel must share one width, since tabulation wraps at it.
  model.width = (input.Byte() & 1) != 0 ? 80 : 255;
  tolv::fuzz::MemoryChannel channel(model.width);
  // The print call under way; free items when there is none.
  std::optional<tolv::TemplatePrint> call;
  // Opens a print call and sets the model to the start of the template, keeping the output so far.
  // A refusal is right only for a template without fields or with one too wide; it returns false
  // and the run ends.
  auto use = [&] {
    try {
      call.emplace(channel, layout);
    } catch (const tolv::Failure& failure) {
      Require(failure.number() == tolv::FailureNumber::kIllegalFunctionCall,
              "a template refused with Illegal function call");
      Require(!layout.hasFields() || tooWide, "a usable template refused");
      return false;
    }
    Require(layout.hasFields() && !tooWide, "an unusable template taken");
    model.active = true;
    model.started = false;
    model.position = 0;
    return true;
  };
  if (!use()) return;

  for (int operation = 0; operation < kMostOperations && !input.empty(); ++operation) {
    // The low three bits choose the operation, 0x10 ends the line, and 0x20 asks for a full 64-bit
    // integer or, in case 7, for a new print call.
    std::uint8_t choice = input.Byte();
    tolv::Ending ending = (choice & 0x10) != 0 ? tolv::Ending::kEndLine : tolv::Ending::kContinue;
    // Looked up before the item is printed, because whether it must fail depends on the field it
    // would meet. Null means that no template is in use.
    const tolv::TemplateElement* field = model.active ? model.PeekField() : nullptr;
    tolv::FailureNumber expected{};
    bool fails = false;
    try {
      switch (choice % 8) {
        case 0:
        case 1:
        case 2: {
          std::string_view item = input.Text(input.Byte() % 32);
          fails = field != nullptr && IsNumber(field);
          expected = tolv::FailureNumber::kTypeMismatch;
          // The model moves only for an item that fits. A wrong one must throw, and that ends the
          // run, so the two outputs are not compared again.
          if (!fails) model.Text(item, ending);
          if (call)
            call->Text(item, ending);
          else
            tolv::PrintText(channel, item, ending);
          break;
        }
        case 3:
        case 4: {
          std::int64_t value =
              (choice & 0x20) != 0 ? input.Int64() : static_cast<std::int16_t>(input.Bits(2));
          fails = field != nullptr && !IsNumber(field);
          expected = tolv::FailureNumber::kTypeMismatch;
          if (!fails)
            model.Number(tolv::FreeFormNumber(value),
                         field == nullptr ? std::string()
                                          : tolv::FormatNumberField(value, field->integerPositions,
                                                                    field->decimals, field->point),
                         ending);
          if (call)
            call->Integer(value, ending);
          else
            tolv::PrintInteger(channel, value, ending);
          break;
        }
        case 5: {
          float value = input.Single();
          // The bytes of the value are used up all the same. Past this line the field is not null,
          // because call and model.active are set and dropped together.
          if (!call) break;  // a single is printed only into a field
          fails = !IsNumber(field);
          expected = tolv::FailureNumber::kTypeMismatch;
          if (!fails)
            model.Number(
                {},
                tolv::FormatNumberField(static_cast<double>(value), field->integerPositions,
                                        field->decimals, field->point),
                ending);
          call->Single(value, ending);
          break;
        }
        case 6: {
          // Runs from -384 to 381, so it reaches columns below 1 as well as columns beyond either
          // width.
          int column = static_cast<std::int8_t>(input.Byte()) * 3;
          model.Tab(column);
          // Tabulation goes straight to the channel, so an open print call keeps its place in the
          // template.
          tolv::TabTo(channel, column);
          int target = ((column < 1 ? 1 : column) - 1) % model.width;
          Require(channel.column() == target, "tabulation reaches its column");
          break;
        }
        case 7:
          // Drops the print call in the middle of a line if need be. What was written stays, and a
          // new call starts the template from its beginning.
          model.active = false;
          call.reset();
          if ((choice & 0x20) != 0 && !use()) return;
          break;
      }
    } catch (const tolv::Failure& failure) {
      // A failure is accepted only if the model foresaw it and its number matches.
      Require(fails, "a print call failed that should not");
      Require(failure.number() == expected, "the failure of a wrong item");
      return;  // the run ends here
    }
    // The opposite case: an item of the wrong type went through without a failure.
    Require(!fails, "a wrong item printed");
    // An item that ends the line ends its print call too.
    if (!model.active) call.reset();
    // The channel keeps its column as it writes; here it is counted afresh from the stored bytes.
    Require(channel.column() == channel.ExpectedColumn(), "column counts what was written");
    Require(channel.bytes() == model.out, "print call by the layout rules");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kLargestInput) return 0;
  std::string_view text = tolv::fuzz::AsText(data, size);
  tolv::fuzz::ByteReader values(data, size);
  CheckTemplateLine(text, values);
  // A second reader starts again at the first byte, so the items do not depend on how much the
  // macro check has taken.
  tolv::fuzz::ByteReader items(data, size);
  CheckFormatTemplate(text, items);
  return 0;
}
