#include "textio/field_input.h"

#include <cstring>

namespace tolv {
namespace {

constexpr unsigned char kCr = '\r';
constexpr unsigned char kLf = '\n';

[[noreturn]] void FailPastEnd(FileChannel& channel, CallSite site) {
  Fail(FailureNumber::kInputPastEndOfFile,
       channel.SubjectAtLine(channel.Offset(), "the file ends where more was expected"), site);
}

// `reach` is the offset up to which the text has been taken, or would be.
[[noreturn]] void FailTooLong(FileChannel& channel, std::string_view what, std::int64_t reach,
                              CallSite site) {
  Fail(FailureNumber::kIllegalFunctionCall,
       channel.SubjectAtLine(reach, std::string(what) + " longer than 32767 bytes"), site);
}

void Collect(FileChannel& channel, std::string& value, unsigned char byte, std::string_view what,
             CallSite site) {
  if (value.size() == kLongestString) FailTooLong(channel, what, channel.Offset(), site);
  value.push_back(static_cast<char>(byte));
}

bool IsLineEnd(unsigned char byte) { return byte == kCr || byte == kLf; }

bool EndsPlainRun(unsigned char byte) {
  return byte == kCr || byte == kLf || byte == 0 || byte == 26;
}

// How many bytes at the start of the block are ordinary: up to the first CR, LF, NUL or
// Ctrl-Z. A line end is looked for among the next few hundred bytes at once, and the
// bytes before it are then checked in one pass; only a long line, or one with a NUL
// or a Ctrl-Z, is walked byte by byte.
std::size_t PlainRun(std::string_view block) {
  const std::string_view window = block.substr(0, 512);
  std::size_t end = window.size();
  for (char lineEnd : {'\r', '\n'})
    if (const void* at = std::memchr(window.data(), lineEnd, end))
      end = static_cast<std::size_t>(static_cast<const char*>(at) - window.data());
  if (end < window.size()) {
    int others = 0;
    for (std::size_t i = 0; i < end; ++i) {
      auto c = static_cast<unsigned char>(window[i]);
      others += (c == 0) | (c == 26);
    }
    if (others == 0) return end;
  }
  std::size_t plain = 0;
  while (plain < block.size() && !EndsPlainRun(static_cast<unsigned char>(block[plain]))) ++plain;
  return plain;
}

// A CR or an LF has ended the line: the other one of the pair right after it belongs
// to the same line end (CR LF, LF CR); a second of the same kind ends the next line.
void ConsumeRestOfLineEnd(FileChannel& channel, unsigned char first, CallSite site) {
  auto next = channel.TakeByte(site);
  if (next && (*next == first || !IsLineEnd(*next))) channel.PushBack();
}

}  // namespace

bool AtEndOfFile(FileChannel& channel, CallSite site) {
  if (!channel.TakeByte(site)) return true;
  channel.PushBack();
  return false;
}

std::string ReadField(FileChannel& channel, CallSite site) {
  auto byte = channel.TakeByte(site);
  if (!byte) FailPastEnd(channel, site);
  while (*byte == ' ') {
    byte = channel.TakeByte(site);
    if (!byte) FailPastEnd(channel, site);
  }

  std::string value;
  if (*byte == '"') {
    for (;;) {
      byte = channel.TakeByte(site);
      if (!byte) return value;
      if (*byte == '"') break;
      if (*byte != 0) Collect(channel, value, *byte, "a field", site);
    }
    do byte = channel.TakeByte(site);
    while (byte && *byte == ' ');
    if (!byte || *byte == ',') return value;
    if (IsLineEnd(*byte))
      ConsumeRestOfLineEnd(channel, *byte, site);
    else
      channel.PushBack();
    return value;
  }

  for (; byte; byte = channel.TakeByte(site)) {
    if (*byte == ',') break;
    if (IsLineEnd(*byte)) {
      ConsumeRestOfLineEnd(channel, *byte, site);
      break;
    }
    if (*byte != 0) Collect(channel, value, *byte, "a field", site);
  }

  std::size_t start = value.find_first_not_of(" \t");
  if (start == std::string::npos) return {};
  if (value[start] == '"') {
    std::size_t close = value.find('"', start + 1);
    return value.substr(start + 1,
                        close == std::string::npos ? std::string::npos : close - start - 1);
  }
  std::size_t end = value.find_last_not_of(' ');
  return value.substr(start, end + 1 - start);
}

std::string ReadLine(FileChannel& channel, CallSite site) {
  // Most lines stand whole in the block read, ordinary bytes up to a line end whose
  // next byte is there too: taken in one piece.
  if (std::string_view block = channel.Buffered(); !block.empty()) {
    std::size_t plain = PlainRun(block);
    if (plain + 1 < block.size() && plain <= kLongestString && IsLineEnd(block[plain])) {
      auto end = static_cast<unsigned char>(block[plain]);
      auto after = static_cast<unsigned char>(block[plain + 1]);
      std::string line(block.data(), plain);
      channel.Skip(plain + (IsLineEnd(after) && after != end ? 2 : 1));
      return line;
    }
  }
  auto byte = channel.TakeByte(site);
  if (!byte) FailPastEnd(channel, site);
  channel.PushBack();
  std::string value;
  for (;;) {
    // The ordinary bytes up to the next CR, LF, NUL or Ctrl-Z in one piece.
    std::string_view block = channel.Buffered();
    std::size_t plain = PlainRun(block);
    if (plain > 0) {
      if (value.size() + plain > kLongestString)
        FailTooLong(channel, "a line", channel.Offset() + static_cast<std::int64_t>(plain), site);
      value.append(block.data(), plain);
      channel.Skip(plain);
      continue;
    }
    byte = channel.TakeByte(site);
    if (!byte) break;
    if (IsLineEnd(*byte)) {
      ConsumeRestOfLineEnd(channel, *byte, site);
      break;
    }
    if (*byte != 0) Collect(channel, value, *byte, "a line", site);
  }
  return value;
}

}  // namespace tolv
