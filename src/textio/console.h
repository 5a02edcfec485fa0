// The console: an 80-column screen on a terminal, or a clean log when standard output
// is a file or a pipe.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "textio/print.h"

namespace tolv {

class Console final : public PrintChannel {
 public:
  /// `terminal` gives the full display: clear screen and progress texts. Otherwise
  /// the console writes a log without escape bytes and without progress texts.
  Console(bool terminal, std::FILE* out);
  ~Console() override;

  bool terminal() const { return terminal_; }
  int width() const override { return 80; }

  /// A row that fills its 80 columns continues on the next one; the console writes
  /// that row's line end itself, so a wider terminal and a log show the same rows.
  void Write(std::string_view bytes) override;
  void WriteLine(std::string_view bytes) override {
    Write(bytes);
    EndLine();
  }
  /// The row rule: a free item longer than the rest of the row starts a new row,
  /// unless the cursor stands at the start of one.
  void BeforeFreeItem(std::size_t length) override;

  void ClearScreen();
  void Bell();
  /// Terminal only: moves the cursor to the column (from 1) of the row it is on.
  void MoveToColumn(int column);
  void Flush() override;

  /// From here on the console is a log (no clear screen, no progress texts) kept in
  /// memory: nothing reaches the output unless Release() is called.
  void Hold();
  /// Writes what is held, then writes directly again; nothing to do when not held.
  void Release();
  /// Writes the bytes as they are, past the row rule, and never holds them: what a dry
  /// run shows after the log.
  void WriteUnformatted(std::string_view bytes);

 private:
  void Emit(std::string_view bytes) override;
  std::string_view LineEnd() const override { return "\n"; }

  bool terminal_;
  std::FILE* out_;
  bool holding_ = false;
  std::string held_;
};

/// Writes a progress text at the column (from 1) of the current row, on a terminal;
/// a log gets no progress texts at all.
void ShowProgress(Console& console, int column, std::string_view text);

}  // namespace tolv
