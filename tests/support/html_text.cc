/*
 * Takes text and class names out of serialised HTML by plain string search, without building a
 * tree. PreText walks the first pre element, skips tags and hands each character reference to
 * AppendDecoded. ClassOfSpanWith searches backwards from a text to the span that opens before it.
 */
#include "support/html_text.h"

#include <cstdlib>

#include "support/utf8.h"

namespace tolv::testing {
namespace {

// Takes the reference without its "&" and ";": "#x41" and "#65" both give "A". A name not listed
// here is put back as it was written.
void AppendDecoded(std::string_view reference, std::string& out) {
  auto appendUtf8 = [&out](unsigned long c) { AppendUtf8(static_cast<char32_t>(c), out); };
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

std::string PreText(std::string_view html) {
  std::size_t start = html.find("<pre");
  if (start == std::string_view::npos) return {};
  start = html.find('>', start);
  if (start == std::string_view::npos) return {};
  ++start;
  if (start < html.size() && html[start] == '\n') ++start;
  const std::size_t end = html.find("</pre>", start);
  // Without an end tag, npos as the length makes substr take everything that is left.
  std::string_view inside = html.substr(start, end == std::string_view::npos ? end : end - start);
  std::string text;
  for (std::size_t i = 0; i < inside.size(); ++i) {
    if (inside[i] == '<') {
      const std::size_t close = inside.find('>', i);
      // A tag that never closes ends the text.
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
  // The search runs over the raw HTML, so the text must be given as it is escaped there.
  const std::size_t at = html.find(text);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view before = html.substr(0, at);
  const std::size_t open = before.rfind("<span class=\"");
  if (open == std::string_view::npos) return std::nullopt;
  // Another "<" after the span's own means that a tag lies between it and the text, as in a span
  // that has already ended.
  if (before.find('<', open + 1) != std::string_view::npos) return std::nullopt;
  // 13 is the length of the searched start, up to and including the opening quote.
  const std::size_t from = open + 13;
  const std::size_t quote = before.find('"', from);
  if (quote == std::string_view::npos) return std::nullopt;
  return std::string(before.substr(from, quote - from));
}

}  // namespace tolv::testing
