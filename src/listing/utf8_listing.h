// The UTF-8 listing: the plain listing's text in the board's code page made into UTF-8,
// with LF line ends, for callers on UTF-8 terminals.
#pragma once

#include <string>
#include <string_view>

#include "listing/code_pages.h"
#include "listing/text_listing.h"
#include "listing/utf8_conversion.h"
#include "textio/print.h"

namespace tolv {

/// A print channel that converts what it is given to UTF-8 with LF line ends and
/// writes the result into another channel. It counts columns as the plain listing's
/// file does, on the bytes before the conversion.
class Utf8Channel final : public PrintChannel {
 public:
  Utf8Channel(PrintChannel& file, CodePage codePage) : file_(file), conversion_(codePage) {}

  int width() const override { return file_.width(); }
  /// Writes the CR held back at the end of the last piece, if any.
  void Finish();

 private:
  void Emit(std::string_view bytes) override;

  PrintChannel& file_;
  Utf8Conversion conversion_;
  std::string converted_;
};

/// Holds a channel that a listing writes through: as a base class listed before the
/// listing, it is built before the listing and outlives it.
template <typename Channel>
struct ChannelOfListing {
  Channel channel;
};

/// The plain listing, through a Utf8Channel into the listing's file.
class Utf8Listing final : private ChannelOfListing<Utf8Channel>, public TextListing {
 public:
  Utf8Listing(PrintChannel& file, const Settings& settings, CodePage codePage)
      : ChannelOfListing<Utf8Channel>{Utf8Channel(file, codePage)},
        TextListing(channel, settings, nullptr) {}

  void Closing() override {
    TextListing::Closing();
    channel.Finish();
  }
};

}  // namespace tolv
