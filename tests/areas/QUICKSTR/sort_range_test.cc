/*
 * Tests SortRange, which sorts the slots from low to high, both included, by unsigned byte value.
 * Names go into a table from slot 1 on, the range is sorted, and the slots are read back for
 * comparison. Slot 0 lies outside the ranges sorted here, so several tests put a marker there and
 * check that it stays. The large cases also bound stack depth and time, using orders that are hard
 * on a quicksort.
 */
#include "areas/QUICKSTR/sort_range.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "areas/name_table.h"

namespace tolv {
namespace {

NameTable TableOf(const std::vector<std::string>& names) {
  NameTable table;
  for (const std::string& name : names) table.Add(name);
  return table;
}

// Slot 0 is skipped, so the result lines up with the list given to TableOf: element 0 is slot 1.
std::vector<std::string> Names(const NameTable& table) {
  return std::vector<std::string>(table.slots().begin() + 1, table.slots().end());
}

// Runs the work on a thread with a small stack, so that a sort which recurses once per
// slot dies here instead of passing on the test runner's large main stack.
void OnSmallStack(std::function<void()> work) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // 256 KiB shared among 100000 nested calls would leave under 3 bytes for each, so recursion once
  // per slot can't fit.
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_t thread;
  // A lambda without captures converts to the plain function pointer pthread_create takes; the
  // work itself travels through the argument.
  auto run = [](void* argument) -> void* {
    (*static_cast<std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(0, pthread_create(&thread, &attributes, run, &work));
  // The thread uses work by address, and work refers to the caller's locals, so it must end before
  // this function returns.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// Zero padding makes byte order equal numeric order up to 999999; without it "F10.ZIP" would sort
// before "F9.ZIP".
std::string Numbered(int value) {
  char name[16];
  std::snprintf(name, sizeof name, "F%06d.ZIP", value);
  return name;
}

// The order on which a middle-slot pivot is always the least string of its range: each
// partition then splits off one slot only, and the recursion goes as deep as the table
// is long.
std::vector<std::string> MiddlePivotKiller(int n) {
  // origin[slot] is the starting slot of the name that the simulated swaps have brought to slot;
  // value is indexed by starting slot.
  std::vector<int> origin(n + 1), value(n + 1);
  for (int slot = 1; slot <= n; ++slot) origin[slot] = slot;
  for (int low = 1; low < n; ++low) {
    int middle = (low + n) / 2;
    // The middle slot gets the least number still unused, then moves to the front as a partition
    // would move it. For n = 4 the middles are 2, 3 and 3, which gives the starting order 2, 0, 1,
    // 3.
    value[origin[middle]] = low - 1;
    std::swap(origin[low], origin[middle]);
  }
  value[origin[n]] = n - 1;
  std::vector<std::string> names;
  for (int slot = 1; slot <= n; ++slot) names.push_back(Numbered(value[slot]));
  return names;
}

TEST(SortRange, WorkedExample) {
  NameTable table = TableOf({"B", "", "a", "A", "AB", "B"});
  SortRange(table.slots(), 1, table.Count());
  EXPECT_EQ((std::vector<std::string>{"", "A", "AB", "B", "B", "a"}), Names(table));
}

// Signed chars would put "\x80" and above before "A". A proper prefix comes first, even when the
// next byte is NUL: "A", "A\0", "A\x01", "AB".
TEST(SortRange, UnsignedBytesAndProperPrefixes) {
  NameTable table = TableOf({"\xE9", "z", "\x80", "A", std::string("A\0", 2), "\xFF", "", "\x7F",
                             "\x01", "ABC", "ABCD", "AB", "A\x01", "\xC3\x84", "Z"});
  SortRange(table.slots(), 1, table.Count());
  EXPECT_EQ(
      (std::vector<std::string>{"", "\x01", "A", std::string("A\0", 2), "A\x01", "AB", "ABC",
                                "ABCD", "Z", "z", "\x7F", "\x80", "\xC3\x84", "\xE9", "\xFF"}),
      Names(table));
}

TEST(SortRange, EmptyAndSingleRanges) {
  NameTable empty;
  empty[0] = "slot 0";
  SortRange(empty.slots(), 1, 0);
  EXPECT_EQ(0u, empty.Count());
  EXPECT_EQ("slot 0", empty[0]);

  NameTable one = TableOf({"ONLY"});
  // '~' sorts after "ONLY", so a sort that took in slot 0 would swap the two.
  one[0] = "~slot 0";
  SortRange(one.slots(), 1, 1);
  EXPECT_EQ("~slot 0", one[0]);
  EXPECT_EQ((std::vector<std::string>{"ONLY"}), Names(one));
}

TEST(SortRange, SlotsOutsideTheRangeUntouched) {
  NameTable table = TableOf({"E", "D", "C", "B", "A", "0"});
  table[0] = "~slot 0";
  // "E" in slot 1 and "0" in slot 6 are both out of order with their neighbours, so a range one
  // slot too wide at either end would move them.
  SortRange(table.slots(), 2, 5);
  EXPECT_EQ((std::vector<std::string>{"E", "A", "B", "C", "D", "0"}), Names(table));
  EXPECT_EQ("~slot 0", table[0]);

  SortRange(table.slots(), 4, 3);  // high below low
  EXPECT_EQ((std::vector<std::string>{"E", "A", "B", "C", "D", "0"}), Names(table));
  SortRange(table.slots(), 6, 6);
  EXPECT_EQ((std::vector<std::string>{"E", "A", "B", "C", "D", "0"}), Names(table));
}

TEST(SortRange, LargeTablesQuicklyAndShallow) {
  for (int n : {1000, 100000}) {
    std::vector<std::string> ascending;
    for (int i = 0; i < n; ++i) ascending.push_back(Numbered(i));
    std::vector<std::string> reversed(ascending.rbegin(), ascending.rend());
    std::vector<std::string> shuffled = ascending;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(20260424));
    std::vector<std::string> organPipe;
    for (int i = 0; i < n; i += 2) organPipe.push_back(ascending[i]);
    // Even numbers rise, then odd ones fall: six names would give 0, 2, 4, 5, 3, 1. The start is
    // the largest odd index, n - 1 for even n and n - 2 for odd n.
    for (int i = n - 1 - (n % 2 == 0 ? 0 : 1); i > 0; i -= 2) organPipe.push_back(ascending[i]);
    std::vector<std::string> same(n, "SAME.ZIP");
    const struct {
      const char* order;
      std::vector<std::string> names;
      // A reference, so the expected lists must outlive cases; ascending and same do.
      const std::vector<std::string>& sorted;
    } cases[] = {
        {"ascending", ascending, ascending},
        {"reversed", reversed, ascending},
        {"shuffled", shuffled, ascending},
        {"organ pipe", organPipe, ascending},
        {"all equal", same, same},
        {"middle pivot killer", MiddlePivotKiller(n), ascending},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.order) + ", " + std::to_string(n) + " names");
      ASSERT_EQ(c.sorted.size(), c.names.size());
      NameTable table = TableOf(c.names);
      table[0] = "~slot 0";
      double seconds = 0;
      OnSmallStack([&] {
        // Timed inside the thread, so creating and joining it don't count.
        auto start = std::chrono::steady_clock::now();
        SortRange(table.slots(), 1, table.Count());
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      });
      EXPECT_TRUE(Names(table) == c.sorted);
      EXPECT_EQ("~slot 0", table[0]);
      // Splitting off one slot at a time would take about n * n / 2 comparisons, 5 billion for
      // 100000 names.
      EXPECT_LT(seconds, 2.0);
    }
  }
}

}  // namespace
}  // namespace tolv
