// The open listings of the run. Every line goes to each of them, in the order they
// were opened: the plain listing before the ANSI one.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "listing/listing.h"

namespace tolv {

class Listings {
 public:
  void Add(std::unique_ptr<Listing> listing) { listings_.push_back(std::move(listing)); }
  bool empty() const { return listings_.empty(); }
  /// Forgets every listing; their files are the run's to close.
  void Clear() { listings_.clear(); }

  void Block(BlockKind kind, const TemplateBlock& block, const MacroValues& values) {
    for (auto& listing : listings_) listing->Block(kind, block, values);
  }
  /// The area index: one line per area, then the line that ends it.
  void AreaIndex(const Settings& settings);
  void AreaStart(int number, const Area& area) {
    for (auto& listing : listings_) listing->AreaStart(number, area);
  }
  void AreaEnd() {
    for (auto& listing : listings_) listing->AreaEnd();
  }
  void Entry(std::string_view name, std::string_view description, const FoundFile& file) {
    for (auto& listing : listings_) listing->Entry(name, description, file);
  }
  void Missing(std::string_view name, std::string_view description) {
    for (auto& listing : listings_) listing->Missing(name, description);
  }
  void Text(std::string_view record) {
    for (auto& listing : listings_) listing->Text(record);
  }
  void Closing() {
    for (auto& listing : listings_) listing->Closing();
  }

 private:
  std::vector<std::unique_ptr<Listing>> listings_;
};

}  // namespace tolv
