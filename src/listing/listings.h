// The open listings of the run. Every line goes to each of them, in the order they
// were opened: the plain listing before the ANSI one.
#pragma once

#include <array>
#include <cstdint>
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
    Discard();
    holding_ = false;
  }

  /// From here on the lines are kept back instead of sent: an area that may have to
  /// be processed anew (another program changed its FILES.BBS) lists nothing twice.
  /// Release sends what was kept, in order; Discard forgets it. The memory kept is one
  /// area's lines: what each line holds, its texts in one block.
  void Hold() { holding_ = true; }
  void Release();
  void Discard() {
    held_.clear();
    heldText_.clear();
    heldValues_.clear();
  }

  void Block(BlockKind kind, const TemplateBlock& block, const MacroValues& values) {
    if (holding_) {
      heldValues_.push_back(values);
      return Keep(HeldLine{.kind = HeldLine::Kind::kBlock, .blockKind = kind, .block = &block});
    }
    for (auto& listing : listings_) listing->Block(kind, block, values);
  }
  /// The area index: one line per area, then the line that ends it.
  void AreaIndex(const Settings& settings);
  void AreaStart(int number, const Area& area) {
    if (holding_)
      return Keep(HeldLine{.kind = HeldLine::Kind::kAreaStart, .number = number, .area = &area});
    for (auto& listing : listings_) listing->AreaStart(number, area);
  }
  void AreaEnd() {
    if (holding_) return Keep(HeldLine{.kind = HeldLine::Kind::kAreaEnd});
    for (auto& listing : listings_) listing->AreaEnd();
  }
  void Entry(std::string_view name, std::string_view description, const FoundFile& file) {
    if (holding_)
      return KeepTexts(HeldLine{.kind = HeldLine::Kind::kEntry, .status = file.status}, name,
                       description, file.realName);
    for (auto& listing : listings_) listing->Entry(name, description, file);
  }
  void Missing(std::string_view name, std::string_view description) {
    if (holding_) return KeepTexts(HeldLine{.kind = HeldLine::Kind::kMissing}, name, description);
    for (auto& listing : listings_) listing->Missing(name, description);
  }
  void Text(std::string_view record) {
    if (holding_) return KeepTexts(HeldLine{.kind = HeldLine::Kind::kText}, record);
    for (auto& listing : listings_) listing->Text(record);
  }
  void Closing() {
    for (auto& listing : listings_) listing->Closing();
  }

 private:
  // A line kept back, as the call that made it; its texts stand one after the other in
  // heldText_ from `text` on.
  struct HeldLine {
    enum class Kind : std::uint8_t { kBlock, kAreaStart, kAreaEnd, kEntry, kMissing, kText };
    Kind kind;
    BlockKind blockKind = BlockKind::kHeader;
    int number = 0;
    const TemplateBlock* block = nullptr;
    const Area* area = nullptr;
    FileStatus status{};
    std::size_t text = 0;
    std::array<std::uint32_t, 3> lengths{};
  };
  void Keep(const HeldLine& line) { held_.push_back(line); }
  template <typename... Texts>
  void KeepTexts(HeldLine line, const Texts&... texts) {
    line.text = heldText_.size();
    std::size_t next = 0;
    ((line.lengths[next++] = static_cast<std::uint32_t>(texts.size()), heldText_.append(texts)),
     ...);
    held_.push_back(line);
  }
  void Send(const HeldLine& line, const MacroValues* values);

  std::vector<std::unique_ptr<Listing>> listings_;
  bool holding_ = false;
  std::vector<HeldLine> held_;
  std::string heldText_;
  std::vector<MacroValues> heldValues_;  // of the blocks, in order
};

}  // namespace tolv
