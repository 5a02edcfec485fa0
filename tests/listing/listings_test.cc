#include "listing/listings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "listing/text_listing.h"
#include "support/capture.h"

namespace tolv {
namespace {

using testing::StringChannel;

// An area's lines held back while it may be processed anew: what is discarded is
// never listed, what is released is listed once, in order, to every listing, even
// when the texts it was made from are gone by then.
TEST(Listings, HeldLinesAreListedOnceOrNotAtAll) {
  Settings settings;
  settings.noDate = true;
  Area area{"Uploads", "UP\\", "/W"};
  TemplateBlock dirHeader;
  dirHeader.lines.push_back({"", "Area !D: !E, !H files"});
  StringChannel plain;
  StringChannel other;
  Listings listings;
  listings.Add(std::make_unique<TextListing>(plain, settings, nullptr));
  listings.Add(std::make_unique<TextListing>(other, settings, nullptr));

  MacroValues values;
  values.currentArea = 1;
  values.description = area.description;
  values.totals.areaFiles = 7;
  auto listArea = [&](const std::string& description) {
    listings.AreaStart(1, area);
    listings.Block(BlockKind::kDirHeader, dirHeader, values);
    std::string name = "GAME.ZIP";
    std::string real = "game.zip";
    FileStatus status;
    status.size = 786;
    listings.Entry(name, description, {real, status});
    listings.Missing("GONE.ZIP", "Was here");
    listings.Text(" A heading");
  };

  listings.Hold();
  listArea("The first reading");
  EXPECT_EQ("", plain.out) << "nothing listed while held";
  listings.Discard();
  listArea("The second reading");
  listings.AreaEnd();
  listings.Release();
  // Numbers come in the free form: a blank for the sign before, a blank after.
  const std::string once =
      "Area  1 : Uploads,  7  files\r\n"
      "GAME.ZIP          786 The second reading\r\n"
      "GONE.ZIP     Was here\r\n"
      " A heading\r\n";
  EXPECT_EQ(once, plain.out);
  EXPECT_EQ(once, other.out);

  listings.Text(" Not held any more");
  EXPECT_EQ(once + " Not held any more\r\n", plain.out);
}

}  // namespace
}  // namespace tolv
