// The UTF-8 listing's text, made from the plain listing's bytes as they are written.
#pragma once

#include <string>
#include <string_view>

#include "listing/code_pages.h"

namespace tolv {

/// Converts the plain listing's bytes, fed in pieces, to UTF-8 with LF line ends:
/// each byte becomes the code page's character, each CR LF one LF. A CR not followed
/// by LF stays a CR (U+000D), and so does an LF alone. Nothing else is changed.
class Utf8Conversion {
 public:
  explicit Utf8Conversion(CodePage codePage) : codePage_(codePage) {}

  /// Appends the converted piece to out. A CR that ends the piece is held back until
  /// the next piece (or Finish) shows whether an LF follows it.
  void Convert(std::string_view piece, std::string& out);
  /// Appends the CR still held back, if any. Called once, after the last piece.
  void Finish(std::string& out);

 private:
  CodePage codePage_;
  bool heldCr_ = false;
};

}  // namespace tolv
