// Formatted printing: every line TOLV writes, on the console or into a file, is built
// by print calls on a PrintChannel, from free items or through a FormatTemplate.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "DOSKIT/dos_clock.h"
#include "textio/failure.h"
#include "textio/format_template.h"

namespace tolv {

enum class Ending { kContinue, kEndLine };

/// Where a print call writes: the console or an open output file. Keeps the column,
/// the number of characters since the last line end, and the template of the print
/// call under way.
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
  /// Called before a free item of this length is written: the console's row rule.
  virtual void BeforeFreeItem(std::size_t length);
  /// Hands what was written on to the device, where the channel buffers it.
  virtual void Flush() {}

  // The template of the print call under way, and the next element to lay out.
  const FormatTemplate* activeTemplate = nullptr;
  std::size_t templatePosition = 0;
  bool templateStarted = false;

 protected:
  virtual void Emit(std::string_view bytes) = 0;
  virtual std::string_view LineEnd() const { return "\r\n"; }
  int column_ = 0;
};

/// The items that follow in this print call are laid out by the template.
/// "Illegal function call" for a template without any field, or with a number field
/// wider than 24 characters.
void UseTemplate(PrintChannel& channel, const FormatTemplate& layout);
void PrintText(PrintChannel& channel, std::string_view text, Ending ending = Ending::kContinue);
/// An integer or long integer: free form, or into the next number field.
void PrintInteger(PrintChannel& channel, std::int64_t value, Ending ending = Ending::kContinue);
/// A single: only into a number field, rounded from its exact binary value.
void PrintSingle(PrintChannel& channel, float value, Ending ending = Ending::kContinue);
/// Writes blanks up to column n (counted from 1), ending the line first when the
/// column is past it.
void TabTo(PrintChannel& channel, int column);
/// Closes a print call whose last item ended with kContinue; writes nothing.
void EndPrint(PrintChannel& channel);

/// "MM-DD-YYYY".
std::string DateText(const ClockReading& clock);
/// "HH:MM:SS", the seconds rounded from the hundredths; the hours are not wrapped.
std::string TimeText(const ClockReading& clock);
/// Seconds since midnight, in single precision, as the run's start and end are taken.
float SecondsSinceMidnight(const ClockReading& clock);

}  // namespace tolv
