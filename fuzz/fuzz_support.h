// What the fuzz targets share: a scratch folder for the process, files written
// fresh for every input, a print channel that keeps what it is given, and a reader
// that takes values from the input bytes.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "textio/print.h"

namespace tolv::fuzz {

/// A violated invariant: the fuzzer reports a crash with the input that caused it.
[[noreturn]] inline void Violation(const char* what) {
  std::fprintf(stderr, "invariant violated: %s\n", what);
  __builtin_trap();
}

inline void Require(bool holds, const char* what) {
  if (!holds) Violation(what);
}

/// One folder for the whole process, removed when it ends. Every input writes its
/// files into it afresh and removes them again.
class ScratchFolder {
 public:
  static const std::string& Path() {
    static ScratchFolder folder;
    return folder.path_;
  }

 private:
  ScratchFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/tolvfuzzXXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) Violation("cannot create the scratch folder");
    path_ = pattern;
  }
  ~ScratchFolder() { rmdir(path_.c_str()); }

  std::string path_;
};

/// A file of the scratch folder holding exactly the bytes; removed when it goes.
class ScratchFile {
 public:
  ScratchFile(std::string_view name, std::string_view bytes)
      : path_(ScratchFolder::Path() + "/" + std::string(name)) {
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    if (file == nullptr) Violation("cannot create a scratch file");
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
      Violation("cannot write a scratch file");
    std::fclose(file);
  }
  ~ScratchFile() { std::remove(path_.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

/// A print channel that keeps every byte it is given, as a file or the console would
/// receive them.
class MemoryChannel final : public PrintChannel {
 public:
  explicit MemoryChannel(int width = 255, std::string_view lineEnd = "\r\n")
      : width_(width), lineEnd_(lineEnd) {}

  int width() const override { return width_; }
  const std::string& bytes() const { return bytes_; }
  void Clear() {
    bytes_.clear();
    column_ = 0;
  }

  /// The column the channel must report: bytes of code 32 and above since the last
  /// CR, as every byte written so far has passed through Emit.
  int ExpectedColumn() const {
    std::size_t cr = bytes_.rfind('\r');
    std::size_t from = cr == std::string::npos ? 0 : cr + 1;
    int column = 0;
    for (std::size_t i = from; i < bytes_.size(); ++i)
      if (static_cast<unsigned char>(bytes_[i]) >= 32) ++column;
    return column;
  }

 protected:
  void Emit(std::string_view bytes) override { bytes_.append(bytes); }
  std::string_view LineEnd() const override { return lineEnd_; }

 private:
  int width_;
  std::string_view lineEnd_;
  std::string bytes_;
};

/// Takes values from the input bytes, front to back; past the end every value is 0.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return position_ >= size_; }
  std::size_t left() const { return empty() ? 0 : size_ - position_; }

  std::uint8_t Byte() { return empty() ? 0 : data_[position_++]; }

  std::uint64_t Bits(int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= std::uint64_t{Byte()} << (8 * i);
    return value;
  }

  std::int64_t Int64() { return static_cast<std::int64_t>(Bits(8)); }

  double Double() {
    std::uint64_t bits = Bits(8);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  float Single() {
    auto bits = static_cast<std::uint32_t>(Bits(4));
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  /// Up to `most` bytes, fewer when the input runs out.
  std::string_view Text(std::size_t most) {
    std::size_t length = most < left() ? most : left();
    std::string_view text(reinterpret_cast<const char*>(data_) + position_, length);
    position_ += length;
    return text;
  }

  /// Everything not taken yet.
  std::string_view Rest() { return Text(left()); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace tolv::fuzz
