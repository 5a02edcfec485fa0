/*
 * Escapes text for the HTML and JSON listings, one byte at a time, appending to a string the
 * caller owns. In both functions a switch deals with the characters that have a fixed replacement
 * and goes on to the next byte, so the tests after it see only what is left.
 */
#include "listing/text_escapes.h"

namespace tolv {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kLowerHexDigits[] = "0123456789abcdef";

// Writes exactly two digits, so the value must be below 256: 0x1B gives "&#x1B;".
void AppendHtmlReference(unsigned value, std::string& out) {
  out += "&#x";
  out += kHexDigits[value >> 4];
  out += kHexDigits[value & 15];
  out += ';';
}

// The C1 controls whose references HTML keeps; it reads the others as windows-1252.
bool KeepsC1Reference(unsigned value) {
  return value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D;
}

}  // namespace

void AppendHtmlText(std::string_view text, std::string& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Made unsigned first, as a signed char would turn bytes from 0x80 up negative and let them
    // pass the test for controls below.
    const auto byte = static_cast<unsigned char>(text[i]);
    switch (byte) {
      case '&':
        out += "&amp;";
        continue;
      case '<':
        out += "&lt;";
        continue;
      case '>':
        out += "&gt;";
        continue;
      case '"':
        out += "&quot;";
        continue;
      case '\'':
        out += "&#39;";
        continue;
      case '\t':
      case '\n':
        out += static_cast<char>(byte);
        continue;
      case 0:
        out += "&#xFFFD;";
        continue;
      default:
        break;
    }
    if (byte < 0x20 || byte == 0x7F) {
      AppendHtmlReference(byte, out);
    } else if (byte == 0xC2 && i + 1 < text.size() &&
               KeepsC1Reference(static_cast<unsigned char>(text[i + 1]))) {
      // UTF-8 writes U+0080 to U+00BF as C2 and then the code point's own value, so the second
      // byte is the number to print: C2 81 becomes "&#x81;". Both bytes are used up here.
      AppendHtmlReference(static_cast<unsigned char>(text[i + 1]), out);
      ++i;
    } else {
      out += static_cast<char>(byte);
    }
  }
}

void AppendJsonString(std::string_view text, std::string& out) {
  out += '"';
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\b':
        out += "\\b";
        continue;
      case '\f':
        out += "\\f";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      default:
        break;
    }
    if (byte < 0x20) {
      out += "\\u00";
      out += kLowerHexDigits[byte >> 4];
      out += kLowerHexDigits[byte & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace tolv
