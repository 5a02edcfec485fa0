// The open listings of the run. Every line goes to each of them, in the order they
// were opened: the plain listing before the ANSI one.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "listing/listing.h"

namespace tolv {

class Listings {
 public:
  void Add(std::unique_ptr<Listing> listing) { listings_.push_back(std::move(listing)); }
  bool empty() const { return listings_.empty(); }
  /// Forgets every listing; their files are the run's to close.
  void Clear() {
    listings_.clear();
    held_.clear();
    holding_ = false;
  }

  /// From here on the lines are kept back instead of sent: an area that may have to
  /// be processed anew (another program changed its FILES.BBS) lists nothing twice.
  /// Release sends what was kept, in order; Discard forgets it. The memory kept is one
  /// area's lines.
  void Hold() { holding_ = true; }
  void Release();
  void Discard() { held_.clear(); }

  void Block(BlockKind kind, const TemplateBlock& block, const MacroValues& values) {
    if (holding_) return Keep([=, &block](Listing& l) { l.Block(kind, block, values); });
    for (auto& listing : listings_) listing->Block(kind, block, values);
  }
  /// The area index: one line per area, then the line that ends it.
  void AreaIndex(const Settings& settings);
  void AreaStart(int number, const Area& area) {
    if (holding_) return Keep([=, &area](Listing& l) { l.AreaStart(number, area); });
    for (auto& listing : listings_) listing->AreaStart(number, area);
  }
  void AreaEnd() {
    if (holding_) return Keep([](Listing& l) { l.AreaEnd(); });
    for (auto& listing : listings_) listing->AreaEnd();
  }
  void Entry(std::string_view name, std::string_view description, const FoundFile& file) {
    if (holding_)
      return Keep([name = std::string(name), description = std::string(description),
                   realName = std::string(file.realName), status = file.status](Listing& l) {
        l.Entry(name, description, FoundFile{realName, status});
      });
    for (auto& listing : listings_) listing->Entry(name, description, file);
  }
  void Missing(std::string_view name, std::string_view description) {
    if (holding_)
      return Keep([name = std::string(name), description = std::string(description)](Listing& l) {
        l.Missing(name, description);
      });
    for (auto& listing : listings_) listing->Missing(name, description);
  }
  void Text(std::string_view record) {
    if (holding_) return Keep([record = std::string(record)](Listing& l) { l.Text(record); });
    for (auto& listing : listings_) listing->Text(record);
  }
  void Closing() {
    for (auto& listing : listings_) listing->Closing();
  }

 private:
  using Line = std::function<void(Listing&)>;
  void Keep(Line line) { held_.push_back(std::move(line)); }

  std::vector<std::unique_ptr<Listing>> listings_;
  bool holding_ = false;
  std::vector<Line> held_;
};

}  // namespace tolv
