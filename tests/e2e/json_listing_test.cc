// The JSON listing, read back by a strict JSON reader: every field of the document on
// a board with found, missing, hidden and text entries and continuation lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/json_reader.h"
#include "support/temp_dir.h"
#include "support/tolv_process.h"

namespace tolv::testing {
namespace {

std::vector<std::string> Strings(const JsonValue& array) {
  std::vector<std::string> strings;
  for (const JsonValue& value : array.array) {
    EXPECT_EQ(JsonValue::Kind::kString, value.kind);
    strings.push_back(value.string);
  }
  return strings;
}

using Keys = std::vector<std::string>;

TEST(JsonListing, EveryFieldOfTheDocument) {
  TempDir work;
  WriteBytes(work / "TOLV.CFG",
             "AVAILJSON,ALL.JSN\r\n"
             "EXTDESC,+\r\n"
             "NOFILE,*.BAK\r\n"
             "AREA,Uploads & more,UP\\,/M\r\n"
             "AREA,\"Old, \x8Etre\",OLD\\,\r\n"
             "AREA,Empty,EMPTY\\,\r\n");
  WriteBytes(work / "UP/FILES.BBS",
             " Uploads of the week\r\n"
             "+ and a line that continues the text\r\n"
             "GAME.ZIP A fine game\r\n"
             "+ with a second line\r\n"
             "+third, without a blank\r\n"
             "MISSING.ZIP Gone for good\r\n"
             "HIDDEN.BAK Hidden by NOFILE\r\n"
             "CAF\x82.ZIP Caf\x82 \"cr\x8Ame\" back\\slash \x1b[5mESC\r\n"
             "README.TXT Read me first\r\n");
  WriteBytes(work / "UP/GAME.ZIP", std::string(786, 'g'));
  WriteBytes(work / "UP/HIDDEN.BAK", "h");
  WriteBytes(work / "UP/CAF\x82.ZIP", "cafe");
  WriteBytes(work / "UP/readme.txt", "read me");
  WriteBytes(work / "OLD/FILES.BBS", "OLD.ZIP Old file\r\nLOST.ZIP Not on disk, not listed\r\n");
  WriteBytes(work / "OLD/OLD.ZIP", std::string(1000, 'o'));
  WriteBytes(work / "EMPTY/FILES.BBS", "");
  SetModified(work / "UP/GAME.ZIP", "2026-12-01 08:00:00");
  SetModified(work / "UP/CAF\x82.ZIP", "2026-12-22 23:59:59");
  SetModified(work / "UP/readme.txt", "1996-02-29 12:00:00");
  SetModified(work / "OLD/OLD.ZIP", "1990-04-24 00:00:00");

  TolvRun run;
  run.directory = work.path();
  run.timeZone = "IST-5:30";  // local time is UTC + 5:30, all year
  TolvResult result = RunTolv(run);
  ASSERT_EQ(0, result.status) << result.console << result.errors;
  EXPECT_NE(std::string::npos, result.console.find("Writing ALL.JSN in JSON\n"));

  JsonValue document;
  ASSERT_NO_THROW(document = ReadJson(ReadBytes(work / "ALL.JSN"))) << ReadBytes(work / "ALL.JSN");
  EXPECT_EQ((Keys{"generated", "areas", "files", "bytes"}), document.Keys());
  // The frozen clock is 2026-12-23 10:30:00 UTC.
  EXPECT_EQ("2026-12-23T16:00:00+05:30", document["generated"].string);
  EXPECT_EQ(4, document["files"].Integer());
  EXPECT_EQ(786 + 4 + 7 + 1000, document["bytes"].Integer());

  const std::vector<JsonValue>& areas = document["areas"].array;
  ASSERT_EQ(3u, areas.size());
  const Keys areaKeys{"number", "description", "path", "files", "bytes", "entries"};
  const struct {
    int number;
    std::string description;
    std::string path;
    int files;
    int bytes;
    std::size_t entries;
  } expectedAreas[] = {{1, "Uploads & more", "UP\\", 3, 786 + 4 + 7, 5},
                       {2, "Old, \xC3\x84tre", "OLD\\", 1, 1000, 1},
                       {3, "Empty", "EMPTY\\", 0, 0, 0}};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& expected = expectedAreas[i];
    const JsonValue& area = areas[i];
    EXPECT_EQ(areaKeys, area.Keys()) << i;
    EXPECT_EQ(expected.number, area["number"].Integer());
    EXPECT_EQ(expected.description, area["description"].string);
    EXPECT_EQ(expected.path, area["path"].string);
    EXPECT_EQ(expected.files, area["files"].Integer());
    EXPECT_EQ(expected.bytes, area["bytes"].Integer());
    EXPECT_EQ(JsonValue::Kind::kArray, area["entries"].kind);
    EXPECT_EQ(expected.entries, area["entries"].array.size()) << i;
  }

