// What a test needs to watch the program's output and its failures.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "textio/print.h"

namespace tolv::testing {

/// A stdio stream kept in memory, for the console.
class CapturedStream {
 public:
  CapturedStream() : file_(::open_memstream(&data_, &size_)) {}
  ~CapturedStream() {
    std::fclose(file_);
    std::free(data_);
  }
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;

  std::FILE* file() { return file_; }
  std::string Text() {
    std::fflush(file_);
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

/// A print channel that keeps what is written in `out`, as wide as a file.
class StringChannel final : public PrintChannel {
 public:
  std::string out;
  int width() const override { return 255; }

 private:
  void Emit(std::string_view bytes) override { out.append(bytes); }
};

/// The failure number that the body ends with, 0 when it ends normally.
inline int FailureOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const Failure& failure) {
    return static_cast<int>(failure.number());
  }
  return 0;
}

}  // namespace tolv::testing
