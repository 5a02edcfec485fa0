// The HTML listing: one self-contained page that shows the ANSI listing as a caller's
// terminal shows it, for the board's web pages.
#pragma once

#include <string>
#include <string_view>

#include "listing/ansi_attributes.h"
#include "listing/code_pages.h"
#include "listing/text_listing.h"
#include "listing/utf8_conversion.h"
#include "listing/utf8_listing.h"
#include "textio/print.h"

namespace tolv {

/// A print channel that writes the listing's text into the page: converted to UTF-8
/// with LF line ends as in the UTF-8 listing, escaped, and inside a span whose classes
/// show the attributes of the moment. Markup goes between the spans. It counts columns
/// as the plain listing's file does.
class HtmlChannel final : public PrintChannel {
 public:
  HtmlChannel(PrintChannel& file, CodePage codePage) : file_(file), conversion_(codePage) {}

  int width() const override { return file_.width(); }
  /// The CSS classes of the text written from now on.
  void SetClasses(std::string classes) { classes_ = std::move(classes); }
  /// Writes markup as it is, after closing the span of the text before it.
  void Markup(std::string_view markup);
  /// Opens a link to the target that the end of the current line closes.
  void LinkToLineEnd(std::string_view target);
  void EndLine() override;
  /// Writes the CR held back at the end of the last piece, if any, and closes the span.
  void Finish();

 private:
  void Emit(std::string_view bytes) override;
  void WriteConverted();
  void CloseSpan();

  PrintChannel& file_;
  Utf8Conversion conversion_;
  std::string classes_ = AttributeClasses(TextAttributes{});
  std::string openClasses_;  // of the span open in the page
  bool spanOpen_ = false;
  bool linkOpen_ = false;
  std::string converted_;
  std::string page_;
};

/// The ANSI listing's lines through an HtmlChannel: each colour sequence sets the
/// attributes of the text after it, and nothing of FILES.BBS or of the configuration
/// texts is ever read as a sequence or as markup.
class HtmlListing final : private ChannelOfListing<HtmlChannel>, public TextListing {
 public:
  /// The settings' colours are those of the ANSI listing.
  HtmlListing(PrintChannel& file, const Settings& settings, CodePage codePage);

  /// The page's head and the start of its <pre>, then the listing's opening lines.
  void Opening() override;
  /// The index line as a link to its area.
  void IndexLine(int number, std::string_view description) override;
  /// The area's lines are held in an element whose id is "area-<number>".
  void AreaStart(int number, const Area& area) override;
  void AreaEnd() override;
  /// The end of the page; the ANSI listing's reset line shows nothing, and is left out.
  void Closing() override;

 protected:
  void Color(std::string_view sequence) override;

 private:
  /// The page's title: the first HEADER line that holds more than blanks and frames,
  /// its macros expanded and the blanks and frames at its ends dropped; the banner
  /// when there is none.
  std::string Title() const;

  CodePage codePage_;
  TextAttributes attributes_;
};

}  // namespace tolv
