/*
 * Prints text and numbers to a PrintChannel, either as free items or through the fields of a
 * FormatTemplate, and turns clock readings into text and seconds. Write counts the column and then
 * hands the bytes to Emit; TabTo reads that column to decide between blanks and a new line.
 * TemplatePrint keeps its place in the template between calls, so a run of items fills successive
 * fields until one ends the line.
 */
#include "textio/print.h"

#include <cstdio>

namespace tolv {
namespace {

constexpr int kWidestNumberField = 24;

using Kind = TemplateElement::Kind;

void WriteBlanks(PrintChannel& channel, std::size_t count) {
  static constexpr std::string_view kBlanks =
      "                                                                ";
  for (; count > kBlanks.size(); count -= kBlanks.size()) channel.Write(kBlanks);
  channel.Write(kBlanks.substr(0, count));
}

// A whole-text field takes the text as it is. Otherwise exactly `width` bytes come out: at width
// 5, "abcdefg" gives "abcde" and "ab" is followed by three blanks.
void PutText(PrintChannel& channel, std::string_view text, const TemplateElement& field) {
  if (field.kind == Kind::kWholeText) {
    channel.Write(text);
    return;
  }
  auto width = static_cast<std::size_t>(field.width);
  if (text.size() >= width) {
    channel.Write(text.substr(0, width));
  } else {
    channel.Write(text);
    WriteBlanks(channel, width - text.size());
  }
}

// The bytes of code 32 or above, and the CRs: one pass over the text that the compiler
// can make into vector instructions.
struct ByteCounts {
  int printable = 0;
  int carriageReturns = 0;
};

ByteCounts CountBytes(std::string_view bytes) {
  int printable = 0;
  int carriageReturns = 0;
  for (char c : bytes) {
    // The cast keeps bytes above 127 printable where char is signed; they would be negative
    // otherwise.
    printable += static_cast<unsigned char>(c) >= 32 ? 1 : 0;
    carriageReturns += c == '\r' ? 1 : 0;
  }
  return {printable, carriageReturns};
}

}  // namespace

void PrintChannel::Write(std::string_view bytes) {
  ByteCounts counts = CountBytes(bytes);
  if (counts.carriageReturns == 0) {
    column_ += counts.printable;
  } else {
    // A CR returns to column 0, so only what follows the last one counts: "ab\rcde" leaves column
    // 3, wherever the line stood before.
    column_ = CountBytes(bytes.substr(bytes.rfind('\r') + 1)).printable;
  }
  Emit(bytes);
}

void PrintChannel::EndLine() {
  Emit(LineEnd());
  column_ = 0;
}

void PrintChannel::WriteLine(std::string_view bytes) {
  // Needs no column count, since EndLine sets the column to 0 anyway.
  Emit(bytes);
  EndLine();
}

void PrintChannel::BeforeFreeItem(std::size_t) {}

void PrintText(PrintChannel& channel, std::string_view text, Ending ending) {
  channel.BeforeFreeItem(text.size());
  channel.Write(text);
  if (ending == Ending::kEndLine) channel.EndLine();
}

void PrintInteger(PrintChannel& channel, std::int64_t value, Ending ending) {
  std::string text = FreeFormNumber(value);
  channel.BeforeFreeItem(text.size());
  channel.Write(text);
  if (ending == Ending::kEndLine) channel.EndLine();
}

TemplatePrint::TemplatePrint(PrintChannel& channel, const FormatTemplate& layout)
    : channel_(channel), layout_(layout) {
  // NextField relies on at least one field: without one, WriteLiterals would run to the end and
  // the index after it would be out of range.
  if (!layout.hasFields() || layout.widestNumberField() > kWidestNumberField)
    Fail(FailureNumber::kIllegalFunctionCall);
}

void TemplatePrint::WriteLiterals() {
  const auto& elements = layout_.elements();
  while (position_ < elements.size() && !elements[position_].IsField())
    channel_.Write(elements[position_++].literal);
}

// Leads the template up to its next field, from its start at the first item and
// again whenever the fields are used up.
const TemplateElement& TemplatePrint::NextField() {
  if (!started_ || position_ >= layout_.elements().size()) {
    position_ = 0;
    started_ = true;
  }
  WriteLiterals();
  // Steps past the field at once, so that Finish starts at the literals behind it.
  return layout_.elements()[position_++];
}

// The literal text after an item's field is written before its ending applies.
void TemplatePrint::Finish(Ending ending) {
  WriteLiterals();
  if (ending == Ending::kEndLine) {
    channel_.EndLine();
    // The next item begins the template afresh, even when fields are left over.
    started_ = false;
  }
}

TemplatePrint& TemplatePrint::Text(std::string_view text, Ending ending) {
  const TemplateElement& field = NextField();
  if (field.kind == Kind::kNumber) Fail(FailureNumber::kTypeMismatch);
  PutText(channel_, text, field);
  Finish(ending);
  return *this;
}

TemplatePrint& TemplatePrint::Integer(std::int64_t value, Ending ending) {
  const TemplateElement& field = NextField();
  if (field.kind != Kind::kNumber) Fail(FailureNumber::kTypeMismatch);
  channel_.Write(FormatNumberField(value, field.integerPositions, field.decimals, field.point));
  Finish(ending);
  return *this;
}

TemplatePrint& TemplatePrint::Single(float value, Ending ending) {
  const TemplateElement& field = NextField();
  if (field.kind != Kind::kNumber) Fail(FailureNumber::kTypeMismatch);
  channel_.Write(FormatNumberField(static_cast<double>(value), field.integerPositions,
                                   field.decimals, field.point));
  Finish(ending);
  return *this;
}

void TabTo(PrintChannel& channel, int column) {
  // Columns count from 1 here but from 0 in the channel, and wrap at its width, which must not be
  // 0: at width 80, column 85 becomes target 4. A position already beyond the target moves to the
  // next line first.
  int target = (column < 1 ? 1 : column) - 1;
  target %= channel.width();
  if (channel.column() > target) channel.EndLine();
  if (channel.column() < target)
    WriteBlanks(channel, static_cast<std::size_t>(target - channel.column()));
}

std::string DateText(const ClockReading& clock) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", clock.month, clock.day, clock.year);
  return text;
}

std::string TimeText(const ClockReading& clock) {
  int hour = clock.hour;
  int minute = clock.minute;
  int second = clock.second;
  // Rounds to the nearest second and carries: 10:59:59.50 becomes 11:00:00. Below 50 hundredths
  // the second is not incremented at all.
  if (clock.hundredths >= 50 && ++second == 60) {
    second = 0;
    if (++minute == 60) {
      minute = 0;
      ++hour;
    }
  }
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", hour, minute, second);
  return text;
}

float SecondsSinceMidnight(const ClockReading& clock) {
  // Summed in whole hundredths, below 8,640,000 within a day, which a float holds exactly; only
  // the division rounds. 01:02:03.04 gives 372304, then 3723.04.
  long hundredths =
      ((clock.hour * 60L + clock.minute) * 60L + clock.second) * 100L + clock.hundredths;
  return static_cast<float>(hundredths) / 100.0f;
}

}  // namespace tolv
