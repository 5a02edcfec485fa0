/*
 * Converts each piece in a reused buffer and writes on only what came out, since a lone CR held
 * back yields nothing yet.
 */
#include "listing/utf8_listing.h"

namespace tolv {

void Utf8Channel::Emit(std::string_view bytes) {
  converted_.clear();
  conversion_.Convert(bytes, converted_);
  if (!converted_.empty()) file_.Write(converted_);
}

void Utf8Channel::Finish() {
  converted_.clear();
  conversion_.Finish(converted_);
  if (!converted_.empty()) file_.Write(converted_);
}

}  // namespace tolv
