// A real browser for the tests of the HTML listing: headless Chromium, with JavaScript
// off, reading a page and giving back the document it built.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tolv::testing {

/// The Chromium to run: the program that TOLV_CHROMIUM names, else "chromium" or
/// "chromium-browser" on PATH; nothing when there is none.
std::optional<std::string> FindChromium();

struct BrowserResult {
  bool ok = false;      // ran and ended with status 0 within the time allowed
  std::string output;   // its standard output
  std::string problem;  // why not, when not ok
};

/// Loads the file in headless Chromium, with a new empty profile whose settings block
/// JavaScript, and prints the document as Chromium built it (--dump-dom).
BrowserResult DumpDom(const std::string& chromium, const std::filesystem::path& page);

}  // namespace tolv::testing
