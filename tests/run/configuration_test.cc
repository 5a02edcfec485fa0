/*
 * Writes configuration files to a temporary directory, reads them with ReadConfiguration and
 * checks the settings, the console text, the diagnostics and the failure number. Tests of file
 * contents go through Read, which gathers these results in a Reading; Lines builds the bytes.
 * Commas and line ends both part fields: a keyword takes its fixed number of fields from wherever
 * they stand, and the next field is read as a keyword again. Unknown keywords and unusable values
 * are reported and reading goes on, while a file that ends too early or cannot be opened throws a
 * Failure.
 */
#include "run/configuration.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DOSKIT/directory_cache.h"
#include "support/capture.h"
#include "support/temp_dir.h"
#include "textio/console.h"

namespace tolv {
namespace {

using testing::CurrentDirectory;
using testing::TempDir;
using testing::WriteBytes;

// What one ReadConfiguration call left behind. A failure of 0 means that none was thrown; after a
// Failure the settings are the defaults, since the assignment in Read did not take place.
struct Reading {
  Settings settings;
  std::string console;
  std::string errors;
  int failure = 0;
  // Channels still open once reading is over, whether it succeeded or threw; tests expect 0.
  std::size_t openAfter = 0;
};

// Reads the bytes as TOLV.CFG from a directory of its own. It changes into that directory and
// passes the bare name, so that messages begin with TOLV.CFG whatever the temporary path is.
Reading Read(std::string_view bytes) {
  TempDir dir;
  WriteBytes(dir / "TOLV.CFG", bytes);
  testing::CapturedStream out;
  testing::CapturedStream errors;
  Reading reading;
  {
    // The inner block ends the lives of this object, the console and the diagnostics before the
    // captured texts are taken and before dir is destroyed.
    CurrentDirectory inside(dir.path());
    Console console(false, out.file());
    Diagnostics diagnostics(errors.file());
    DirectoryCache directories;
    FileChannels files(directories);
    try {
      reading.settings = ReadConfiguration(files, console, diagnostics, "TOLV.CFG");
    } catch (const Failure& failure) {
      reading.failure = static_cast<int>(failure.number());
    }
    reading.openAfter = files.openCount();
  }
  reading.console = out.Text();
  reading.errors = errors.Text();
  return reading;
}

// Puts the line end after the last line as well. Tests of a file that stops without one pass raw
// bytes to Read.
std::string Lines(const std::vector<std::string>& lines, const char* end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

const std::string kEsc = "\x1b";

TEST(Configuration, TheWorkedExample) {
  // The second AREA stands alone on its line and takes its three fields from the next one. The
  // comma that ends the Archive line gives that area an empty third field.
  Reading r = Read(Lines({
      R"(REM,All file areas of the board)",
      R"(AVAIL,C:\BBS\ALLFILES.TXT)",
      R"(AVAILANSI,C:\BBS\ALLFILES.ANS)",
      R"(COLOR,1;33,0;36,0;32,0;37,1;31,0;37)",
      R"(EXTDESC,+)",
      R"(MISSING,** not on disk **)",
      R"(UPDATE,No description yet)",
      R"(NOFILE,FILES.BBS)",
      R"(NOFILE,*.BAK)",
      R"(NODATE)",
      R"(LISTAREAS)",
      R"(HEADER,1;37,Files of the board as of !A)",
      R"(DIRHEADER,1;36,!E)",
      R"(DIRFOOTER,0;37,!H files in this area)",
      R"(AREA,Uploads,C:\BBS\UP\,/u/s/w)",
      R"(AREA)",
      R"(Games,D:\GAMES\,/K/W)",
      R"(AREA,Archive,E:\OLD\,)",
  }));
  ASSERT_EQ(0, r.failure);
  const Settings& s = r.settings;
  EXPECT_EQ("", r.console);
  EXPECT_FALSE(s.unknownKeywordSeen);
  EXPECT_EQ(0u, r.openAfter);

  EXPECT_TRUE(s.plainWanted);
  EXPECT_EQ(R"(C:\BBS\ALLFILES.TXT)", s.plainName);
  EXPECT_TRUE(s.ansiWanted);
  EXPECT_EQ(R"(C:\BBS\ALLFILES.ANS)", s.ansiName);
  // COLOR keeps its six codes as written, in the order name, size, date, description, missing,
  // text. The colors of header and footer lines are stored as finished escape sequences instead.
  EXPECT_EQ("1;33", s.colors.name);
  EXPECT_EQ("0;36", s.colors.size);
  EXPECT_EQ("0;32", s.colors.date);
  EXPECT_EQ("0;37", s.colors.description);
  EXPECT_EQ("1;31", s.colors.missing);
  EXPECT_EQ("0;37", s.colors.text);
  EXPECT_EQ("+", s.extDescMarker);
  EXPECT_EQ("** not on disk **", s.missingText);
  EXPECT_EQ("No description yet", s.updateText);
  EXPECT_EQ((std::vector<std::string>{"FILES.BBS", "*.BAK"}), s.noFilePatterns);
  EXPECT_TRUE(s.noDate);
  EXPECT_FALSE(s.noSize);
  EXPECT_TRUE(s.listAreas);

  ASSERT_EQ(1u, s.header.lines.size());
  // The sequence puts 0; before the code, so 1;37 becomes 0;1;37, and a code that itself begins
  // with 0; has it twice.
  EXPECT_EQ(kEsc + "[0;1;37m", s.header.lines[0].color);
  EXPECT_EQ("Files of the board as of !A", s.header.lines[0].text);
  ASSERT_EQ(1u, s.dirHeader.lines.size());
  EXPECT_EQ(kEsc + "[0;1;36m", s.dirHeader.lines[0].color);
  EXPECT_EQ("!E", s.dirHeader.lines[0].text);
  ASSERT_EQ(1u, s.dirFooter.lines.size());
  EXPECT_EQ(kEsc + "[0;0;37m", s.dirFooter.lines[0].color);
  EXPECT_EQ("!H files in this area", s.dirFooter.lines[0].text);
  EXPECT_TRUE(s.footer.lines.empty());

  ASSERT_EQ(3, s.areaCount());
  // Options are stored in upper case: /u/s/w in the file becomes /U/S/W. Descriptions and paths
  // keep their case.
  const struct {
    const char* description;
    const char* path;
    const char* options;
  } areas[] = {{"Uploads", R"(C:\BBS\UP\)", "/U/S/W"},
               {"Games", R"(D:\GAMES\)", "/K/W"},
               {"Archive", R"(E:\OLD\)", ""}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(areas[i].description, s.areas[i].description) << i;
    EXPECT_EQ(areas[i].path, s.areas[i].path) << i;
    EXPECT_EQ(areas[i].options, s.areas[i].options) << i;
  }
}

TEST(Configuration, EveryKeywordInAnyCase) {
  // A line may hold several keywords, as nosize,listareas does. Quotes keep a field's outer blanks
  // and let it hold a comma. NOFILE and FOOTER add to a list, so a second one joins the first in
  // file order.
  Reading r = Read(Lines({
      R"(avail,c:\bbs\list.txt)",
      R"(AvailAnsi,list.ans)",
      R"(Nodate)",
      R"(nosize,listareas)",
      R"(Area,Up Loads,c:\up\,/u /s/m/k)",
      R"(noFile,*.bak)",
      R"(extdesc,|)",
      R"(missing,Gone)",
      R"(update,"New upload ")",
      R"(color,1,2,3,4,5,6)",
      R"(header,,Top)",
      R"(footer,0;37,"  Bye, now  ")",
      R"(Footer,1,Second)",
      R"(dirheader,2,!E)",
      R"(dirfooter,3,!H)",
      R"(NOFILE,FILES.BBS)",
  }));
  ASSERT_EQ(0, r.failure);
  const Settings& s = r.settings;
  EXPECT_EQ("", r.console);
  EXPECT_TRUE(s.plainWanted);
  EXPECT_EQ(R"(c:\bbs\list.txt)", s.plainName);
  EXPECT_TRUE(s.ansiWanted);
  EXPECT_EQ("list.ans", s.ansiName);
  EXPECT_TRUE(s.noDate);
  EXPECT_TRUE(s.noSize);
  EXPECT_TRUE(s.listAreas);
  ASSERT_EQ(1, s.areaCount());
  EXPECT_EQ("Up Loads", s.areas[0].description);
  EXPECT_EQ(R"(c:\up\)", s.areas[0].path);
  EXPECT_EQ("/U /S/M/K", s.areas[0].options);
  EXPECT_EQ((std::vector<std::string>{"*.bak", "FILES.BBS"}), s.noFilePatterns);
  EXPECT_EQ("|", s.extDescMarker);
  EXPECT_EQ("Gone", s.missingText);
  EXPECT_EQ("New upload ", s.updateText);
  EXPECT_EQ("1", s.colors.name);
  EXPECT_EQ("6", s.colors.text);
  ASSERT_EQ(1u, s.header.lines.size());
  // An empty color field still gives a sequence, with nothing between 0; and m.
  EXPECT_EQ(kEsc + "[0;m", s.header.lines[0].color);
  EXPECT_EQ("Top", s.header.lines[0].text);
  ASSERT_EQ(2u, s.footer.lines.size());
  EXPECT_EQ(kEsc + "[0;0;37m", s.footer.lines[0].color);
  EXPECT_EQ("  Bye, now  ", s.footer.lines[0].text);
  EXPECT_EQ(kEsc + "[0;1m", s.footer.lines[1].color);
  EXPECT_EQ("Second", s.footer.lines[1].text);
  ASSERT_EQ(1u, s.dirHeader.lines.size());
  EXPECT_EQ(kEsc + "[0;2m", s.dirHeader.lines[0].color);
  ASSERT_EQ(1u, s.dirFooter.lines.size());
  EXPECT_EQ("!H", s.dirFooter.lines[0].text);
}

TEST(Configuration, UnknownKeywordsAreReportedAndReadingGoesOn) {
  // REM is a remark when it is the whole field; "REM a remark" is one unknown keyword, and the
  // comma in the next line makes two. AREAS does not pass for AREA and takes no fields, so AVAIL
  // on the following line still works. AVAIL takes one field, which leaves B.TXT to be read as a
  // keyword.
  Reading r = Read(Lines({
      "Frobnicate",
      "NODATE",
      "REM a remark",
      "REM text, more  ",
      "NODATES,AREAS",
      "AVAIL,A.TXT,B.TXT",
      "nosize",
  }));
  ASSERT_EQ(0, r.failure);
  EXPECT_EQ(
      "UNKNOWN COMMAND: Frobnicate\n"
      "UNKNOWN COMMAND: REM a remark\n"
      "UNKNOWN COMMAND: REM text\n"
      "UNKNOWN COMMAND: more\n"
      "UNKNOWN COMMAND: NODATES\n"
      "UNKNOWN COMMAND: AREAS\n"
      "UNKNOWN COMMAND: B.TXT\n",
      r.console);
  EXPECT_TRUE(r.settings.unknownKeywordSeen);
  EXPECT_TRUE(r.settings.noDate);
  EXPECT_TRUE(r.settings.noSize);
  EXPECT_EQ("A.TXT", r.settings.plainName);
  EXPECT_EQ(0, r.settings.areaCount());
  EXPECT_EQ(0u, r.openAfter);
}

TEST(Configuration, UnknownKeywordsToldWithTheirLineOnStandardError) {
  Reading r = Read(Lines({
      "Frobnicate",
      "NODATE",
      "REM a remark",
      "",
      "NODATES,HEADR",
      "AVAIL,A.TXT,B.TXT",
      "HEADER,1;37,\"two\r\nlines\",ARE",
      "NEWFILE",
  }));
  ASSERT_EQ(0, r.failure);
  EXPECT_EQ(
      "tolv: TOLV.CFG:1: unknown keyword \"Frobnicate\"\n"
      "tolv: TOLV.CFG:3: unknown keyword \"REM a remark\" (a remark is REM, a comma, then the "
      "text)\n"
      "tolv: TOLV.CFG:5: unknown keyword \"NODATES\" (did you mean NODATE?)\n"
      "tolv: TOLV.CFG:5: unknown keyword \"HEADR\" (did you mean HEADER?)\n"
      "tolv: TOLV.CFG:6: unknown keyword \"B.TXT\"\n"
      "tolv: TOLV.CFG:8: unknown keyword \"ARE\" (did you mean AREA?)\n"
      "tolv: TOLV.CFG:9: unknown keyword \"NEWFILE\" (did you mean NEWFILES?)\n",
      r.errors);
  EXPECT_TRUE(r.settings.unknownKeywordSeen);
  EXPECT_FALSE(r.settings.invalidSettingSeen);
}

TEST(Configuration, LineNumbersCountEveryKindOfLineEnd) {
  const struct {
    const char* bytes;
    const char* errors;
  } cases[] = {
      {"NODATE\nNOPE\n", "tolv: TOLV.CFG:2: unknown keyword \"NOPE\"\n"},
      {"NODATE\r\n\r\n\r\nNOPE\r\n", "tolv: TOLV.CFG:4: unknown keyword \"NOPE\"\n"},
      {"REM,x\r\n  NOPE  ,NODATE\r\n", "tolv: TOLV.CFG:2: unknown keyword \"NOPE\"\n"},
      {"NOPE", "tolv: TOLV.CFG:1: unknown keyword \"NOPE\"\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.errors, Read(c.bytes).errors) << c.bytes;
}

TEST(Configuration, KeywordsBeyondTheOrigin) {
  // The blanks around 30 are dropped before the number is read.
  Reading r = Read(Lines({
      "BACKUP",
      "longnames",
      "SizeUnits",
      "DATEFORMAT,%Y-%m-%d",
      "CODEPAGE,866",
      "AVAILUTF8,ALL.UTF",
      "AVAILHTML,\"C:\\WEB\\ALL FILES.HTML\"",
      "AVAILJSON,ALL.JSON",
      "NEWFILES,7,NEW.TXT",
      "NEWFILESANSI, 30 ,NEW.ANS",
  }));
  ASSERT_EQ(0, r.failure);
  EXPECT_EQ("", r.console);
  EXPECT_EQ("", r.errors);
  const Settings& s = r.settings;
  EXPECT_TRUE(s.backup);
  EXPECT_TRUE(s.longNames);
  EXPECT_TRUE(s.sizeUnits);
  EXPECT_EQ("%Y-%m-%d", s.dateFormat);
  EXPECT_EQ(866, s.codePage);
  EXPECT_TRUE(s.utf8Wanted);
  EXPECT_EQ("ALL.UTF", s.utf8Name);
  EXPECT_TRUE(s.htmlWanted);
  EXPECT_EQ("C:\\WEB\\ALL FILES.HTML", s.htmlName);
  EXPECT_TRUE(s.jsonWanted);
  EXPECT_EQ("ALL.JSON", s.jsonName);
  EXPECT_TRUE(s.newFiles.wanted);
  EXPECT_EQ(7, s.newFiles.days);
  EXPECT_EQ("NEW.TXT", s.newFiles.name);
  EXPECT_TRUE(s.newFilesAnsi.wanted);
  EXPECT_EQ(30, s.newFilesAnsi.days);
  EXPECT_EQ("NEW.ANS", s.newFilesAnsi.name);
  EXPECT_FALSE(s.unknownKeywordSeen);
  EXPECT_FALSE(s.invalidSettingSeen);

  // A file without these keywords leaves them off, with an empty date format and code page 437.
  Settings none = Read("NODATE\r\n").settings;
  EXPECT_FALSE(none.backup || none.longNames || none.sizeUnits || none.utf8Wanted ||
               none.htmlWanted || none.jsonWanted || none.newFiles.wanted ||
               none.newFilesAnsi.wanted);
  EXPECT_EQ("", none.dateFormat);
  EXPECT_EQ(437, none.codePage);
}

TEST(Configuration, ValuesThatCannotBeUsed) {
  // Parentheses are needed, as braces would make a string of two characters. Eight %Y give 32
  // bytes, which with these 32 make 64, the longest date allowed; the case with one more x reaches
  // 65 and is refused.
  const std::string sixtyFour(32, 'x');  // "%Y" gives four bytes, "x" one
  // Eight English day names with seven blanks take 55 bytes on a Monday but 79 on a Wednesday; the
  // format is to be refused whichever day the test runs.
  const struct {
    std::string line;
    bool invalid;
    std::string console;
    std::string errors;
  } cases[] = {
      {"DATEFORMAT,\"\"", true, "INVALID DATEFORMAT: \n",
       "tolv: TOLV.CFG:1: DATEFORMAT \"\": an empty format gives no date\n"},
      {"DATEFORMAT,%A %A %A %A %A %A %A %A", true, "INVALID DATEFORMAT: %A %A %A %A %A %A %A %A\n",
       "tolv: TOLV.CFG:1: DATEFORMAT \"%A %A %A %A %A %A %A %A\": its dates are longer than 64 "
       "bytes\n"},
      {"DATEFORMAT,%Y%Y%Y%Y%Y%Y%Y%Y" + sixtyFour, false, "", ""},
      {"DATEFORMAT,%Y%Y%Y%Y%Y%Y%Y%Y" + sixtyFour + "x", true,
       "INVALID DATEFORMAT: %Y%Y%Y%Y%Y%Y%Y%Y" + sixtyFour + "x\n",
       "tolv: TOLV.CFG:1: DATEFORMAT \"%Y%Y%Y%Y%Y%Y%Y%Y" + sixtyFour +
           "x\": its dates are longer than 64 bytes\n"},
      {"CODEPAGE,999", true, "INVALID CODEPAGE: 999\n",
       "tolv: TOLV.CFG:1: CODEPAGE \"999\": not a code page TOLV knows (437, 737, 775, 850, 852, "
       "857, 860, 863, 865, 866, 1252)\n"},
      {"CODEPAGE,cp437", true, "INVALID CODEPAGE: cp437\n",
       "tolv: TOLV.CFG:1: CODEPAGE \"cp437\": not a code page TOLV knows (437, 737, 775, 850, "
       "852, 857, 860, 863, 865, 866, 1252)\n"},
      {"NEWFILES,0,NEW.TXT", true, "INVALID NEWFILES: 0\n",
       "tolv: TOLV.CFG:1: NEWFILES \"0\": the days are a whole number from 1 to 36500\n"},
      {"NEWFILESANSI,a week,NEW.ANS", true, "INVALID NEWFILESANSI: a week\n",
       "tolv: TOLV.CFG:1: NEWFILESANSI \"a week\": the days are a whole number from 1 to "
       "36500\n"},
      {"NEWFILES,36500,NEW.TXT", false, "", ""},
  };
  for (const auto& c : cases) {
    // The NODATE behind the tested line shows whether reading goes on. A refused value still uses
    // up its keyword's fields: after NEWFILES,0 the name NEW.TXT is not taken for an unknown
    // keyword.
    Reading r = Read(c.line + "\r\nNODATE\r\n");
    ASSERT_EQ(0, r.failure) << c.line;
    EXPECT_EQ(c.invalid, r.settings.invalidSettingSeen) << c.line;
    EXPECT_FALSE(r.settings.unknownKeywordSeen) << c.line;
    EXPECT_TRUE(r.settings.noDate) << "reading goes on after " << c.line;
    EXPECT_EQ(c.console, r.console) << c.line;
    EXPECT_EQ(c.errors, r.errors) << c.line;
  }
}

TEST(Configuration, FieldsComeFromWhereverTheyStand) {
  // A REM alone on its line makes the whole next line the remark, so the area Dropped is not
  // added. Empty fields where a keyword is due are skipped. The field /w completes the area begun
  // on the line before, and COLOR gathers its codes as 2 + 2 + 1 + 1 over four lines before NOSIZE
  // is read as a keyword.
  Reading r = Read(Lines({
      "REM",
      R"(AREA,Dropped,C:\X\,/W)",
      "REM,,,AVAIL,dropped too",
      "",
      "NODATE   ,,  ",
      ",",
      R"(AREA, Uploads , C:\BBS\UP\ , /U)",
      R"(AREA,Up,C:\UP\)",
      "/w,LISTAREAS",
      "COLOR,1;33,0;36",
      "0;32,0;37",
      "1;31",
      "0;37,NOSIZE",
      "AVAIL,A.TXT",
      "AVAIL,",
      "AVAIL,B.TXT",
      "MISSING,\"** not on disk ** \"",
      "EXTDESC,+",
      "EXTDESC,*",
  }));
  ASSERT_EQ(0, r.failure);
  const Settings& s = r.settings;
  EXPECT_EQ("", r.console);
  EXPECT_TRUE(s.noDate);
  EXPECT_TRUE(s.noSize);
  EXPECT_TRUE(s.listAreas);
  EXPECT_FALSE(s.ansiWanted);
  ASSERT_EQ(2, s.areaCount());
  EXPECT_EQ("Uploads", s.areas[0].description);
  EXPECT_EQ(R"(C:\BBS\UP\)", s.areas[0].path);
  EXPECT_EQ("/U", s.areas[0].options);
  EXPECT_EQ("Up", s.areas[1].description);
  EXPECT_EQ(R"(C:\UP\)", s.areas[1].path);
  EXPECT_EQ("/W", s.areas[1].options);
  EXPECT_EQ("1;33", s.colors.name);
  EXPECT_EQ("0;36", s.colors.size);
  EXPECT_EQ("0;32", s.colors.date);
  EXPECT_EQ("0;37", s.colors.description);
  EXPECT_EQ("1;31", s.colors.missing);
  EXPECT_EQ("0;37", s.colors.text);
  EXPECT_TRUE(s.plainWanted);
  // The last AVAIL counts. The one before it ends in a comma, which gives an empty name and does
  // not reach into the next line for one.
  EXPECT_EQ("B.TXT", s.plainName);
  EXPECT_EQ("** not on disk ** ", s.missingText);
  EXPECT_EQ("*", s.extDescMarker);
}

TEST(Configuration, UnixLineEndsEndLines) {
  // REM takes the AREA line as its remark and stops at the LF, so LISTAREAS is still obeyed.
  Reading r =
      Read(Lines({"AVAIL,a.txt", "NODATE", "NOSIZE", "REM", "AREA,x,y,z", "LISTAREAS"}, "\n"));
  ASSERT_EQ(0, r.failure);
  EXPECT_EQ("", r.console);
  EXPECT_EQ("a.txt", r.settings.plainName);
  EXPECT_TRUE(r.settings.noDate);
  EXPECT_TRUE(r.settings.noSize);
  EXPECT_TRUE(r.settings.listAreas);
  EXPECT_EQ(0, r.settings.areaCount());

  // Every kind of line end ends a line, mixed in one file too: a Unix tool's lines
  // appended to a DOS configuration, or one CR LF line among LF lines.
  for (const char* mixed : {"NODATE\nNOSIZE\r\nLISTAREAS\n", "NODATE\r\nNOSIZE\nLISTAREAS\r\n",
                            "NODATE\rNOSIZE\n\rLISTAREAS", "NODATE\n\rNOSIZE\r\rLISTAREAS\n\n"}) {
    // A CR alone and an LF CR end a line too, and the last line needs no line end.
    Reading m = Read(mixed);
    EXPECT_EQ(0, m.failure) << mixed;
    EXPECT_EQ("", m.console) << mixed;
    EXPECT_TRUE(m.settings.noDate && m.settings.noSize && m.settings.listAreas) << mixed;
  }
}

TEST(Configuration, EndingInsideAKeywordsFields) {
  // These files stop while a keyword's field is still due, or with blanks where a keyword could
  // begin. COLOR has five codes of six. The byte 0x1A ends the file, so the /U behind it is not
  // read and the area lacks its options.
  const char* cases[] = {
      "AREA,Up,C:\\UP\\",
      "AREA,Up,C:\\UP\\\r\n",
      "COLOR,1,2,3,4,5\r\n",
      "HEADER,1;37\r\n",
      "NODATE\r\nREM\r\n",
      "REM",
      "AVAIL",
      "NODATE\r\n   ",
      "AREA,Up,C:\\UP\\\r\n\x1a/U\r\n",
  };
  for (const char* bytes : cases) EXPECT_EQ(62, Read(bytes).failure) << bytes;
}

TEST(Configuration, AFileThatCannotBeRead) {
  TempDir dir;
  testing::CapturedStream out;
  Console console(false, out.file());
  testing::CapturedStream errors;
  Diagnostics diagnostics(errors.file());
  DirectoryCache directories;
  FileChannels files(directories);
  // The directory is empty, so NOSUCH.CFG is a missing file and NODIR a missing directory, while
  // the star spoils the second name. Three numbers keep these apart.
  const struct {
    std::string name;
    int failure;
  } cases[] = {{dir / "NOSUCH.CFG", 53}, {dir / "A*B.CFG", 64}, {dir / "NODIR/TOLV.CFG", 76}};
  for (const auto& c : cases) {
    try {
      ReadConfiguration(files, console, diagnostics, c.name);
      ADD_FAILURE() << c.name;
    } catch (const Failure& failure) {
      EXPECT_EQ(c.failure, static_cast<int>(failure.number())) << c.name;
    }
  }
  // A failed opening must leave no channel behind.
  EXPECT_EQ(0u, files.openCount());
  EXPECT_EQ("", out.Text());
}

TEST(Configuration, NameFromTheCommandTail) {
  // Blanks before the name are dropped, those after it stay. The letters a to z are upper-cased,
  // and the byte 0xE9 is left alone. A tail of nothing but blanks gives TOLV.CFG.
  const struct {
    const char* tail;
    const char* name;
  } cases[] = {
      {"", "TOLV.CFG"},
      {"   ", "TOLV.CFG"},
      {"   my.cfg", "MY.CFG"},
      {"two words", "TWO WORDS"},
      {" My.Cfg  ", "MY.CFG  "},
      {"c:\\bbs\\tolv.cfg", "C:\\BBS\\TOLV.CFG"},
      {"\xe9t\xe9.cfg", "\xe9T\xe9.CFG"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.name, ConfigurationName(c.tail)) << c.tail;

  // The upper-cased name still finds a file written in lower case.
  TempDir dir;
  WriteBytes(dir / "my.cfg", "NODATE\r\n");
  CurrentDirectory inside(dir.path());
  testing::CapturedStream out;
  Console console(false, out.file());
  testing::CapturedStream errors;
  Diagnostics diagnostics(errors.file());
  DirectoryCache directories;
  FileChannels files(directories);
  EXPECT_TRUE(ReadConfiguration(files, console, diagnostics, ConfigurationName("  my.cfg")).noDate);
}

TEST(Configuration, ColorSequences) {
  // The code goes unchecked between the opening 0; and the m, so an empty code and a text that is
  // no code come through, trailing blank included.
  EXPECT_EQ(kEsc + "[0;1;33m", MakeColorSequence("1;33"));
  EXPECT_EQ(kEsc + "[0;m", MakeColorSequence(""));
  EXPECT_EQ(kEsc + "[0;5;1;37;44m", MakeColorSequence("5;1;37;44"));
  EXPECT_EQ(kEsc + "[0;not a code m", MakeColorSequence("not a code "));
}

}  // namespace
}  // namespace tolv
