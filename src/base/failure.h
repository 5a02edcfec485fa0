// The one road for a failed run: the failing statement throws a Failure, the entry
// of the program catches it once, writes the report and ends the run.
#pragma once

#include <cstdint>
#include <exception>
#include <span>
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

/// The module of every source file of the program, by the file's own name: the
/// 8-character name a failure report gives ("DOSKIT  ", "QUICKSTR", "SEARCH  ", or the
/// main module "TOLV0424"). Set here, file by file, so that moving a file to another
/// folder never changes what its reports say.
struct SourceModule {
  std::string_view file;  // the file's name, without its folder
  std::string_view module;
};
std::span<const SourceModule> SourceModules();

/// The module of the source file at this path (its folder is not looked at); the main
/// module for a file the table does not hold.
std::string_view ModuleOf(const char* file);

/// "XXXX:XXXX": a hash of the file's own name, then its line. The same statement gives
/// the same address in every run and every build of the same source.
std::string AddressOf(CallSite site);

/// What a failure is about, for the sysop's line on standard error: the name as the
/// configuration or FILES.BBS wrote it ("C:\BBS\UP\FILES.BBS", or "TOLV.CFG:3" with
/// its line), and what it came to on Linux ("/BBS/UP/FILES.BBS", or the component
/// that was not found: "no directory \"UP\" in /BBS"). Both empty when not known.
struct FailureSubject {
  std::string name;
  std::string detail;
};

class Failure : public std::exception {
 public:
  Failure(FailureNumber number, CallSite site, FailureSubject subject = {});

  FailureNumber number() const { return number_; }
  std::string_view message() const { return FailureMessage(static_cast<int>(number_)); }
  const std::string& module() const { return module_; }
  const std::string& address() const { return address_; }
  const char* what() const noexcept override;
  const FailureSubject& subject() const { return subject_; }
  /// Names what the failure is about, unless the statement that failed named it
  /// already: the file a failing operation worked on is known only further up.
  void About(const FailureSubject& subject);

 private:
  FailureNumber number_;
  std::string module_;
  std::string address_;
  FailureSubject subject_;
};

/// Ends the run with the failure: throws a Failure for the calling statement.
[[noreturn]] void Fail(FailureNumber number, CallSite site = CallSite::Here());
/// The same, saying what the failure is about.
[[noreturn]] void Fail(FailureNumber number, FailureSubject subject,
                       CallSite site = CallSite::Here());

}  // namespace tolv
