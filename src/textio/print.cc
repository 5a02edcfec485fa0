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

void WriteLiteralsFrom(PrintChannel& channel) {
  const auto& elements = channel.activeTemplate->elements();
  while (channel.templatePosition < elements.size() &&
         !elements[channel.templatePosition].IsField()) {
    channel.Write(elements[channel.templatePosition].literal);
    ++channel.templatePosition;
  }
}

// Leads the template up to its next field, from its start at the first item and
// again whenever the fields are used up.
const TemplateElement& NextField(PrintChannel& channel) {
  const auto& elements = channel.activeTemplate->elements();
  if (!channel.templateStarted || channel.templatePosition >= elements.size()) {
    channel.templatePosition = 0;
    channel.templateStarted = true;
  }
  WriteLiteralsFrom(channel);
  return elements[channel.templatePosition++];
}

void Finish(PrintChannel& channel, Ending ending) {
  if (channel.activeTemplate != nullptr) WriteLiteralsFrom(channel);
  if (ending == Ending::kEndLine) {
    channel.EndLine();
    channel.activeTemplate = nullptr;
  }
}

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

}  // namespace

void PrintChannel::Write(std::string_view bytes) {
  std::size_t from = 0;
  if (auto carriageReturn = bytes.rfind('\r'); carriageReturn != std::string_view::npos) {
    column_ = 0;
    from = carriageReturn + 1;
  }
  for (std::size_t i = from; i < bytes.size(); ++i)
    column_ += static_cast<unsigned char>(bytes[i]) >= 32 ? 1 : 0;
  Emit(bytes);
}

void PrintChannel::EndLine() {
  Emit(LineEnd());
  column_ = 0;
}

void PrintChannel::BeforeFreeItem(std::size_t) {}

void UseTemplate(PrintChannel& channel, const FormatTemplate& layout) {
  if (!layout.hasFields() || layout.widestNumberField() > kWidestNumberField)
    Fail(FailureNumber::kIllegalFunctionCall);
  channel.activeTemplate = &layout;
  channel.templatePosition = 0;
  channel.templateStarted = false;
}

void PrintText(PrintChannel& channel, std::string_view text, Ending ending) {
  if (channel.activeTemplate == nullptr) {
    channel.BeforeFreeItem(text.size());
    channel.Write(text);
  } else {
    const TemplateElement& field = NextField(channel);
    if (field.kind == Kind::kNumber) Fail(FailureNumber::kTypeMismatch);
    PutText(channel, text, field);
  }
  Finish(channel, ending);
}

void PrintInteger(PrintChannel& channel, std::int64_t value, Ending ending) {
  if (channel.activeTemplate == nullptr) {
    std::string text = FreeFormNumber(value);
    channel.BeforeFreeItem(text.size());
    channel.Write(text);
  } else {
    const TemplateElement& field = NextField(channel);
    if (field.kind != Kind::kNumber) Fail(FailureNumber::kTypeMismatch);
    channel.Write(FormatNumberField(value, field.integerPositions, field.decimals, field.point));
  }
  Finish(channel, ending);
}

void PrintSingle(PrintChannel& channel, float value, Ending ending) {
  // The program prints a single only through a template; a free single would need the
  // shortest decimal form of its value, which nothing here asks for.
  if (channel.activeTemplate == nullptr) Fail(FailureNumber::kIllegalFunctionCall);
  const TemplateElement& field = NextField(channel);
  if (field.kind != Kind::kNumber) Fail(FailureNumber::kTypeMismatch);
  channel.Write(FormatNumberField(static_cast<double>(value), field.integerPositions,
                                  field.decimals, field.point));
  Finish(channel, ending);
}

void TabTo(PrintChannel& channel, int column) {
  int target = (column < 1 ? 1 : column) - 1;
  target %= channel.width();
  if (channel.column() > target) channel.EndLine();
  if (channel.column() < target)
    WriteBlanks(channel, static_cast<std::size_t>(target - channel.column()));
}

void EndPrint(PrintChannel& channel) { channel.activeTemplate = nullptr; }

std::string DateText(const ClockReading& clock) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", clock.month, clock.day, clock.year);
  return text;
}

std::string TimeText(const ClockReading& clock) {
  int hour = clock.hour;
  int minute = clock.minute;
  int second = clock.second;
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
  long hundredths =
      ((clock.hour * 60L + clock.minute) * 60L + clock.second) * 100L + clock.hundredths;
  return static_cast<float>(hundredths) / 100.0f;
}

}  // namespace tolv
