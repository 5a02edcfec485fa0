// Tables of byte strings in slots 1 to Count(), as the file-area passes sort and
// search them.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "areas/QUICKSTR/sort_range.h"
#include "areas/SEARCH/search_sorted.h"

namespace tolv {

class NameTable {
 public:
  NameTable() : slots_(1) {}

  std::size_t Count() const { return slots_.size() - 1; }
  /// Stores the name in the next slot: the first name goes to slot 1.
  void Add(std::string name) { slots_.push_back(std::move(name)); }
  void Clear() { slots_.resize(1); }

  /// Slots 1 to Count() into ascending byte order.
  void Sort() { SortRange(slots_, 1, Count()); }
  /// A slot whose name equals the key, by binary search of the sorted table; 0 when
  /// none does.
  std::size_t Find(std::string_view key) const { return SearchSorted(slots_, Count(), key); }

  std::string& operator[](std::size_t slot) { return slots_[slot]; }
  const std::string& operator[](std::size_t slot) const { return slots_[slot]; }

  /// All slots, slot 0 included.
  std::vector<std::string>& slots() { return slots_; }
  const std::vector<std::string>& slots() const { return slots_; }

 private:
  std::vector<std::string> slots_;  // slot 0 is never used
};

}  // namespace tolv
