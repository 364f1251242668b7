#pragma once

#include <string>
#include <string_view>

namespace tesselink {

// Text for an HTML element or a double-quoted attribute: & < > " become character references,
// and line breaks become numeric references so that the text stays on its line.
std::string EscapeHtml(std::string_view text);

// A file name as a relative URL that loads exactly that file, safe as it stands inside a
// double-quoted script string and a double-quoted attribute: the characters that URLs reserve
// (% # ?), the quoting and markup characters (" ' \ < > &) and control characters are
// percent-encoded, as are bytes that are not UTF-8 (a name from a Latin-1 system); everything
// else, including UTF-8 sequences, is kept.
std::string FileNameAsUrl(std::string_view fileName);

// The text of a chapter button for a picture title, safe inside the animation script's string
// and the page: & " ' < > and backslash become character references, line breaks a space.
std::string EscapeChapterTitle(std::string_view title);

}  // namespace tesselink
