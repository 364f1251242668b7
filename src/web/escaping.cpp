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

std::string FileNameAsUrl(std::string_view fileName) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(fileName.size());
  for (const char c : fileName) {
    const auto byte = static_cast<unsigned char>(c);
    const bool reserved = byte < 0x20 || byte == 0x7F || c == '%' || c == '#' || c == '?' ||
                          c == '"' || c == '\'' || c == '\\' || c == '<' || c == '>' || c == '&';
    if (reserved) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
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
