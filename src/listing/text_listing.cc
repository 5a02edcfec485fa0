#include "listing/text_listing.h"

#include "base/version.h"
#include "listing/date_column.h"
#include "listing/size_units.h"

namespace tolv {
namespace {

const FormatTemplate kNameField("\\          \\ ");
const FormatTemplate kSizeField("######## ");
const FormatTemplate kDateField("##_-\\ \\_-## ");
constexpr std::size_t kNameWidth = 12;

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
      colored_(colors != nullptr),
      missingText_(settings.missingText) {
  if (!settings.dateFormat.empty()) {
    dateColumn_.emplace(settings.dateFormat);
    // The missing entries' descriptions move with the found ones.
    if (!settings.noDate) missingText_ = AlignedMissingText(missingText_, dateColumn_->width());
  }
}

void TextListing::NameField(std::string_view name) {
  if (settings_.longNames && name.size() > kNameWidth) {
    // The rest of the entry follows on the next line, at its usual columns.
    PrintText(out_, name, Ending::kEndLine);
    TabTo(out_, static_cast<int>(kNameWidth) + 2);
    return;
  }
  TemplatePrint(out_, kNameField).Text(name);
}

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
  NameField(name);
  if (!settings_.noSize) {
    Color(colors_.size);
    if (settings_.sizeUnits)
      PrintText(out_, SizeColumnText(file.status.size));
    else
      TemplatePrint(out_, kSizeField).Integer(file.status.size);
  }
  if (!settings_.noDate) {
    Color(colors_.date);
    if (dateColumn_)
      PrintText(out_, dateColumn_->Text(file.status.modified));
    else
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
  NameField(name);
  Color(colors_.missing);
  PrintText(out_, missingText_);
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
