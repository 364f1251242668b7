#include "generator/output_formats.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "model/png_codec.hpp"
#include "model/webp_codec.hpp"

namespace tesselink {
namespace {

const std::vector<OutputFormat>& Table() {
  static const std::vector<OutputFormat> formats = {
      {.name = "web animation",
       .caption = "Web animation (HTML)",
       .extensions = {".html", ".htm"},
       .fileFilter = "HTML web page (*.html *.htm)"},
      {.name = "GIF",
       .caption = "GIF",
       .extensions = {".gif"},
       .fileFilter = "GIF animation (*.gif)",
       .makeEncoder = MakeGifEncoder,
       // Exact for a recording of up to 256 colours; beyond, colours a shade apart may stand in
       // for each other (see ToleranceForQuality), which keeps text sharp and saves most of
       // the tables a frame would otherwise bring.
       .defaultQuality = 90,
       .qualityMeaning = "a recording of 256 colours or fewer is exact; of more, 100 keeps "
                         "frames of up to 256 exact, below 100 colours a shade apart (one more "
                         "each 20 points lower) stand in for each other; the least "
                         "libimagequant may give a frame of over 256",
       // Browsers show a shorter delay as 100 ms.
       .minimumFrameMs = 20,
       .largestSide = 65535},
      {.name = "MP4",
       .caption = "MP4 video (H.264)",
       .extensions = {".mp4"},
       .fileFilter = "MP4 video (*.mp4)",
       .makeEncoder = MakeMp4Encoder,
       .defaultQuality = 65,
       .qualityMeaning = "x264's CRF (100 - Q) * 51 / 100: 65 is CRF 18",
       // H.264 level 6.2: at most 139264 macroblocks of 16 x 16 pixels a frame.
       .largestSide = 8192,
       .maxPixels = 139264 * 256,
       .evenSides = true},
      {.name = "WebM",
       .caption = "WebM video (VP9)",
       .extensions = {".webm"},
       .fileFilter = "WebM video (*.webm)",
       .makeEncoder = MakeWebmEncoder,
       .defaultQuality = 78,
       .qualityMeaning = "libvpx's CRF (100 - Q) * 63 / 100: 78 is CRF 14",
       // VP9 level 6.2.
       .largestSide = 16832,
       .maxPixels = 35651584,
       .evenSides = true},
      {.name = "WebP",
       .caption = "Animated WebP",
       .extensions = {".webp"},
       .fileFilter = "Animated WebP (*.webp)",
       .makeEncoder = MakeWebpAnimationEncoder,
       .defaultQuality = 100,
       .qualityMeaning = "100 is lossless (exact); below, lossy frames of that quality",
       .largestSide = kMaxWebpSide,
       // Frame times are 32-bit milliseconds.
       .maxDurationMs = 2147483647},
      {.name = "APNG",
       .caption = "APNG (animated PNG)",
       .extensions = {".apng", ".png"},
       .fileFilter = "Animated PNG (*.apng *.png)",
       .makeEncoder = MakeApngEncoder,
       .defaultQuality = 100,
       .qualityMeaning = "always lossless (exact)",
       .largestSide = static_cast<int>(kMaxPictureSide),
       // Every frame takes at least two of the 31-bit sequence numbers.
       .maxFrames = (std::int64_t{1} << 30) - 1},
  };
  return formats;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::span<const OutputFormat> OutputFormats() {
  return Table();
}

const OutputFormat& WebAnimationFormat() {
  return Table().front();
}

const OutputFormat* FormatOfFile(const std::filesystem::path& file) {
  const std::string extension = Lower(file.extension().string());
  for (const OutputFormat& format : Table()) {
    for (const std::string_view known : format.extensions) {
      if (extension == known) return &format;
    }
  }
  return nullptr;
}

std::string FileExtensionList() {
  std::vector<std::string_view> all;
  for (const OutputFormat& format : Table()) {
    if (format.IsWebAnimation()) continue;
    all.insert(all.end(), format.extensions.begin(), format.extensions.end());
  }
  std::string list;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i > 0) list += i + 1 == all.size() ? " or " : ", ";
    list += all[i];
  }
  return list;
}

}  // namespace tesselink
