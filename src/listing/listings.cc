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
  for (const Line& line : held_)
    for (auto& listing : listings_) line(*listing);
  held_.clear();
}

}  // namespace tolv
