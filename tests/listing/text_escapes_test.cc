#include "listing/text_escapes.h"

#include <gtest/gtest.h>

#include <string>

namespace tolv {
namespace {

using namespace std::string_view_literals;

// An "&amp;" in the input is escaped again, since the input is text and not markup. CR needs a
// reference because an HTML parser turns a raw one into LF. U+0080 stays raw: browsers show the
// reference &#x80; as the euro sign.
TEST(TextEscapes, HtmlText) {
  const struct {
    std::string_view text;
    std::string_view html;
  } cases[] = {
      {"", ""},
      {"GAME.ZIP  A game", "GAME.ZIP  A game"},
      {"Tom & Jerry", "Tom &amp; Jerry"},
      {"&amp;", "&amp;amp;"},
      {"<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
      {"<a href=\"x\">", "&lt;a href=&quot;x&quot;&gt;"},
      {"\x1B[1;33mNEW", "&#x1B;[1;33mNEW"},
      {"a\tb\nc", "a\tb\nc"},
      {"line\r", "line&#x0D;"},
      {"\x01\x08\x1A\x1F\x7F", "&#x01;&#x08;&#x1A;&#x1F;&#x7F;"},
      {"A\0B"sv, "A&#xFFFD;B"},
      {"\u2554\u2550\u2557 M\u00FCller \u20AC", "\u2554\u2550\u2557 M\u00FCller \u20AC"},
      {"\u0081\u008D\u008F\u0090\u009D", "&#x81;&#x8D;&#x8F;&#x90;&#x9D;"},
      {"\u0080\u009F", "\u0080\u009F"},  // references HTML would show as other characters
      {"\u00A0\u00C2", "\u00A0\u00C2"},
  };
  for (const auto& c : cases) {
    std::string out = "<pre>";
    AppendHtmlText(c.text, out);
    EXPECT_EQ("<pre>" + std::string(c.html), out) << c.text;
  }
}

// The enclosing quotes are added by the function, so an empty text gives two quotes.
TEST(TextEscapes, JsonString) {
  const struct {
    std::string_view text;
    std::string_view json;
  } cases[] = {
      {"", R"("")"},
      {"GAME.ZIP", R"("GAME.ZIP")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\FILES\\", R"("C:\\FILES\\")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"\x1B[0m", R"("\u001b[0m")"},
      {"\x01\x1A\x1F", R"("\u0001\u001a\u001f")"},
      {"A\0B"sv, R"("A\u0000B")"},
      {"\x7F", "\"\x7F\""},
      {"</script> & 'x' /", R"("</script> & 'x' /")"},
      {"\u2554\u2550\u2557 \u0410 \u0081", "\"\u2554\u2550\u2557 \u0410 \u0081\""},
  };
  for (const auto& c : cases) {
    std::string out = "[";
    AppendJsonString(c.text, out);
    EXPECT_EQ("[" + std::string(c.json), out) << c.text;
  }
}

}  // namespace
}  // namespace tolv
