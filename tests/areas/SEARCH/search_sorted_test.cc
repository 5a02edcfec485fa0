/*
 * Tests SearchSorted, which looks for a key among slots 1 to count of a table in ascending byte
 * order and returns its slot, or 0 when it is absent. Small literal tables fix the comparison
 * rules and the effect of the count. A table of about a thousand names is then shuffled, sorted
 * with SortRange and searched for every name and for keys in the gaps, so that last test depends
 * on SortRange too.
 */
#include "areas/SEARCH/search_sorted.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "areas/QUICKSTR/sort_range.h"
#include "areas/name_table.h"

namespace tolv {
namespace {

NameTable TableOf(const std::vector<std::string>& names) {
  NameTable table;
  for (const std::string& name : names) table.Add(name);
  return table;
}

// Each table must be listed in ascending unsigned byte order, as the search expects. Matches are
// exact in case and length: "FILES.BB" and "FILES.BBS " both miss "FILES.BBS". Of three equal
// names the middle one, slot 2, is expected, not the first.
TEST(SearchSorted, WorkedExamples) {
  const struct {
    std::vector<std::string> table;
    std::string key;
    std::size_t slot;
  } cases[] = {
      {{}, "", 0},
      {{}, "FILES.BBS", 0},
      {{"files.bbs"}, "FILES.BBS", 0},
      {{"FILES.BBS"}, "files.bbs", 0},
      {{"FILES.BBS"}, "FILES.BBS", 1},
      {{"FILES.BBS"}, "FILES.BB", 0},
      {{"FILES.BBS"}, "FILES.BBS ", 0},
      {{"FILES.BBS"}, "A", 0},
      {{"FILES.BBS"}, "Z", 0},
      {{"AB", "ABC", "ABCD"}, "ABC", 2},
      {{"AB", "ABC", "ABCD"}, "ABCA", 0},
      {{"AB", "ABC", "ABCD"}, "AB", 1},
      {{"AB", "ABC", "ABCD"}, "ABCD", 3},
      {{"AB", "ABC", "ABCD"}, "", 0},
      {{"AB", "ABC", "ABCD"}, "A", 0},
      {{"AB", "ABC", "ABCD"}, "ABD", 0},
      {{"AB", "ABC", "ABCD"}, "ABCDE", 0},
      {{"", "A"}, "", 1},
      {{"SAME", "SAME", "SAME"}, "SAME", 2},
      {{"A", "Z", "a", "z", "\x7F", "\x80", "\xE9", "\xFF"}, "\xE9", 7},
      {{"A", "Z", "a", "z", "\x7F", "\x80", "\xE9", "\xFF"}, "\x80", 6},
      {{"A", "Z", "a", "z", "\x7F", "\x80", "\xE9", "\xFF"}, "A", 1},
      {{"A", "Z", "a", "z", "\x7F", "\x80", "\xE9", "\xFF"}, "\xC9", 0},
      {{"A", std::string("A\0", 2), "A\x01"}, std::string("A\0", 2), 2},
      {{"A", std::string("A\0", 2), "A\x01"}, std::string("A\0\0", 3), 0},
  };
  for (const auto& c : cases) {
    NameTable table = TableOf(c.table);
    EXPECT_EQ(c.slot, SearchSorted(table.slots(), table.Count(), c.key))
        << '"' << c.key << "\" among " << c.table.size();
  }
}

TEST(SearchSorted, OnlySlotsUpToTheCount) {
  NameTable table = TableOf({"A", "B", "C", "D", "E"});
  // Slot 0 holds the key as well: a search that matched it would return 0 where 3 is expected.
  table[0] = "C";
  EXPECT_EQ(3u, SearchSorted(table.slots(), 3, "C"));
  EXPECT_EQ(0u, SearchSorted(table.slots(), 3, "D"));
  // "C" is in slot 3, past a count of 2, so it must not be found.
  EXPECT_EQ(0u, SearchSorted(table.slots(), 2, "C"));
  EXPECT_EQ(0u, SearchSorted(table.slots(), 0, "C"));
  EXPECT_EQ(1u, SearchSorted(table.slots(), 1, "A"));
}

TEST(SearchSorted, FindsEveryNameOfASortedTable) {
  // Names in sorted order with a gap between every two, of mixed lengths and bytes.
  std::vector<std::string> names;
  for (int i = 0; i < 1000; ++i) {
    char name[16];
    // Only odd numbers, N0001 to N1999, which leaves every even number free as an absent key.
    std::snprintf(name, sizeof name, "N%04d", 2 * i + 1);
    names.push_back(name);
  }
  // 'n' is above 'N', and the bytes E9 and FF are above both, so names stays sorted and names[slot
  // - 1] belongs in slot.
  names.push_back("n");
  names.push_back("\xE9t\xE9.TXT");
  names.push_back("\xFF\xFF");
  std::vector<std::string> shuffled = names;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(424));
  NameTable table = TableOf(shuffled);
  SortRange(table.slots(), 1, table.Count());
  ASSERT_EQ(names.size(), table.Count());

  for (std::size_t slot = 1; slot <= names.size(); ++slot)
    EXPECT_EQ(slot, SearchSorted(table.slots(), table.Count(), names[slot - 1])) << names[slot - 1];
  // The bound is inclusive: N0000 falls before the first name, N2000 after the last numbered one,
  // the rest between two neighbours.
  for (int i = 0; i <= 1000; ++i) {
    char absent[16];
    std::snprintf(absent, sizeof absent, "N%04d", 2 * i);
    EXPECT_EQ(0u, SearchSorted(table.slots(), table.Count(), absent)) << absent;
  }
  // Near misses: "N" and "\xFF" are prefixes of stored names, "N00010" and "N1999 " extend them,
  // and "" sorts before everything.
  for (const char* absent : {"", "A", "N", "N00010", "N1999 ", "m", "o", "\x80", "\xFF"})
    EXPECT_EQ(0u, SearchSorted(table.slots(), table.Count(), absent)) << absent;
}

}  // namespace
}  // namespace tolv
