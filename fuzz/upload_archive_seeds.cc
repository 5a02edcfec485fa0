// Writes the seed inputs of the upload_archive target: archives made with the tests'
// own archive writer, each behind the target's choice byte. Run it to remake them:
//   build/tests/upload_archive_seeds fuzz/corpus/upload_archive
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/archive_writer.h"

namespace {

using tolv::testing::ArchiveFormat;
using tolv::testing::ArchiveMember;
using tolv::testing::MakeArchive;

// The choice byte: EXTDESC none, "|", "+" or a blank; with a name that leaves a record
// room of `room` bytes when `room` is given.
std::string Choice(int marker, int room = -1) {
  // Bit 2 stays clear here, so the target keeps the name GAME.ZIP and reads the uploaded file from
  // the very next byte.
  if (room < 0) return std::string(1, static_cast<char>(marker));
  // The marker has to be 0 to 3, since the 4 added here tells the target that two length bytes
  // follow.
  std::string choice(1, static_cast<char>(marker | 4));
  // The target takes the length modulo 4096, so only a room below 4096 comes out as asked. A room
  // of 40 is written as 0x28, 0x00.
  choice += static_cast<char>(room & 0xFF);
  choice += static_cast<char>(room >> 8);
  return choice;
}

std::string Lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "  Line " + std::to_string(i) + "\r\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string box = "\xC9\xCD\xCD\xBB\r\n\xBA GAME \xBA\r\n\xC8\xCD\xCD\xBC\r\n";
  const std::string controls = std::string("Cool\x01game\x1b[5m!\tok\r\n\r\nnext\x1a\0junk", 33);
  // Every kind of line end: CR LF, LF alone, CR alone, and LF CR, which counts as two. Cleaning
  // drops the empty lines at both ends and leaves four: crlf, lf, cr and end.
  const std::string mixed = "\r\n  crlf  \r\nlf\ncr\rend\n\r";
  const struct {
    const char* name;
    // A std::string, because archive bytes may hold NULs.
    std::string bytes;
  } seeds[] = {
      {"seed_zip_deflate_diz",
       Choice(1) +
           MakeArchive(ArchiveFormat::kZipDeflate, {{"README.TXT", "x"}, {"FILE_ID.DIZ", box}})},
      {"seed_zip_stored_sdi",
       Choice(0) + MakeArchive(ArchiveFormat::kZipStored, {{"desc.sdi", mixed}})},
      {"seed_zip_both", Choice(2) + MakeArchive(ArchiveFormat::kZipDeflate,
                                                {{"DESC.SDI", "sdi"}, {"file_id.diz", Lines(3)}})},
      {"seed_zip_encrypted",
       Choice(1) + MakeArchive(ArchiveFormat::kZipEncrypted, {{"FILE_ID.DIZ", box}})},
      {"seed_zip_nested",
       Choice(3) + MakeArchive(ArchiveFormat::kZipDeflate, {{"GAME/FILE_ID.DIZ", Lines(2)}})},
      {"seed_7z_lines", Choice(2) + MakeArchive(ArchiveFormat::kSevenZip,
                                                {{"GAME.EXE", "MZ"}, {"FILE_ID.DIZ", Lines(25)}})},
      {"seed_tar_dot", Choice(1) + MakeArchive(ArchiveFormat::kTar, {{"./FILE_ID.DIZ", controls}})},
      {"seed_targz_lines",
       Choice(0) + MakeArchive(ArchiveFormat::kTarGzip, {{"FILE_ID.DIZ", Lines(25)}})},
      {"seed_cpio_controls",
       Choice(3) + MakeArchive(ArchiveFormat::kCpio, {{"FILE_ID.DIZ", controls}})},
      {"seed_lha_box",
       Choice(1) + MakeArchive(ArchiveFormat::kLhaStored, {{"README", "x"}, {"FILE_ID.DIZ", box}})},
      {"seed_zip_small_room",
       Choice(1, 40) + MakeArchive(ArchiveFormat::kZipDeflate, {{"FILE_ID.DIZ", Lines(12)}})},
      {"seed_zip_too_large",
       Choice(0) + MakeArchive(ArchiveFormat::kZipDeflate, {{"FILE_ID.DIZ", "big", 70000}})},
      {"seed_text_only", Choice(1, 30) + mixed + controls},
      {"seed_gzip_text", Choice(0) + tolv::testing::Gzip(Lines(4))},
  };
  for (const auto& seed : seeds) {
    std::ofstream file(std::string(argv[1]) + "/" + seed.name, std::ios::binary);
    file.write(seed.bytes.data(), static_cast<std::streamsize>(seed.bytes.size()));
    // A failed open also leaves the stream failed, so a folder that does not exist is reported
    // here; seeds written before it stay.
    if (!file) {
      std::fprintf(stderr, "%s: cannot write\n", seed.name);
      return 1;
    }
  }
  return 0;
}
