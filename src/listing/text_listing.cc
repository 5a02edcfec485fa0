#include "listing/text_listing.h"

#include "base/version.h"

namespace tolv {
namespace {

const FormatTemplate kNameField("\\          \\ ");
const FormatTemplate kSizeField("######## ");
const FormatTemplate kDateField("##_-\\ \\_-## ");

// The plain listing has colours of its own too: none.
const ColorSet kNoColors;

}  // namespace

std::string_view MonthText(int month) {
  constexpr std::string_view kMonths = "???JanFebMarAprMayJunJulAugSepOctNovDec";
  if (month < 0 || month > 12) return {};
  return kMonths.substr(static_cast<std::size_t>(month) * 3, 3);
}

TextListing::TextListing(PrintChannel& out, const Settings& settings, const ColorSet* colors)
    : out_(out),
      settings_(settings),
      colors_(colors != nullptr ? *colors : kNoColors),
      colored_(colors != nullptr) {}

void TextListing::Color(std::string_view sequence) {
  if (colored_) out_.Write(sequence);
}

void TextListing::Opening() {
  Color(colors_.text);
  out_.EndLine();
  PrintText(out_, kBannerLine, Ending::kEndLine);
  out_.EndLine();
}

void TextListing::Block(BlockKind, const TemplateBlock& block, const MacroValues& values) {
  for (const TemplateLine& line : block.lines) {
    Color(line.color);
    WriteTemplateLine(out_, line.text, values);
  }
}

void TextListing::IndexLine(int number, std::string_view description) {
  PrintText(out_, "Area");
  PrintInteger(out_, number);
  TabTo(out_, 10);
  PrintText(out_, description, Ending::kEndLine);
}

void TextListing::IndexEnd() { out_.EndLine(); }

void TextListing::Entry(std::string_view name, std::string_view description,
                        const FoundFile& file) {
  Color(colors_.name);
  TemplatePrint(out_, kNameField).Text(name);
  if (!settings_.noSize) {
    Color(colors_.size);
    TemplatePrint(out_, kSizeField).Integer(file.status.size);
  }
  if (!settings_.noDate) {
    Color(colors_.date);
    TemplatePrint(out_, kDateField)
        .Integer(file.status.day)
        .Text(MonthText(file.status.month))
        .Integer(file.status.year % 100);
  }
  Color(colors_.description);
  PrintText(out_, description, Ending::kEndLine);
}

void TextListing::Missing(std::string_view name, std::string_view description) {
  Color(colors_.missing);
  TemplatePrint(out_, kNameField).Text(name);
  Color(colors_.missing);
  PrintText(out_, settings_.missingText);
  Color(colors_.description);
  PrintText(out_, description, Ending::kEndLine);
}

void TextListing::Text(std::string_view record) {
  Color(colors_.text);
  PrintText(out_, record, Ending::kEndLine);
}

void TextListing::Closing() {
  if (colored_) PrintText(out_, "\x1b[0m", Ending::kEndLine);
}

}  // namespace tolv
