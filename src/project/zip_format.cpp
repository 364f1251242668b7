#include "project/zip_format.hpp"

namespace tesselink::zip {
namespace {

char Normalised(char c) {
  if (c == '\\') return '/';
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c;
}

}  // namespace

bool SameEntryName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Normalised(a[i]) != Normalised(b[i])) return false;
  }
  return true;
}

}  // namespace tesselink::zip
