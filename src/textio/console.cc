/*
 * Counts the columns used on the current row in column_ and breaks a row as it fills. Text goes
 * through Write to Emit, which picks the stream or the held log. WriteUnformatted bypasses that
 * choice and the count.
 */
#include "textio/console.h"

namespace tolv {

Console::Console(bool terminal, std::FILE* out) : terminal_(terminal), out_(out) {}

Console::~Console() { Flush(); }

void Console::Emit(std::string_view bytes) {
  if (holding_)
    held_.append(bytes);
  else
    std::fwrite(bytes.data(), 1, bytes.size(), out_);
}

void Console::Write(std::string_view bytes) {
  std::size_t start = 0;
  // With 81 letters from column 0, the 80th sends bytes 0 to 79 and a line end; start becomes 80,
  // and the last letter goes out after the loop.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == '\r' || byte == '\n') {
      column_ = 0;
    } else if (byte >= 32 && ++column_ == width()) {
      Emit(bytes.substr(start, i + 1 - start));
      Emit(LineEnd());
      column_ = 0;
      start = i + 1;
    }
  }
  Emit(bytes.substr(start));
}

void Console::BeforeFreeItem(std::size_t length) {
  if (column_ > 0 && length > static_cast<std::size_t>(width() - column_)) EndLine();
}

void Console::ClearScreen() {
  if (!terminal_) return;
  Emit("\x1b[H\x1b[2J");
  column_ = 0;
}

void Console::Bell() { Emit("\a"); }

void Console::MoveToColumn(int column) {
  if (!terminal_) return;
  if (column < 1) column = 1;
  Emit("\r");
  // Skipped for column 1, because terminals take a count of 0 as 1.
  if (column > 1) Emit("\x1b[" + std::to_string(column - 1) + "C");
  column_ = column - 1;
}

void Console::Flush() { std::fflush(out_); }

void Console::Hold() {
  terminal_ = false;
  holding_ = true;
}

void Console::Release() {
  // Cleared first, or Emit would append the log to itself instead of writing it. terminal_ stays
  // false, so progress texts stay off.
  holding_ = false;
  Emit(held_);
  held_.clear();
  held_.shrink_to_fit();
}

void Console::WriteUnformatted(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), out_);
}

void ShowProgress(Console& console, int column, std::string_view text) {
  if (!console.terminal()) return;
  console.MoveToColumn(column);
  PrintText(console, text);
  console.Flush();
}

}  // namespace tolv
