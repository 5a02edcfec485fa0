// What a reader of an HTML page sees in it, for the tests of the HTML listing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolv::testing {

/// The text of the document's first <pre> element as a reader of the serialised DOM
/// sees it: the tags dropped, the character references decoded, and the line feed
/// that an HTML parser drops right after the start tag dropped.
std::string PreText(std::string_view html);

/// The class attribute of the span that holds the text (the first place it occurs),
/// or nothing when the text is not directly inside a span.
std::optional<std::string> ClassOfSpanWith(std::string_view html, std::string_view text);

}  // namespace tolv::testing
