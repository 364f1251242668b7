// libFuzzer entry: the input is a whole project file (LZMA header, data).
#include <cstddef>
#include <cstdint>

#include "fuzz_import.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tesselink::ImportProjectFileBytes({data, size});
  return 0;
}
