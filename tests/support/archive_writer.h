// Archives made by the tests themselves, with libarchive's write side, in memory.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tolv::testing {

enum class ArchiveFormat {
  kZipStored,
  kZipDeflate,
  kZipEncrypted,  // deflate, traditional PKWARE encryption, passphrase "secret"
  kSevenZip,
  kTar,
  kTarGzip,
  kTarXz,
  kCpio,
  kLhaStored,  // level-0 headers, method -lh0-: laid out here, libarchive cannot write LHA
};

struct ArchiveMember {
  std::string name;
  std::string bytes;
  std::size_t zeros = 0;  // that many zero bytes follow the bytes
  bool folder = false;
};

/// The bytes of an archive holding the members, in order.
std::string MakeArchive(ArchiveFormat format, const std::vector<ArchiveMember>& members);

/// One gzip member holding the bytes.
std::string Gzip(const std::string& bytes);

/// The xz stream with the dictionary its first block declares changed to the one the
/// LZMA2 properties byte gives (35: 768 MiB), the block header's CRC32 made to fit:
/// a decoder allocates that dictionary before it decodes a byte.
std::string WithXzDictionary(std::string xz, unsigned char dictionaryByte);

/// A ustar header (one 512-byte block) of a regular file of the size.
std::string TarHeader(const std::string& name, unsigned long long size);

}  // namespace tolv::testing
