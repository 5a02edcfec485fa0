#include "support/browser.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "support/temp_dir.h"

namespace tolv::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kSecondsAllowed = 120;

bool IsProgram(const fs::path& path) {
  return fs::is_regular_file(path) && ::access(path.c_str(), X_OK) == 0;
}

// Runs the program with the arguments, its standard output kept, its standard error
// (Chromium's own complaints about D-Bus and the like) dropped. The program and what
// it starts are a process group of their own, ended whole when time runs out.
BrowserResult Run(const std::vector<std::string>& arguments) {
  BrowserResult result;
  int output[2];
  if (::pipe(output) != 0) {
    result.problem = "pipe failed";
    return result;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::setpgid(0, 0);
    const int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    ::dup2(devnull, STDERR_FILENO);
    ::close(output[0]);
    ::close(output[1]);
    std::vector<char*> argv;
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  ::close(output[1]);
  if (child < 0) {
    ::close(output[0]);
    result.problem = "fork failed";
    return result;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kSecondsAllowed);
  char block[65536];
  bool timedOut = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd ready{output[0], POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) {
      timedOut = polled == 0;
      break;
    }
    const ssize_t got = ::read(output[0], block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    result.output.append(block, static_cast<std::size_t>(got));
  }
  ::close(output[0]);
  if (timedOut) ::kill(-child, SIGKILL);
  int waited = 0;
  ::waitpid(child, &waited, 0);
  if (timedOut) {
    result.problem = "Chromium did not finish within " + std::to_string(kSecondsAllowed) + " s";
  } else if (!WIFEXITED(waited) || WEXITSTATUS(waited) != 0) {
    result.problem = "Chromium ended with status " + std::to_string(waited);
  } else {
    result.ok = true;
  }
  return result;
}

void AppendDecoded(std::string_view reference, std::string& out) {
  auto appendUtf8 = [&out](unsigned long c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  };
  if (reference == "amp") return out.append("&"), void();
  if (reference == "lt") return out.append("<"), void();
  if (reference == "gt") return out.append(">"), void();
  if (reference == "quot") return out.append("\""), void();
  if (reference == "apos") return out.append("'"), void();
  if (reference == "nbsp") return appendUtf8(0xA0);
  if (reference.starts_with("#x") || reference.starts_with("#X"))
    return appendUtf8(std::strtoul(std::string(reference.substr(2)).c_str(), nullptr, 16));
  if (reference.starts_with("#"))
    return appendUtf8(std::strtoul(std::string(reference.substr(1)).c_str(), nullptr, 10));
  out += '&';
  out += reference;
  out += ';';
}

}  // namespace

std::optional<std::string> FindChromium() {
  if (const char* named = std::getenv("TOLV_CHROMIUM"); named != nullptr && *named != '\0')
    return IsProgram(named) ? std::optional<std::string>(named) : std::nullopt;
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::vector<std::string> searched;
  for (std::string folder; std::getline(folders, folder, ':');) searched.push_back(folder);
  for (const char* name : {"chromium", "chromium-browser"})
    for (const std::string& folder : searched)
      if (!folder.empty() && IsProgram(fs::path(folder) / name))
        return (fs::path(folder) / name).string();
  return std::nullopt;
}

BrowserResult DumpDom(const std::string& chromium, const fs::path& page) {
  TempDir profile;
  // A content setting of the profile, not a command-line switch: it blocks every
  // script of the page and still lets --dump-dom read the document.
  WriteBytes(profile.path() / "Default" / "Preferences",
             R"({"profile":{"default_content_setting_values":{"javascript":2}}})");
  std::vector<std::string> arguments = {chromium,
                                        "--headless",
                                        "--disable-gpu",
                                        "--disable-quic",
                                        "--no-first-run",
                                        "--disable-background-networking",
                                        "--disable-component-update",
                                        "--disable-sync",
                                        "--user-data-dir=" + profile.path().string()};
  if (::geteuid() == 0) arguments.push_back("--no-sandbox");
  arguments.push_back("--dump-dom");
  arguments.push_back("file://" + fs::absolute(page).string());
  return Run(arguments);
}

std::string PreText(std::string_view html) {
  std::size_t start = html.find("<pre");
  if (start == std::string_view::npos) return {};
  start = html.find('>', start);
  if (start == std::string_view::npos) return {};
  ++start;
  if (start < html.size() && html[start] == '\n') ++start;
  const std::size_t end = html.find("</pre>", start);
  std::string_view inside = html.substr(start, end == std::string_view::npos ? end : end - start);
  std::string text;
  for (std::size_t i = 0; i < inside.size(); ++i) {
    if (inside[i] == '<') {
      const std::size_t close = inside.find('>', i);
      if (close == std::string_view::npos) break;
      i = close;
    } else if (inside[i] == '&') {
      const std::size_t semicolon = inside.find(';', i);
      if (semicolon == std::string_view::npos) {
        text += inside.substr(i);
        break;
      }
      AppendDecoded(inside.substr(i + 1, semicolon - i - 1), text);
      i = semicolon;
    } else {
      text += inside[i];
    }
  }
  return text;
}

std::optional<std::string> ClassOfSpanWith(std::string_view html, std::string_view text) {
  const std::size_t at = html.find(text);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view before = html.substr(0, at);
  const std::size_t open = before.rfind("<span class=\"");
  if (open == std::string_view::npos) return std::nullopt;
  if (before.find('<', open + 1) != std::string_view::npos) return std::nullopt;
  const std::size_t from = open + 13;
  const std::size_t quote = before.find('"', from);
  if (quote == std::string_view::npos) return std::nullopt;
  return std::string(before.substr(from, quote - from));
}

}  // namespace tolv::testing
