// Text written into the HTML and JSON listings: escaped, so that no byte of a
// FILES.BBS or of a file name can ever become markup or syntax there.
#pragma once

#include <string>
#include <string_view>

namespace tolv {

/// Appends UTF-8 text as HTML character data, usable in an attribute value as well:
/// & < > " ' as &amp; &lt; &gt; &quot; &#39;; the controls U+0001-U+001F other than TAB
/// and LF, U+007F and the C1 controls U+0081, U+008D, U+008F, U+0090 and U+009D as
/// references ("&#x1B;"), so the page holds no control character; NUL, which HTML cannot
/// carry, as "&#xFFFD;". Every other byte is copied: the other C1 controls too, since HTML
/// reads their references as windows-1252 characters (no code page produces them).
void AppendHtmlText(std::string_view text, std::string& out);

/// Appends UTF-8 text as a JSON string (RFC 8259), quotes included: " and \ escaped,
/// controls below U+0020 as \b \f \n \r \t or \u00xx, every other byte copied.
void AppendJsonString(std::string_view text, std::string& out);

}  // namespace tolv
