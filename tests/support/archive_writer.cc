/*
 * Builds archives as byte strings in memory. Formats other than LHA go through libarchive:
 * MakeArchive configures a writer, feeds it the members one by one and closes it, while Collect
 * appends each block that comes out to the result. LHA, the tar header and the changed xz block
 * header are laid out byte by byte, with their checksums computed here so that a reader accepts
 * them. A writer has to be configured before it is opened, and its output is complete only after
 * the close. Failed libarchive steps that go through Check become exceptions.
 */
#include "support/archive_writer.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace tolv::testing {
namespace {

struct ArchiveFree {
  // The status of the free is dropped here, so the functions below close the archive themselves
  // first and check that.
  void operator()(struct archive* archive) const { archive_write_free(archive); }
};
struct EntryFree {
  void operator()(struct archive_entry* entry) const { archive_entry_free(entry); }
};

// The data pointer is the std::string handed to archive_write_open. Returning the full length
// tells libarchive that the whole block was taken.
la_ssize_t Collect(struct archive*, void* data, const void* buffer, size_t length) {
  static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), length);
  return static_cast<la_ssize_t>(length);
}

// libarchive's status codes fall as the trouble grows: ARCHIVE_WARN still passes, ARCHIVE_FAILED
// and ARCHIVE_FATAL throw. The error string can be null, hence the "?".
void Check(struct archive* archive, int status, const char* what) {
  if (status < ARCHIVE_WARN)
    throw std::runtime_error(std::string(what) + ": " +
                             (archive_error_string(archive) ? archive_error_string(archive) : "?"));
}

void SetFormat(struct archive* archive, ArchiveFormat format) {
  switch (format) {
    case ArchiveFormat::kZipStored:
      Check(archive, archive_write_set_format_zip(archive), "zip");
      // Options with the "zip:" prefix address the format's own module, so the format must be set
      // before them.
      Check(archive, archive_write_set_options(archive, "zip:compression=store"), "store");
      break;
    case ArchiveFormat::kZipDeflate:
      Check(archive, archive_write_set_format_zip(archive), "zip");
      Check(archive, archive_write_set_options(archive, "zip:compression=deflate"), "deflate");
      break;
    case ArchiveFormat::kZipEncrypted:
      Check(archive, archive_write_set_format_zip(archive), "zip");
      Check(archive, archive_write_set_options(archive, "zip:encryption=zipcrypt"), "zipcrypt");
      Check(archive, archive_write_set_passphrase(archive, "secret"), "passphrase");
      break;
    case ArchiveFormat::kSevenZip:
      Check(archive, archive_write_set_format_7zip(archive), "7zip");
      break;
    case ArchiveFormat::kTar:
      Check(archive, archive_write_set_format_ustar(archive), "ustar");
      break;
    case ArchiveFormat::kTarGzip:
      Check(archive, archive_write_set_format_ustar(archive), "ustar");
      Check(archive, archive_write_add_filter_gzip(archive), "gzip");
      break;
    case ArchiveFormat::kTarXz:
      Check(archive, archive_write_set_format_ustar(archive), "ustar");
      Check(archive, archive_write_add_filter_xz(archive), "xz");
      break;
    case ArchiveFormat::kCpio:
      Check(archive, archive_write_set_format_cpio_newc(archive), "cpio");
      break;
    // MakeArchive hands this format to MakeLha before it would get here.
    case ArchiveFormat::kLhaStored:
      throw std::logic_error("LHA is not written by libarchive");
  }
}

