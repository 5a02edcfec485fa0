// The one road for a failed run: the failing statement throws a Failure, the entry
// of the program catches it once, writes the report and ends the run.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace tolv {

/// The failure numbers TOLV can meet, with the numbers its reports have always used.
enum class FailureNumber : std::uint8_t {
  kIllegalFunctionCall = 5,
  kTypeMismatch = 13,
  kOutOfStringSpace = 14,
  kDeviceTimeout = 24,
  kDeviceFault = 25,
  kOutOfPaper = 27,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

/// The message text of a failure number; "Unprintable error" for a number without one.
std::string_view FailureMessage(int number);

/// Where a failing statement stands in the source. Taken by default arguments, so an
/// operation that can fail reports the statement that called it.
struct CallSite {
  const char* file;
  int line;

  static constexpr CallSite Here(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    return CallSite{file, line};
  }
};

/// The 8-character module name of a source file: "DOSKIT  ", "QUICKSTR", "SEARCH  " for
/// the files of those folders, "TOLV0424" for every other part of the program.
std::string ModuleOf(const char* file);

/// "XXXX:XXXX": a hash of the file's own name, then its line. The same statement gives
/// the same address in every run and every build of the same source.
std::string AddressOf(CallSite site);

class Failure : public std::exception {
 public:
  Failure(FailureNumber number, CallSite site);

  FailureNumber number() const { return number_; }
  std::string_view message() const { return FailureMessage(static_cast<int>(number_)); }
  const std::string& module() const { return module_; }
  const std::string& address() const { return address_; }
  const char* what() const noexcept override;

 private:
  FailureNumber number_;
  std::string module_;
  std::string address_;
};

/// Ends the run with the failure: throws a Failure for the calling statement.
[[noreturn]] void Fail(FailureNumber number, CallSite site = CallSite::Here());

}  // namespace tolv
