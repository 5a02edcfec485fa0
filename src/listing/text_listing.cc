#include "listing/text_listing.h"

#include <algorithm>

#include "base/version.h"
#include "listing/date_column.h"
#include "listing/size_units.h"

namespace tolv {
namespace {

// The fields of an entry line are laid out as by the templates "\          \ "
// (the name), "######## " (the size) and "##_-\ \_-## " (the date), made directly.
constexpr std::size_t kNameWidth = 12;

// The plain listing has colours of its own too: none.
const ColorSet kNoColors;

void AppendDate(std::string& line, int day, std::string_view month, int year) {
  auto twoDigits = [](int value, char* at) {
    at[0] = value >= 10 ? static_cast<char>('0' + value / 10) : ' ';
    at[1] = static_cast<char>('0' + value % 10);
  };
  if (day < 1 || day > 99 || year < 1 || year > 99 || month.size() != 3) {
    AppendNumberField(line, day, 2, 0, false);
    line += '-';
    line.append(month);
    line.append(3 - month.size(), ' ');
    line += '-';
    AppendNumberField(line, year, 2, 0, false);
    line += ' ';
    return;
  }
  // The common case, with the field rules worked out: "dd-Mmm-yy ".
  char text[10];
  twoDigits(day, text);
  text[2] = '-';
  month.copy(text + 3, 3);
  text[6] = '-';
  twoDigits(year, text + 7);
  text[9] = ' ';
  line.append(text, sizeof text);
}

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
    line_.append(name);
    WriteLineSoFar();
    out_.EndLine();
    line_.append(kNameWidth + 1, ' ');
    return;
  }
  // The name cut or filled with blanks to 12, then a blank.
  line_.append(name.substr(0, kNameWidth));
  line_.append(kNameWidth + 1 - std::min(name.size(), kNameWidth), ' ');
}

void TextListing::Color(std::string_view sequence) {
  if (!colored_) return;
  if (makingLine_)
    line_.append(sequence);
  else
    out_.Write(sequence);
}

void TextListing::WriteLineSoFar() {
  if (!makingLine_ || line_.empty()) return;
  out_.Write(line_);
  line_.clear();
}

void TextListing::EndLineMade() {
  makingLine_ = false;
  if (line_.empty())
    out_.EndLine();
  else
    out_.WriteLine(line_);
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
  line_.clear();
  makingLine_ = true;
  Color(colors_.name);
  NameField(name);
  if (!settings_.noSize) {
    Color(colors_.size);
    if (settings_.sizeUnits) {
      line_.append(SizeColumnText(file.status.size));
    } else {
      // 8 positions and a blank.
      AppendNumberField(line_, file.status.size, 8, 0, false);
      line_ += ' ';
    }
  }
  if (!settings_.noDate) {
    Color(colors_.date);
    if (dateColumn_) {
      line_.append(dateColumn_->Text(file.status.modified));
    } else {
      // The day in 2 positions, "-", the month in 3, "-", the year in 2, a blank.
      AppendDate(line_, file.status.day, MonthText(file.status.month), file.status.year % 100);
    }
  }
  Color(colors_.description);
  line_.append(description);
  EndLineMade();
}

void TextListing::Missing(std::string_view name, std::string_view description) {
  line_.clear();
  makingLine_ = true;
  Color(colors_.missing);
  NameField(name);
  Color(colors_.missing);
  line_.append(missingText_);
  Color(colors_.description);
  line_.append(description);
  EndLineMade();
}

void TextListing::Text(std::string_view record) {
  Color(colors_.text);
  PrintText(out_, record, Ending::kEndLine);
}

void TextListing::Closing() {
  if (colored_) PrintText(out_, "\x1b[0m", Ending::kEndLine);
}

}  // namespace tolv
