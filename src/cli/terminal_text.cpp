/*
 * Escapes text for a terminal by walking it one UTF-8 sequence at a time. A valid sequence passes
 * through unless it is a backslash, a C0 or C1 control, DEL or a text-direction control; those
 * become C-style escapes. A byte that does not start a valid sequence becomes "\xNN", and the walk
 * resumes at the next byte. CountOf adds "s" to the noun for every count except one.
 */
#include "cli/terminal_text.hpp"

#include <cstdint>
#include <cstdio>

namespace tesselink {
namespace {

std::string Hex(const char* format, unsigned value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// The length of the UTF-8 sequence at the start of `text` and its code point, or 0 when the
// bytes there are not UTF-8 (a stray continuation byte, an overlong or cut sequence, a
// surrogate, a code point beyond U+10FFFF).
std::size_t Utf8Sequence(std::string_view text, std::uint32_t& codePoint) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // Reads byte 0 without a size check; TerminalSafe calls this only while text is non-empty.
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  std::uint32_t minimum = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    minimum = 0x80;
    codePoint = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    minimum = 0x800;
    codePoint = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    minimum = 0x10000;
    codePoint = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits. E2 80 AE gives 0x2, then 0x80, then 0x202E.
    codePoint = (codePoint << 6) | (byte(i) & 0x3F);
  }
  if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return 0;
  }
  return length;
}

// Covers the Arabic letter mark, LRM and RLM, the embeddings and overrides U+202A–U+202E, and the
// isolates U+2066–U+2069.
bool ChangesTextDirection(std::uint32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string TerminalSafe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    std::uint32_t c = 0;
    const std::size_t length = Utf8Sequence(text, c);
    if (length == 0) {
      // Only the first byte is escaped, so the valid text after a cut sequence is decoded again
      // from the next byte.
      out += Hex("\\x%02x", static_cast<unsigned char>(text.front()));
      text.remove_prefix(1);
      continue;
    }
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case 0x1B:
        out += "\\e";
        break;
      default:
        // The remaining C0 controls and DEL are shown as two hex digits, for example BEL as
        // "\x07".
        if (c < 0x20 || c == 0x7F) {
          out += Hex("\\x%02x", c);
        } else if ((c >= 0x80 && c <= 0x9F) || ChangesTextDirection(c)) {
          out += Hex("\\u%04x", c);
        } else {
          out += text.substr(0, length);
        }
    }
    text.remove_prefix(length);
  }
  return out;
}

std::string CountOf(std::uint64_t count, std::string_view noun) {
  // A count of 1 gives "1 frame"; 0 and 2 give "0 frames" and "2 frames".
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

}  // namespace tesselink
