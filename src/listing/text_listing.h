// The plain and the ANSI listing: the same lines, the ANSI one with a colour sequence
// before each part of a line. One renderer serves both; the plain listing is the one
// without colours.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "listing/date_column.h"
#include "listing/listing.h"
#include "state/settings.h"
#include "textio/print.h"

namespace tolv {

class TextListing : public Listing {
 public:
  /// `colors` is null for the plain listing. The settings and colours must outlive
  /// the listing.
  TextListing(PrintChannel& out, const Settings& settings, const ColorSet* colors);

  /// Empty (the ANSI listing: its text colour alone), the banner, empty.
  void Opening() override;
  /// Each line of the block with its macros expanded; in the ANSI listing after the
  /// line's own colour.
  void Block(BlockKind kind, const TemplateBlock& block, const MacroValues& values) override;
  /// "Area", the number in free form, the description from column 10.
  void IndexLine(int number, std::string_view description) override;
  /// An empty line.
  void IndexEnd() override;
  /// Name in 12 columns and a blank, size in 8 and a blank, date as day-month-year and
  /// a blank, then the description; size and date left out under NOSIZE / NODATE.
  /// SIZEUNITS gives a size too large for its 8 columns a unit; DATEFORMAT writes the
  /// date in its format, in a column as wide as its widest date. Under LONGNAMES a name
  /// longer than 12 is written whole on a line of its own, and the rest of the entry
  /// follows on the next line at its usual columns.
  void Entry(std::string_view name, std::string_view description, const FoundFile& file) override;
  /// Name in 12 columns and a blank (or, as for an entry, on a line of its own), the
  /// MISSING text, the description. Under DATEFORMAT the MISSING text is aligned to the
  /// width of the date column (AlignedMissingText).
  void Missing(std::string_view name, std::string_view description) override;
  /// The record as it was read.
  void Text(std::string_view record) override;
  // The lines of Entry and Missing are made whole before they are written: their
  // description is no free item a console would break (a listing is no console).
  /// The ANSI listing's last line, ESC "[0m"; nothing in the plain one.
  void Closing() override;

 protected:
  /// Writes a colour sequence before the part of a line it colours; nothing in the
  /// plain listing. In an entry line, into the line being made.
  virtual void Color(std::string_view sequence);
  /// An entry line is made whole and written in one piece: what is made of it so far
  /// is written out, for a listing whose colours are no bytes of the line.
  void WriteLineSoFar();

  /// The name field of an entry or a missing entry, into the line being made.
  void NameField(std::string_view name);

  PrintChannel& out() { return out_; }
  const Settings& settings() const { return settings_; }
  bool colored() const { return colored_; }

 private:
  PrintChannel& out_;
  const Settings& settings_;
  const ColorSet& colors_;
  bool colored_;
  void EndLineMade();

  std::optional<DateColumn> dateColumn_;  // under DATEFORMAT
  std::string missingText_;
  bool makingLine_ = false;
  std::string line_;  // the entry line being made
};

/// "???", "Jan" to "Dec" for months 0 to 12, and an empty text beyond.
std::string_view MonthText(int month);

}  // namespace tolv
