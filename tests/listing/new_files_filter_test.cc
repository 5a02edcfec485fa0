/*
 * Sends a full run of four areas through the filter and compares what reaches the listing behind
 * it with one expected sequence. Recorder writes each call it receives as a line of text, blocks
 * with their counts, so lost calls, wrong order and wrong totals all show in the same comparison.
 * The filter must hold back the start of an area until a new entry turns up, because only then is
 * it known whether the area is listed at all.
 */
#include "listing/new_files_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolv {
namespace {

// Writes down what reaches it, with the counts that the blocks' macros would show.
class Recorder final : public Listing {
 public:
  // The filter takes ownership of the recorder, so the events are kept in the test's own vector,
  // which must outlive both.
  explicit Recorder(std::vector<std::string>& events) : events_(events) {}

  void Opening() override { events_.push_back("opening"); }
  void Block(BlockKind kind, const TemplateBlock&, const MacroValues& values) override {
    // The enumerator's value is the index, so the names must stay in the order of BlockKind.
    static const char* const kNames[] = {"HEADER", "DIRHEADER", "DIRFOOTER", "FOOTER"};
    const RunTotals& t = values.totals;
    events_.push_back(std::string(kNames[static_cast<int>(kind)]) +
                      " d=" + std::to_string(values.currentArea) +
                      " h=" + std::to_string(t.areaFiles) + " i=" + std::to_string(t.areaBytes) +
                      " j=" + std::to_string(t.runFiles) + " k=" + std::to_string(t.runBytes));
  }
  void IndexLine(int number, std::string_view) override {
    events_.push_back("index " + std::to_string(number));
  }
  void IndexEnd() override { events_.push_back("index end"); }
  void AreaStart(int number, const Area&) override {
    events_.push_back("area " + std::to_string(number));
  }
  void AreaEnd() override { events_.push_back("area end"); }
  void Entry(std::string_view name, std::string_view, const FoundFile&) override {
    events_.push_back("entry " + std::string(name));
  }
  void Missing(std::string_view name, std::string_view) override {
    events_.push_back("missing " + std::string(name));
  }
  void Text(std::string_view record) override { events_.push_back("text " + std::string(record)); }
  void Closing() override { events_.push_back("closing"); }

 private:
  std::vector<std::string>& events_;
};

FileStatus Written(std::int64_t modified, std::int64_t size) {
  FileStatus status;
  status.modified = modified;
  status.size = size;
  return status;
}

// The blocks as the run sends them: with the full listing's counts, which the filter
// replaces by its own.
MacroValues FullCounts(int area) {
  MacroValues values;
  values.currentArea = area;
  // These counts are far from any the test expects, so one passed on unchanged would stand out.
  values.totals = {99, 9999, 999, 99999};
  return values;
}

constexpr std::int64_t kSince = 1'000'000;

TEST(NewFilesFilter, KeepsTheNewEntriesOfTheAreasThatHaveThem) {
  std::vector<std::string> events;
  NewFilesFilter filter(std::make_unique<Recorder>(events), kSince);
  const TemplateBlock block;
  const Area area;
  // The limit is inclusive: a file modified exactly at kSince is kept, and one second earlier is
  // too old.
  const FileStatus exactlyNDaysOld = Written(kSince, 10);
  // The size of 1000 would show at once if this file were counted: area 1 would have 1030 bytes
  // instead of 30.
  const FileStatus oneSecondOlder = Written(kSince - 1, 1000);
  const FileStatus fresh = Written(kSince + 86400, 20);
  const FileStatus ahead = Written(kSince + 100 * 86400, 5);  // dated after the run

  filter.Opening();
  filter.Block(BlockKind::kHeader, block, FullCounts(0));
  filter.IndexLine(1, "Uploads");
  filter.IndexEnd();
  // Two entries are kept here, 10 + 20 = 30 bytes. The index lines before the area, its text
  // record and its missing file don't get through.
  filter.AreaStart(1, area);
  filter.Block(BlockKind::kDirHeader, block, FullCounts(1));
  filter.Text(" Uploads of the week");
  filter.Entry("EDGE.ZIP", "", {"EDGE.ZIP", exactlyNDaysOld});
  filter.Entry("OLDER.ZIP", "", {"OLDER.ZIP", oneSecondOlder});
  filter.Missing("GONE.ZIP", "");
  filter.Entry("FRESH.ZIP", "", {"FRESH.ZIP", fresh});
  filter.Block(BlockKind::kDirFooter, block, FullCounts(1));
  filter.AreaEnd();
  // With no new file, this area leaves no trace, not even its start and end, and the counts of
  // area 1 stay in place for the next header.
  filter.AreaStart(2, area);
  filter.Block(BlockKind::kDirHeader, block, FullCounts(2));
  filter.Entry("ANCIENT.ZIP", "", {"ANCIENT.ZIP", oneSecondOlder});
  filter.Text(" no new file here");
  filter.Block(BlockKind::kDirFooter, block, FullCounts(2));
  filter.AreaEnd();
  // The run's totals take in an area only after its footer: the DIRFOOTER still shows 2 files and
  // 30 bytes, the FOOTER 3 and 35.
  filter.AreaStart(3, area);
  filter.Block(BlockKind::kDirHeader, block, FullCounts(3));
  filter.Entry("AHEAD.ZIP", "", {"AHEAD.ZIP", ahead});
  filter.Block(BlockKind::kDirFooter, block, FullCounts(3));
  filter.AreaEnd();
  // An area without any entry is dropped just like one with only old files.
  filter.AreaStart(4, area);
  filter.Block(BlockKind::kDirHeader, block, FullCounts(4));
  filter.Block(BlockKind::kDirFooter, block, FullCounts(4));
  filter.AreaEnd();
  // Only the counts are replaced; the area number 5 is passed on as it came.
  filter.Block(BlockKind::kFooter, block, FullCounts(5));
  filter.Closing();

  // A DIRHEADER shows the counts of the area listed before it (area 1 for area 3; area
  // 2 lists nothing), a DIRFOOTER its own area's, the FOOTER the last listed area's
  // and the whole run's new files.
  const std::vector<std::string> expected = {
      "opening",
      "HEADER d=0 h=0 i=0 j=0 k=0",
      "area 1",
      "DIRHEADER d=1 h=0 i=0 j=0 k=0",
      "entry EDGE.ZIP",
      "entry FRESH.ZIP",
      "DIRFOOTER d=1 h=2 i=30 j=0 k=0",
      "area end",
      "area 3",
      "DIRHEADER d=3 h=2 i=30 j=2 k=30",
      "entry AHEAD.ZIP",
      "DIRFOOTER d=3 h=1 i=5 j=2 k=30",
      "area end",
      "FOOTER d=5 h=1 i=5 j=3 k=35",
      "closing",
  };
  EXPECT_EQ(expected, events);
}

}  // namespace
}  // namespace tolv
