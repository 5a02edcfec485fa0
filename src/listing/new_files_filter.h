// The new-files listings: the lines of the files dated within the last days of the
// run, handed on to a plain or ANSI listing, with counts of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "listing/listing.h"
#include "state/run_state.h"

namespace tolv {

/// Hands on to the listing it holds: the opening and closing lines, HEADER and FOOTER,
/// and the entries whose file was last written at `since` or later (seconds since
/// 1970), each with its continuation lines. An area's DIRHEADER and DIRFOOTER go with
/// its first new entry and after its last: an area without one is left out whole.
/// Text lines, missing entries and the area index are left out.
///
/// The macros !H !I !J !K of the blocks handed on count the new files, as those of the
/// full listing count every file: !H and !I the files and bytes of the area listed
/// last (so a DIRHEADER shows those of the area listed before it), !J and !K those of
/// the areas listed before the current one.
class NewFilesFilter final : public Listing {
 public:
  NewFilesFilter(std::unique_ptr<Listing> listing, std::int64_t since)
      : listing_(std::move(listing)), since_(since) {}

  void Opening() override { listing_->Opening(); }
  void Block(BlockKind kind, const TemplateBlock& block, const MacroValues& values) override;
  void IndexLine(int, std::string_view) override {}
  void IndexEnd() override {}
  void AreaStart(int number, const Area& area) override;
  void AreaEnd() override;
  void Entry(std::string_view name, std::string_view description, const FoundFile& file) override;
  void Missing(std::string_view, std::string_view) override {}
  void Text(std::string_view) override {}
  void Closing() override { listing_->Closing(); }

 private:
  MacroValues Counted(MacroValues values) const;

  struct HeldArea {
    int number;
    const Area* area;
    const TemplateBlock* dirHeader = nullptr;
    MacroValues values;
  };

  std::unique_ptr<Listing> listing_;
  std::int64_t since_;
  RunTotals totals_;
  std::optional<HeldArea> held_;  // an area begun, listed from its first new entry on
  bool areaListed_ = false;
};

}  // namespace tolv
