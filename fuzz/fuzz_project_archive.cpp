// libFuzzer entry: the input is the ZIP archive that a project file decompresses to, so that
// the fuzzer reaches the archive and index readers without having to produce LZMA data.
#include <cstddef>
#include <cstdint>

#include "fuzz_import.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tesselink::ImportProjectArchiveBytes({data, size});
  return 0;
}
