#include "listing/utf8_conversion.h"

namespace tolv {

void Utf8Conversion::Convert(std::string_view piece, std::string& out) {
  if (piece.empty()) return;
  if (heldCr_) {
    heldCr_ = false;
    if (piece.front() != '\n') out += '\r';
  }
  while (!piece.empty()) {
    const std::size_t cr = piece.find('\r');
    if (cr == std::string_view::npos) {
      codePage_.AppendUtf8(piece, out);
      return;
    }
    codePage_.AppendUtf8(piece.substr(0, cr), out);
    if (cr + 1 == piece.size()) {
      heldCr_ = true;
      return;
    }
    // A CR followed by LF is dropped, and the LF is written with the text after it.
    if (piece[cr + 1] != '\n') out += '\r';
    piece.remove_prefix(cr + 1);
  }
}

void Utf8Conversion::Finish(std::string& out) {
  if (heldCr_) out += '\r';
  heldCr_ = false;
}

}  // namespace tolv
