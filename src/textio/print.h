// Formatted printing: every line TOLV writes, on the console or into a file, is built
// by print calls on a PrintChannel, from free items or through a FormatTemplate.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "DOSKIT/dos_clock.h"
#include "base/failure.h"
#include "textio/format_template.h"

namespace tolv {

enum class Ending { kContinue, kEndLine };

/// Where a print call writes: the console or an open output file. Keeps the column,
/// the number of characters since the last line end, across print calls.
class PrintChannel {
 public:
  virtual ~PrintChannel() = default;

  int column() const { return column_; }
  /// The width that tabulation counts in: 80 on the console, 255 in a file.
  virtual int width() const = 0;

  /// Writes bytes as they are. In a file every byte of code 32 or above counts one
  /// column, a CR sets the column back to 0, other control bytes count nothing.
  virtual void Write(std::string_view bytes);
  /// Ends the line.
  virtual void EndLine();
  /// Write, then EndLine; the columns that the line end sets back to 0 are not counted.
  virtual void WriteLine(std::string_view bytes);
  /// Called before a free item of this length is written: the console's row rule.
  virtual void BeforeFreeItem(std::size_t length);
  /// Hands what was written on to the device, where the channel buffers it.
  virtual void Flush() {}

 protected:
  virtual void Emit(std::string_view bytes) = 0;
  virtual std::string_view LineEnd() const { return "\r\n"; }
  int column_ = 0;
};

/// A free text item: its bytes as they are, then the ending.
void PrintText(PrintChannel& channel, std::string_view text, Ending ending = Ending::kContinue);
/// A free integer or long integer: a blank or "-", the digits, a blank.
void PrintInteger(PrintChannel& channel, std::int64_t value, Ending ending = Ending::kContinue);
/// Writes blanks up to column n (counted from 1), ending the line first when the
/// column is past it.
void TabTo(PrintChannel& channel, int column);

/// One print call laid out by a template: its items fill the template's fields in
/// order, each followed by the literal text after its field. The call ends with an
/// item that ends the line, or when the object goes out of scope; a line left open
/// stays open, and the next print call on the channel continues it. An item for which
/// no field is left starts the template again from its beginning.
class TemplatePrint {
 public:
  /// "Illegal function call" for a template without any field, or with a number
  /// field wider than 24 characters.
  TemplatePrint(PrintChannel& channel, const FormatTemplate& layout);
  TemplatePrint(const TemplatePrint&) = delete;
  TemplatePrint& operator=(const TemplatePrint&) = delete;

  /// "Type mismatch" when the next field is a number field.
  TemplatePrint& Text(std::string_view text, Ending ending = Ending::kContinue);
  /// An integer or long integer; "Type mismatch" when the next field is a text field.
  TemplatePrint& Integer(std::int64_t value, Ending ending = Ending::kContinue);
  /// A single, rounded from its exact binary value.
  TemplatePrint& Single(float value, Ending ending = Ending::kContinue);

 private:
  const TemplateElement& NextField();
  void WriteLiterals();
  void Finish(Ending ending);

  PrintChannel& channel_;
  const FormatTemplate& layout_;
  std::size_t position_ = 0;  // the next element of the template to lay out
  bool started_ = false;
};

/// "MM-DD-YYYY".
std::string DateText(const ClockReading& clock);
/// "HH:MM:SS", the seconds rounded from the hundredths; the hours are not wrapped.
std::string TimeText(const ClockReading& clock);
/// Seconds since midnight, in single precision, as the run's start and end are taken.
float SecondsSinceMidnight(const ClockReading& clock);

}  // namespace tolv
