#include "listing/html_listing.h"

#include "base/version.h"
#include "listing/text_escapes.h"

namespace tolv {
namespace {

// The look of a DOS terminal: 80 columns (or as wide as the widest line) of a
// monospace font, light grey on black, on a black page. The font's own line height
// lets the frames of box-drawing characters join from line to line.
constexpr std::string_view kPageStyle =
    "html{background:#000000}\n"
    "body{margin:0;padding:16px}\n"
    "pre{margin:0 auto;width:max-content;min-width:80ch;padding:0;"
    "font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",Menlo,Consolas,monospace;"
    "font-size:16px;line-height:normal;font-variant-ligatures:none;tab-size:8;"
    "color:#AAAAAA;background:#000000}\n"
    "a{color:inherit;text-decoration:none}\n"
    "a:hover,a:focus{text-decoration:underline}\n";

// No script, no outside resource: the page forbids them itself, too.
constexpr std::string_view kPolicy =
    "<meta http-equiv=\"Content-Security-Policy\" "
    "content=\"default-src 'none'; style-src 'unsafe-inline'\">\n";

// A print channel that keeps what is written: the title's line with its macros.
class TextOfLine final : public PrintChannel {
 public:
  std::string text;
  int width() const override { return 255; }

 private:
  void Emit(std::string_view bytes) override { text.append(bytes); }
  std::string_view LineEnd() const override { return {}; }
};

// Blanks, the box-drawing characters, blocks and shades: what frames a title.
bool IsFrame(char32_t scalar) {
  return scalar <= 0x20 || scalar == 0xA0 || (scalar >= 0x2500 && scalar <= 0x259F) ||
         scalar == 0x25A0;
}

// The parameters of a colour sequence: what stands between ESC "[" and the final "m".
std::string_view SgrParameters(std::string_view sequence) {
  const std::size_t open = sequence.find('[');
  if (open == std::string_view::npos) return {};
  sequence.remove_prefix(open + 1);
  if (!sequence.empty() && sequence.back() == 'm') sequence.remove_suffix(1);
  return sequence;
}

}  // namespace

void HtmlChannel::CloseSpan() {
  if (!spanOpen_) return;
  file_.Write("</span>");
  spanOpen_ = false;
}

void HtmlChannel::Emit(std::string_view bytes) {
  converted_.clear();
  conversion_.Convert(bytes, converted_);
  WriteConverted();
}

void HtmlChannel::WriteConverted() {
  if (converted_.empty()) return;
  page_.clear();
  if (spanOpen_ && openClasses_ != classes_) CloseSpan();
  if (!spanOpen_) {
    page_ += "<span class=\"";
    page_ += classes_;
    page_ += "\">";
    openClasses_ = classes_;
    spanOpen_ = true;
  }
  AppendHtmlText(converted_, page_);
  file_.Write(page_);
}

void HtmlChannel::Markup(std::string_view markup) {
  CloseSpan();
  file_.Write(markup);
}

void HtmlChannel::LinkToLineEnd(std::string_view target) {
  page_ = "<a href=\"";
  AppendHtmlText(target, page_);
  page_ += "\">";
  Markup(page_);
  linkOpen_ = true;
}

void HtmlChannel::EndLine() {
  if (linkOpen_) {
    Markup("</a>");
    linkOpen_ = false;
  }
  PrintChannel::EndLine();
}

void HtmlChannel::Finish() {
  converted_.clear();
  conversion_.Finish(converted_);
  WriteConverted();
  CloseSpan();
}

HtmlListing::HtmlListing(PrintChannel& file, const Settings& settings, CodePage codePage)
    : ChannelOfListing<HtmlChannel>{HtmlChannel(file, codePage)},
      TextListing(channel, settings, &settings.colors),
      codePage_(codePage) {}

std::string HtmlListing::Title() const {
  MacroValues values;
  values.areaCount = settings().areaCount();
  for (const TemplateLine& line : settings().header.lines) {
    TextOfLine expanded;
    WriteTemplateLine(expanded, line.text, values);
    std::string_view text = expanded.text;
    while (!text.empty() && IsFrame(codePage_.ScalarOf(static_cast<unsigned char>(text.front()))))
      text.remove_prefix(1);
    while (!text.empty() && IsFrame(codePage_.ScalarOf(static_cast<unsigned char>(text.back()))))
      text.remove_suffix(1);
    if (!text.empty()) return codePage_.ToUtf8(text);
  }
  return std::string(kBannerLine);
}

void HtmlListing::Opening() {
  std::string head =
      "<!DOCTYPE html>\n"
      "<html>\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n";
  head += kPolicy;
  head += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  head += "<meta name=\"generator\" content=\"";
  AppendHtmlText(kBannerLine, head);
  head += "\">\n<title>";
  AppendHtmlText(Title(), head);
  head += "</title>\n<style>\n";
  head += kPageStyle;
  head += AttributeStyleSheet();
  // The line end right after <pre> is dropped by every HTML reader: the listing's own
  // first line end comes after it.
  head += "</style>\n</head>\n<body>\n<pre>\n";
  channel.Markup(head);
  TextListing::Opening();
}

void HtmlListing::Color(std::string_view sequence) {
  // The text before the colour is written under the attributes it had.
  WriteLineSoFar();
  ApplySgr(SgrParameters(sequence), attributes_);
  channel.SetClasses(AttributeClasses(attributes_));
}

void HtmlListing::IndexLine(int number, std::string_view description) {
  channel.LinkToLineEnd("#area-" + std::to_string(number));
  TextListing::IndexLine(number, description);
}

void HtmlListing::AreaStart(int number, const Area& area) {
  TextListing::AreaStart(number, area);
  channel.Markup("<span id=\"area-" + std::to_string(number) + "\">");
}

void HtmlListing::AreaEnd() {
  channel.Markup("</span>");
  TextListing::AreaEnd();
}

void HtmlListing::Closing() {
  channel.Finish();
  channel.Markup("</pre>\n</body>\n</html>\n");
}

}  // namespace tolv
