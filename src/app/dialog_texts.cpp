/*
 * Plain string and number conversions for the toolkit's dialogs: filter and suffix forms for file
 * dialogs, line breaks for message boxes, and progress counts scaled into int. Each function
 * depends only on its arguments.
 */
#include "app/dialog_texts.hpp"

#include <algorithm>
#include <limits>

namespace tesselink {
namespace {

// Returns the text up to the next '|' and moves `rest` past that bar. For example, "A|*.a|B" gives
// "A" and leaves "*.a|B". With no bar, the whole rest is returned and `rest` becomes empty.
std::string_view NextField(std::string_view& rest) {
  const std::size_t bar = rest.find('|');
  const std::string_view field = rest.substr(0, bar);
  rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
  return field;
}

}  // namespace

std::string DialogFilter(std::string_view filter) {
  std::string result;
  std::string_view rest = filter;
  // Each pass takes a description and its patterns. For example, "Text|*.txt|All|*" gives "Text
  // (*.txt);;All (*)". A lone trailing description gets empty patterns: "X ()".
  while (!rest.empty()) {
    const std::string_view description = NextField(rest);
    std::string patterns(NextField(rest));
    std::replace(patterns.begin(), patterns.end(), ';', ' ');
    if (!result.empty()) result += ";;";
    result += std::string(description) + " (" + patterns + ")";
  }
  return result;
}

std::string DialogSuffix(std::string_view defaultExtension) {
  if (!defaultExtension.empty() && defaultExtension.front() == '.') {
    defaultExtension.remove_prefix(1);
  }
  return std::string(defaultExtension);
}

std::string MessageBoxText(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      result += '\n';
      // A CR LF pair gives a single LF, and a lone CR gives an LF, so "a\r\n\rb" becomes "a\n\nb".
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      result += text[i];
    }
  }
  return result;
}

BarSteps ProgressBarSteps(std::uint64_t done, std::uint64_t total) {
  constexpr std::uint64_t kIntMax = std::numeric_limits<int>::max();
  done = std::min(done, total);
  // Halves both numbers until the total fits, and done was clamped to total first. For example,
  // (2^31, 2^32) becomes (2^30, 2^31).
  while (total > kIntMax) {
    total >>= 1;
    done >>= 1;
  }
  return BarSteps{static_cast<int>(done), static_cast<int>(total)};
}

}  // namespace tesselink