  const Keys found{"name", "file", "size", "date", "description", "missing"};
  const Keys missing{"name", "description", "missing"};
  const std::vector<JsonValue>& up = areas[0]["entries"].array;
  ASSERT_EQ(5u, up.size());
  // A text record keeps its continuation line, joined by LF, its "+" included.
  EXPECT_EQ((Keys{"text"}), up[0].Keys());
  EXPECT_EQ(" Uploads of the week\n+ and a line that continues the text", up[0]["text"].string);

  EXPECT_EQ(found, up[1].Keys());
  EXPECT_EQ("GAME.ZIP", up[1]["name"].string);
  EXPECT_EQ("GAME.ZIP", up[1]["file"].string);
  EXPECT_EQ(786, up[1]["size"].Integer());
  EXPECT_EQ("2026-12-01T13:30:00+05:30", up[1]["date"].string);
  EXPECT_EQ(
      (std::vector<std::string>{"A fine game", "with a second line", "third, without a blank"}),
      Strings(up[1]["description"]));
  EXPECT_EQ(JsonValue::Kind::kBool, up[1]["missing"].kind);
  EXPECT_FALSE(up[1]["missing"].boolean);

  EXPECT_EQ(missing, up[2].Keys());
  EXPECT_EQ("MISSING.ZIP", up[2]["name"].string);
  EXPECT_EQ((std::vector<std::string>{"Gone for good"}), Strings(up[2]["description"]));
  EXPECT_TRUE(up[2]["missing"].boolean);

  // HIDDEN.BAK is hidden by NOFILE and is not there. The name's byte 82h is an "é" of
  // code page 437, in the FILES.BBS entry and in the file's real name alike.
  EXPECT_EQ(found, up[3].Keys());
  EXPECT_EQ("CAF\xC3\xA9.ZIP", up[3]["name"].string);
  EXPECT_EQ("CAF\xC3\xA9.ZIP", up[3]["file"].string);
  EXPECT_EQ(4, up[3]["size"].Integer());
  EXPECT_EQ("2026-12-23T05:29:59+05:30", up[3]["date"].string);
  EXPECT_EQ((std::vector<std::string>{"Caf\xC3\xA9 \"cr\xC3\xA8me\" back\\slash \x1b[5mESC"}),
            Strings(up[3]["description"]));

  // The name as FILES.BBS writes it, the file as it is on the disk.
  EXPECT_EQ("README.TXT", up[4]["name"].string);
  EXPECT_EQ("readme.txt", up[4]["file"].string);
  EXPECT_EQ("1996-02-29T17:30:00+05:30", up[4]["date"].string);

  // LOST.ZIP is missing in an area without "/M": not listed.
  const JsonValue& old = areas[1]["entries"].array.at(0);
  EXPECT_EQ("OLD.ZIP", old["name"].string);
  EXPECT_EQ("1990-04-24T05:30:00+05:30", old["date"].string);
}

}  // namespace
}  // namespace tolv::testing
