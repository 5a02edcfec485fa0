/*
 * Turns a failure number and a place in the source into the exception that ends the run. Fail
 * throws a Failure, whose constructor works out the module and address texts at once from the call
 * site; code further up may then add the subject with About. Both texts depend on the file's name
 * without its folder, so moving a file changes neither.
 */
#include "base/failure.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/version.h"

namespace tolv {
namespace {

constexpr std::array<std::pair<int, std::string_view>, 21> kMessages{{
    {5, "Illegal function call"},    {13, "Type mismatch"},          {14, "Out of string space"},
    {24, "Device timeout"},          {25, "Device fault"},           {27, "Out of paper"},
    {52, "Bad file name or number"}, {53, "File not found"},         {54, "Bad file mode"},
    {55, "File already open"},       {57, "Device I/O error"},       {61, "Disk full"},
    {62, "Input past end of file"},  {64, "Bad file name"},          {67, "Too many files"},
    {68, "Device unavailable"},      {70, "Permission denied"},      {71, "Disk not ready"},
    {72, "Disk-media error"},        {75, "Path/File access error"}, {76, "Path not found"},
}};

std::string_view BaseName(const char* file) {
  std::string_view path(file);
  auto slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// CRC-16/CCITT: small, and spreads the file names of the source well enough that
// two files rarely share a segment.
std::uint16_t Crc16(std::string_view bytes) {
  // Starting from FFFF, each byte enters at the high end, and the casts drop what is shifted past
  // bit 15. An empty name gives FFFF.
  std::uint16_t crc = 0xFFFF;
  for (unsigned char byte : bytes) {
    crc = static_cast<std::uint16_t>(crc ^ (byte << 8));
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

}  // namespace

std::string_view FailureMessage(int number) {
  for (const auto& [n, text] : kMessages)
    if (n == number) return text;
  return "Unprintable error";
}

std::string_view ModuleOf(const char* file) {
  std::string_view name = BaseName(file);
  for (const SourceModule& source : SourceModules())
    if (source.file == name) return source.module;
  return kMainModule;
}

std::string AddressOf(CallSite site) {
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", Crc16(BaseName(site.file)),
                static_cast<unsigned>(site.line) & 0xFFFFu);
  return text;
}

Failure::Failure(FailureNumber number, CallSite site, FailureSubject subject)
    : number_(number),
      module_(ModuleOf(site.file)),
      address_(AddressOf(site)),
      subject_(std::move(subject)) {}

// Relies on each message being a string literal, since a string_view alone does not promise the
// closing NUL.
const char* Failure::what() const noexcept { return message().data(); }

void Failure::About(const FailureSubject& subject) {
  // The first naming wins, and a name or a detail alone is enough to keep it.
  if (subject_.name.empty() && subject_.detail.empty()) subject_ = subject;
}

void Fail(FailureNumber number, CallSite site) { throw Failure(number, site); }

void Fail(FailureNumber number, FailureSubject subject, CallSite site) {
  throw Failure(number, site, std::move(subject));
}

}  // namespace tolv
