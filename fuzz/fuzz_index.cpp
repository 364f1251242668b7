// libFuzzer entry: the input is the text of a project index ("Index.ini"), read as an import
// reads it: parsed, then turned into frames whose pictures come from a small set of entries.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "model/cursor_types.hpp"
#include "model/png_codec.hpp"
#include "project/project_index.hpp"

namespace {

const std::vector<std::uint8_t>& SomePng() {
  static const std::vector<std::uint8_t> png = [] {
    tesselink::PixelImage image(3, 2);
    image.Fill(tesselink::Opaque(1, 2, 3));
    return tesselink::EncodePng(image);
  }();
  return png;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<tesselink::IndexFrame> index = tesselink::ParseProjectIndex(text);

  // Pictures exist for even frames only; cursor pictures, of two sizes, for every third.
  tesselink::PictureSource source;
  source.pictureBytes = [](std::size_t i) {
    if (i % 2 != 0) throw std::runtime_error("no picture");
    return SomePng();
  };
  source.cursorPicture = [](std::size_t i) -> std::optional<tesselink::PixelImage> {
    if (i % 3 != 0) return std::nullopt;
    return tesselink::PixelImage(i % 2 == 0 ? 64 : 32, 64);
  };
  tesselink::Recording recording;
  try {
    tesselink::ReadProjectFrames(index, source, recording);
  } catch (const std::runtime_error&) {
  }
  // Every frame that came in holds values within the recording's ranges.
  for (const tesselink::TScreenshot& frame : recording.Frames()) {
    if (frame.Dur < 0 || !tesselink::IsCursorTypeName(frame.CurType)) __builtin_trap();
    if (frame.CurPic && (frame.CurPic->Width() != 64 || frame.CurPic->Height() != 64)) {
      __builtin_trap();
    }
  }
  return 0;
}
