/*
 * Prints the lines of both listings field by field. For a line with columns, a template is chosen
 * first, its values are then printed in the order of its fields, and the print is ended before the
 * next template is chosen. The plain and ANSI templates differ by a leading field that takes the
 * colour sequence, so both must be given their values in step with their layout. A listing that is
 * not open is a null pointer and is skipped.
 */
#include "listing/listing_lines.h"

#include "run/banner.h"
#include "textio/print.h"

namespace tolv {
namespace {

// The two backslashes and the ten blanks between them make the 12-column name field. The template
// is built on the first call and shared by later ones.
const FormatTemplate& NameField() {
  static const FormatTemplate layout("\\          \\ ");
  return layout;
}
// The "&" takes the colour sequence in a field of its own, so the sequence uses up none of the
// name's 12 columns.
const FormatTemplate& AnsiNameField() {
  static const FormatTemplate layout("&\\          \\ ");
  return layout;
}
const FormatTemplate& SizeField() {
  static const FormatTemplate layout("######## ");
  return layout;
}
const FormatTemplate& AnsiSizeField() {
  static const FormatTemplate layout("&######## ");
  return layout;
}
// Day, month and year fields, with "_" making the "-" after it a literal: 5 April 1990 comes out
// as " 5-Apr-90" and a blank.
const FormatTemplate& DateField() {
  static const FormatTemplate layout("##_-\\ \\_-## ");
  return layout;
}
const FormatTemplate& AnsiDateField() {
  static const FormatTemplate layout("&##_-\\ \\_-## ");
  return layout;
}
const FormatTemplate& MissingLine() {
  static const FormatTemplate layout("\\          \\ &&");
  return layout;
}
// Four fields: colour, name, then two of free length for the MISSING text and the description. The
// line's other two colours have no fields of their own.
const FormatTemplate& AnsiMissingLine() {
  static const FormatTemplate layout("&\\          \\ &&");
  return layout;
}

// Fills the three date fields and ends the print. The caller must have chosen a date template and,
// for the ANSI listing, already printed the colour; otherwise the values land in the wrong fields.
void WriteDate(PrintChannel& listing, const DosDate& date) {
  PrintInteger(listing, date.day);
  PrintText(listing, MonthText(date.month));
  PrintInteger(listing, date.year % 100);
  EndPrint(listing);
}

}  // namespace

std::string_view MonthText(int month) {
  constexpr std::string_view kMonths = "???JanFebMarAprMayJunJulAugSepOctNovDec";
  // Checked before the cast, because a negative month would become a huge offset and substr throws
  // past the end. Month 4 starts at 12, which is "Apr".
  if (month < 0 || month > 12) return {};
  return kMonths.substr(static_cast<std::size_t>(month) * 3, 3);
}

void WriteListingOpening(FileChannel& listing, bool ansi, const ColorSet& colors) {
  PrintText(listing, ansi ? colors.text : std::string(), Ending::kEndLine);
  PrintText(listing, kBannerLine, Ending::kEndLine);
  PrintText(listing, "", Ending::kEndLine);
}

void WriteAreaIndex(const Listings& listings, const Settings& settings) {
  // Areas are numbered from 1 but stored from 0. The index lines carry no colour sequences, so
  // both listings get the same text.
  for (int number = 1; number <= settings.areaCount(); ++number) {
    for (FileChannel* listing : {listings.plain, listings.ansi}) {
      if (listing == nullptr) continue;
      PrintText(*listing, "Area");
      PrintInteger(*listing, number);
      TabTo(*listing, 10);
      PrintText(*listing, settings.areas[static_cast<std::size_t>(number - 1)].description,
                Ending::kEndLine);
    }
  }
  for (FileChannel* listing : {listings.plain, listings.ansi})
    if (listing != nullptr) PrintText(*listing, "", Ending::kEndLine);
}

void WriteEntryLine(const Listings& listings, const Settings& settings, std::string_view name,
                    std::string_view description, std::int64_t size, const DosDate& date) {
  const ColorSet& colors = settings.colors;
  if (listings.plain != nullptr) {
    UseTemplate(*listings.plain, NameField());
    PrintText(*listings.plain, name);
    EndPrint(*listings.plain);
  }
  if (listings.ansi != nullptr) {
    UseTemplate(*listings.ansi, AnsiNameField());
    PrintText(*listings.ansi, colors.name);
    PrintText(*listings.ansi, name);
    EndPrint(*listings.ansi);
  }
  // Under NOSIZE the field goes together with its blank, so the description moves 9 columns to the
  // left. With both size and date shown, 13 + 9 + 10 columns come before it and it starts in
  // column 33.
  if (!settings.noSize) {
    if (listings.plain != nullptr) {
      UseTemplate(*listings.plain, SizeField());
      PrintInteger(*listings.plain, size);
      EndPrint(*listings.plain);
    }
    if (listings.ansi != nullptr) {
      UseTemplate(*listings.ansi, AnsiSizeField());
      PrintText(*listings.ansi, colors.size);
      PrintInteger(*listings.ansi, size);
      EndPrint(*listings.ansi);
    }
  }
  if (!settings.noDate) {
    if (listings.plain != nullptr) {
      UseTemplate(*listings.plain, DateField());
      WriteDate(*listings.plain, date);
    }
    if (listings.ansi != nullptr) {
      UseTemplate(*listings.ansi, AnsiDateField());
      PrintText(*listings.ansi, colors.date);
      WriteDate(*listings.ansi, date);
    }
  }
  if (listings.plain != nullptr) PrintText(*listings.plain, description, Ending::kEndLine);
  if (listings.ansi != nullptr) {
    PrintText(*listings.ansi, colors.description);
    PrintText(*listings.ansi, description, Ending::kEndLine);
  }
}

void WriteMissingLine(const Listings& listings, const Settings& settings, std::string_view name,
                      std::string_view description) {
  const ColorSet& colors = settings.colors;
  if (listings.plain != nullptr) {
    UseTemplate(*listings.plain, MissingLine());
    PrintText(*listings.plain, name);
    PrintText(*listings.plain, settings.missingText);
    PrintText(*listings.plain, description, Ending::kEndLine);
  }
  if (listings.ansi != nullptr) {
    UseTemplate(*listings.ansi, AnsiMissingLine());
    PrintText(*listings.ansi, colors.missing);
    PrintText(*listings.ansi, name);
    // The colour is joined to the text so that the two share one field; printed separately, it
    // would use up the field meant for the description.
    PrintText(*listings.ansi, colors.missing + settings.missingText);
    PrintText(*listings.ansi, colors.description + std::string(description), Ending::kEndLine);
  }
}

void WriteTextLine(const Listings& listings, const ColorSet& colors, std::string_view record) {
  if (listings.plain != nullptr) PrintText(*listings.plain, record, Ending::kEndLine);
  if (listings.ansi != nullptr) {
    PrintText(*listings.ansi, colors.text);
    PrintText(*listings.ansi, record, Ending::kEndLine);
  }
}

void WriteColorReset(const Listings& listings) {
  if (listings.ansi != nullptr) PrintText(*listings.ansi, "\x1b[0m", Ending::kEndLine);
}

}  // namespace tolv
