#include "web/escaping.hpp"

namespace tesselink {

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\r':
        out += "&#13;";
        break;
      case '\n':
        out += "&#10;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace {

// The length of the UTF-8 sequence that starts at `at`, or 0 when the bytes there are not one
// (a stray continuation byte, a cut or overlong sequence, a surrogate, beyond U+10FFFF).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string FileNameAsUrl(std::string_view fileName) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(fileName.size());
  for (std::size_t i = 0; i < fileName.size();) {
    const char c = fileName[i];
    const auto byte = static_cast<unsigned char>(c);
    // A name that is not UTF-8 (a Latin-1 "caf\xE9") cannot stand in a UTF-8 page as it is:
    // the browser would read another name. Percent-encoded, its bytes reach the file.
    const std::size_t sequence = Utf8SequenceLength(fileName, i);
    if (sequence > 1) {
      out.append(fileName.substr(i, sequence));
      i += sequence;
      continue;
    }
    const bool reserved = sequence == 0 || byte < 0x20 || byte == 0x7F || c == '%' || c == '#' ||
                          c == '?' || c == '"' || c == '\'' || c == '\\' || c == '<' || c == '>' ||
                          c == '&';
    if (reserved) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
    ++i;
  }
  return out;
}

std::string EscapeChapterTitle(std::string_view title) {
  std::string out;
  out.reserve(title.size());
  for (std::size_t i = 0; i < title.size(); ++i) {
    const char c = title[i];
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\\':
        out += "&#92;";
        break;
      case '\r':
        if (i + 1 < title.size() && title[i + 1] == '\n') ++i;  // CR LF is one line break
        out += ' ';
        break;
      case '\n':
        out += ' ';
        break;
      default:
        // U+2028 and U+2029 end a line inside a script string too.
        if (title.substr(i, 3) == "\xE2\x80\xA8" || title.substr(i, 3) == "\xE2\x80\xA9") {
          out += ' ';
          i += 2;
        } else {
          out += c;
        }
    }
  }
  return out;
}

}  // namespace tesselink
