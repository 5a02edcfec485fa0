/*
 * Passes on to the held listing only the entries dated at or after the limit, and puts off opening
 * an area until the first such entry arrives. AreaStart parks the area, Block adds its DIRHEADER
 * to it, Entry releases both and counts the file, and AreaEnd closes the area only if it was
 * released.
 */
#include "listing/new_files_filter.h"

namespace tolv {

MacroValues NewFilesFilter::Counted(MacroValues values) const {
  values.totals = totals_;
  return values;
}

void NewFilesFilter::Block(BlockKind kind, const TemplateBlock& block, const MacroValues& values) {
  switch (kind) {
    case BlockKind::kHeader:
    case BlockKind::kFooter:
      listing_->Block(kind, block, Counted(values));
      return;
    case BlockKind::kDirHeader:
      if (held_) {
        // Only the address is kept, so the block must stay alive until the area's first new entry.
        held_->dirHeader = &block;
        held_->values = values;
      }
      return;
    case BlockKind::kDirFooter:
      if (areaListed_) listing_->Block(kind, block, Counted(values));
      return;
  }
}

void NewFilesFilter::AreaStart(int number, const Area& area) {
  held_ = HeldArea{number, &area, nullptr, {}};
  areaListed_ = false;
}

void NewFilesFilter::AreaEnd() {
  if (areaListed_) {
    listing_->AreaEnd();
    totals_.AddAreaToRun();
  }
  held_.reset();
  areaListed_ = false;
}

void NewFilesFilter::Entry(std::string_view name, std::string_view description,
                           const FoundFile& file) {
  if (file.status.modified < since_) return;
  if (!areaListed_) {
    if (held_) {
      listing_->AreaStart(held_->number, *held_->area);
      // Written with the counts of the area listed before, as the full listing does.
      if (held_->dirHeader != nullptr)
        listing_->Block(BlockKind::kDirHeader, *held_->dirHeader, Counted(held_->values));
    }
    // Zeroed after the DIRHEADER is out, since that still shows the old counts; an area left out
    // never gets here and so leaves them alone.
    totals_.areaFiles = 0;
    totals_.areaBytes = 0;
    areaListed_ = true;
  }
  totals_.CountFile(file.status.size);
  listing_->Entry(name, description, file);
}

}  // namespace tolv