// CRC-16 of LHA: polynomial 0x8005, reflected, starting at 0.
unsigned Crc16(const std::string& bytes) {
  unsigned crc = 0;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    // Bits leave at the low end because the form is reflected. The single byte 0x01 gives 0xC0C1;
    // empty data gives 0.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

// CRC-32 of xz (and ZIP): polynomial 0xEDB88320, reflected.
unsigned long Crc32(const std::string& bytes) {
  // unsigned long may be wider than 32 bits, but no step sets a bit above the low 32, so no mask
  // is needed.
  unsigned long crc = 0xFFFFFFFF;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return crc ^ 0xFFFFFFFF;
}

void PutLittleEndian(std::string& bytes, unsigned long value, int width) {
  // Lowest byte first: 0x1234 with width 2 becomes 34 12. Bytes of the value beyond the width are
  // dropped.
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A level-0 header: its size and sum, "-lh0-", both sizes, DOS time, attribute, level,
// the name and the CRC of the data; then the data, stored. A zero byte ends the archive.
std::string MakeLha(const std::vector<ArchiveMember>& members) {
  std::string archive;
  for (const ArchiveMember& member : members) {
    // The header's size is kept in one byte: 22 fixed bytes and a name of at most 200 make 222,
    // which fits.
    if (member.folder || member.name.size() > 200) throw std::logic_error("not in LHA here");
    const std::string data = member.bytes + std::string(member.zeros, '\0');
    std::string header = "-lh0-";
    // Stored data is not packed, so the packed and the original size are the same number.
    PutLittleEndian(header, data.size(), 4);
    PutLittleEndian(header, data.size(), 4);
    PutLittleEndian(header, 0x5A210000, 4);
    header += '\x20';
    header += '\0';
    header += static_cast<char>(member.name.size());
    header += member.name;
    PutLittleEndian(header, Crc16(data), 2);
    // The sum is taken modulo 256 over the header without the two bytes put in front of it. The
    // size byte leaves those two out as well.
    unsigned sum = 0;
    for (unsigned char byte : header) sum += byte;
    archive += static_cast<char>(header.size());
    archive += static_cast<char>(sum & 0xFF);
    archive += header + data;
  }
  return archive + '\0';
}

}  // namespace

std::string MakeArchive(ArchiveFormat format, const std::vector<ArchiveMember>& members) {
  if (format == ArchiveFormat::kLhaStored) return MakeLha(members);
  // Declared before the archive and so destroyed after it: when a Check throws, freeing the
  // archive may still write through Collect into this string.
  std::string bytes;
  std::unique_ptr<struct archive, ArchiveFree> archive(archive_write_new());
  SetFormat(archive.get(), format);
  // Whole blocks of a tape are no use here: the archive ends where its data ends.
  archive_write_set_bytes_in_last_block(archive.get(), 1);
  Check(archive.get(), archive_write_open(archive.get(), &bytes, nullptr, Collect, nullptr),
        "open");
  const std::string zeros(64 * 1024, '\0');
  for (const ArchiveMember& member : members) {
    std::unique_ptr<struct archive_entry, EntryFree> entry(archive_entry_new());
    archive_entry_set_pathname(entry.get(), member.name.c_str());
    archive_entry_set_filetype(entry.get(), member.folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry.get(), member.folder ? 0755 : 0644);
    archive_entry_set_mtime(entry.get(), 1700000000, 0);
    // The size goes out with the header, ahead of the data, so it must equal what the two writing
    // steps below deliver.
    archive_entry_set_size(entry.get(),
                           static_cast<la_int64_t>(member.bytes.size() + member.zeros));
    Check(archive.get(), archive_write_header(archive.get(), entry.get()), "header");
    if (!member.bytes.empty() &&
        archive_write_data(archive.get(), member.bytes.data(), member.bytes.size()) < 0)
      Check(archive.get(), ARCHIVE_FATAL, "data");
    // Long runs of zeros go out in pieces of one shared buffer instead of being built whole:
    // 150000 zeros are written as 65536, 65536 and 18928.
    for (std::size_t left = member.zeros; left > 0;) {
      std::size_t part = std::min(left, zeros.size());
      if (archive_write_data(archive.get(), zeros.data(), part) < 0)
        Check(archive.get(), ARCHIVE_FATAL, "zeros");
      left -= part;
    }
  }
  // Closing writes what belongs at the end of the archive, such as the zip directory, so the bytes
  // are not usable before this.
  Check(archive.get(), archive_write_close(archive.get()), "close");
  return bytes;
}

std::string Gzip(const std::string& data) {
  std::string bytes;
  std::unique_ptr<struct archive, ArchiveFree> archive(archive_write_new());
  // The raw format adds no container around its single entry, so the output is the gzip stream
  // alone.
  Check(archive.get(), archive_write_set_format_raw(archive.get()), "raw");
  Check(archive.get(), archive_write_add_filter_gzip(archive.get()), "gzip");
  archive_write_set_bytes_in_last_block(archive.get(), 1);
  Check(archive.get(), archive_write_open(archive.get(), &bytes, nullptr, Collect, nullptr),
        "open");
  std::unique_ptr<struct archive_entry, EntryFree> entry(archive_entry_new());
  archive_entry_set_pathname(entry.get(), "data");
  archive_entry_set_filetype(entry.get(), AE_IFREG);
  archive_entry_set_size(entry.get(), static_cast<la_int64_t>(data.size()));
  Check(archive.get(), archive_write_header(archive.get(), entry.get()), "header");
  if (!data.empty() && archive_write_data(archive.get(), data.data(), data.size()) < 0)
    Check(archive.get(), ARCHIVE_FATAL, "data");
  Check(archive.get(), archive_write_close(archive.get()), "close");
  return bytes;
}

std::string WithXzDictionary(std::string xz, unsigned char dictionaryByte) {
  // The stream header is 12 bytes; the block header after it begins with its size in
  // 4-byte units less one and its flags, then the sizes the flags announce (each a
  // variable-length number), then the filter: LZMA2 (0x21), one byte of properties.
  const std::size_t start = 12;
  // The literal is split after \xFD because the 7 would otherwise be read as a further hex digit.
  // The explicit length 6 takes in the zero byte.
  if (xz.size() < start + 8 || xz.compare(0, 6,
                                          "\xFD"
                                          "7zXZ\0",
                                          6) != 0)
    throw std::logic_error("not an xz stream");
  // A size byte of 2 means (2 + 1) * 4 = 12 bytes, the CRC32 at the end included.
  const std::size_t size = (static_cast<unsigned char>(xz[start]) + 1u) * 4u;
  const unsigned flags = static_cast<unsigned char>(xz[start + 1]);
  // The low two bits hold the number of filters less one.
  if ((flags & 3) != 0) throw std::logic_error("more than one filter");
  std::size_t at = start + 2;
  // Each size that is present is skipped byte by byte: a set high bit means that another byte of
  // the number follows. With neither flag set, the filter starts at offset 14.
  for (unsigned present : {0x40u, 0x80u})
    if ((flags & present) != 0)
      while ((static_cast<unsigned char>(xz[at++]) & 0x80) != 0) {
      }
  if (xz[at] != 0x21 || xz[at + 1] != 1) throw std::logic_error("not LZMA2");
  xz[at + 2] = static_cast<char>(dictionaryByte);
  std::string crc;
  // The CRC covers the header except its own last four bytes: for a 12-byte header, bytes 12 to 19
  // are summed and 20 to 23 replaced. The length of the stream stays the same.
  PutLittleEndian(crc, Crc32(xz.substr(start, size - 4)), 4);
  xz.replace(start + size - 4, 4, crc);
  return xz;
}

std::string TarHeader(const std::string& name, unsigned long long size) {
  // Filling with zeros first gives the shorter fields their terminators, as put copies only the
  // text itself.
  std::string block(512, '\0');
  auto put = [&](std::size_t offset, const std::string& text) {
    std::memcpy(block.data() + offset, text.data(), text.size());
  };
  // Numbers are padded with zeros to the width: size 1000 at width 11 becomes "00000001750".
  // Eleven digits hold sizes below 8 GiB.
  auto octal = [](unsigned long long value, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*llo", width, value);
    return std::string(text);
  };
  put(0, name.substr(0, 100));
  put(100, octal(0644, 7));
  put(108, octal(0, 7));
  put(116, octal(0, 7));
  put(124, octal(size, 11));
  put(136, octal(1700000000, 11));
  // The checksum is defined with its own field read as eight spaces, so these must be in place
  // before the sum is taken.
  put(148, std::string(8, ' '));
  block[156] = '0';
  // Split so that \0 does not swallow the digits after it; the length 8 keeps the zero byte inside
  // the string.
  put(257, std::string("ustar\0"
                       "00",
                       8));
  unsigned sum = 0;
  for (unsigned char c : block) sum += c;
  // Six digits are enough, since 512 bytes of 255 add up to 130560, octal 377000. A zero byte and
  // a space then fill the rest of the field.
  put(148, octal(sum, 6));
  block[154] = '\0';
  block[155] = ' ';
  return block;
}

}  // namespace tolv::testing
