/*
 * Sends the area index and the lines kept back to each open listing. A held line is a record of
 * its call, with its texts in one shared string and a block's macro values in a separate list;
 * Release replays the records in order and then empties all three stores.
 */
#include "listing/listings.h"

namespace tolv {

void Listings::AreaIndex(const Settings& settings) {
  for (int number = 1; number <= settings.areaCount(); ++number)
    for (auto& listing : listings_)
      listing->IndexLine(number, settings.areas[static_cast<std::size_t>(number - 1)].description);
  for (auto& listing : listings_) listing->IndexEnd();
}

void Listings::Release() {
  holding_ = false;
  std::size_t block = 0;
  // heldValues_ has an entry for block lines only, so its index advances on those alone.
  for (const HeldLine& line : held_)
    Send(line, line.kind == HeldLine::Kind::kBlock ? &heldValues_[block++] : nullptr);
  Discard();
}

void Listings::Send(const HeldLine& line, const MacroValues* values) {
  // The texts are cut out by their lengths: with text at 100 and lengths 8, 20 and 8, they start
  // at 100, 108 and 128. Texts a line lacks have length 0 and come out empty.
  const std::string_view texts(heldText_);
  const std::string_view first = texts.substr(line.text, line.lengths[0]);
  const std::string_view second = texts.substr(line.text + line.lengths[0], line.lengths[1]);
  const std::string_view third =
      texts.substr(line.text + line.lengths[0] + line.lengths[1], line.lengths[2]);
  for (auto& listing : listings_) {
    switch (line.kind) {
      case HeldLine::Kind::kBlock:
        listing->Block(line.blockKind, *line.block, *values);
        break;
      case HeldLine::Kind::kAreaStart:
        listing->AreaStart(line.number, *line.area);
        break;
      case HeldLine::Kind::kAreaEnd:
        listing->AreaEnd();
        break;
      case HeldLine::Kind::kEntry:
        listing->Entry(first, second, FoundFile{third, line.status});
        break;
      case HeldLine::Kind::kMissing:
        listing->Missing(first, second);
        break;
      case HeldLine::Kind::kText:
        listing->Text(first);
        break;
    }
  }
}

}  // namespace tolv
