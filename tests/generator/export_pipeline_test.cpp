/*
 * Runs ExportAnimation end to end on a small three-frame recording. Each format's file is checked
 * by its signature, its size and the reported duration and frame count. Settings out of range and
 * recordings beyond a format's limits must be refused with a message naming what is allowed,
 * before any file is written. A cancel at any check, or a frame that cannot be decoded, must leave
 * an older output file byte for byte as it was and no other file in the folder.
 */
#include "generator/export_pipeline.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "model/png_codec.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

TScreenshot Frame(const PictureBytes& picture, std::int32_t dur = 200) {
  TScreenshot frame;
  frame.Im = picture;
  frame.CurType = "Arrow";
  frame.CurX = -25;  // the hot spot at (7, 7)
  frame.CurY = -25;
  frame.Dur = dur;
  return frame;
}

// A short recording with a moving cursor and a change of picture.
std::vector<TScreenshot> Recording() {
  PixelImage second = SolidImage(40, 30, Opaque(240, 240, 240));
  for (int x = 5; x < 25; ++x) second.SetPixel(x, 12, Opaque(20, 90, 160));
  std::vector<TScreenshot> frames = {
      Frame(PictureBytes(EncodePng(SolidImage(40, 30, Opaque(240, 240, 240))))),
      Frame(PictureBytes(EncodePng(second))), Frame(PictureBytes(EncodePng(second)), 300)};
  // The second and third frames move the cursor from x = -25 to -10 and press the button, which
  // gives the first frame cursor sub-steps.
  for (TScreenshot* frame : {&frames[1], &frames[2]}) {
    frame->CurX = -10;
    frame->Down = true;
  }
  return frames;
}

// The first bytes of a PNG file that claims this size; only its header is ever read.
PictureBytes PngClaiming(std::uint32_t width, std::uint32_t height) {
  // A valid 1 x 1 PNG is the starting point. By the PNG layout, the IHDR width and height are
  // big-endian at bytes 16 and 20. Its CRC covers the 4-byte type and the 13 data bytes from byte
  // 12 and is stored at byte 29. It is recomputed so that the header still passes its check.
  std::vector<std::uint8_t> png = EncodePng(SolidImage(1, 1, Opaque(1, 2, 3)));
  for (int k = 0; k < 4; ++k) {
    png[16 + k] = static_cast<std::uint8_t>(width >> (24 - 8 * k));
    png[20 + k] = static_cast<std::uint8_t>(height >> (24 - 8 * k));
  }
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), png.data() + 12, 17);
  for (int k = 0; k < 4; ++k) png[29 + k] = static_cast<std::uint8_t>(crc >> (24 - 8 * k));
  return PictureBytes(std::move(png));
}

// Returns the exception's message, or "no error" when the call returns normally.
std::string ErrorOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  // The names are sorted so that comparisons do not depend on directory order.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const std::vector<std::string> kExtensions = {"gif", "webp", "apng", "mp4", "webm"};

TEST(ExportAnimation, EachFormatWritesItsKindOfFile) {
  TempDir dir;
  const auto contains = [](const std::vector<std::uint8_t>& bytes, std::string_view text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
  };
  // This gives the offset of the first match, or the length of the data when there is none.
  const auto at = [](const std::vector<std::uint8_t>& bytes, std::string_view text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) - bytes.begin();
  };
  for (const std::string& extension : kExtensions) {
    ExportSettings settings;
    settings.output = dir / ("clip." + extension);
    const ExportResult result = ExportAnimation(Recording(), settings);
    ASSERT_EQ(result.status, GenerationStatus::kDone) << extension;
    const std::vector<std::uint8_t> bytes = ReadFileBytes(settings.output);
    EXPECT_EQ(result.bytes, bytes.size()) << extension;
    // As the player shows it: the move of the first frame in 11 steps of 33 ms.
    EXPECT_EQ(result.durationMs, 363 + 200 + 300) << extension;
    EXPECT_EQ(result.frames, 11 + 1) << extension;  // the last two frames look the same
    const std::string head(bytes.begin(), bytes.begin() + 12);
    if (extension == "gif") {
      // GIF89a starts a GIF, and the NETSCAPE2.0 application extension is what makes players
      // repeat it.
      EXPECT_EQ(head.substr(0, 6), "GIF89a");
      EXPECT_TRUE(contains(bytes, "NETSCAPE2.0")) << "loops";
    } else if (extension == "webp") {
      // A WebP file is a RIFF container whose form type sits at bytes 8 to 11; the ANIM chunk
      // marks it as animated.
      EXPECT_EQ(head.substr(8, 4), "WEBP");
      EXPECT_TRUE(contains(bytes, "ANIM"));
    } else if (extension == "apng") {
      EXPECT_TRUE(LooksLikePng(bytes));
      // acTL and fdAT are APNG's animation-control and frame-data chunks, which plain PNG readers
      // skip.
      EXPECT_TRUE(contains(bytes, "acTL") && contains(bytes, "fdAT"));
      // The first picture is a plain PNG's: any reader shows it.
      EXPECT_EQ(DecodePng(bytes).Width(), 40);
    } else if (extension == "mp4") {
      // MP4 files begin with a box whose type, at bytes 4 to 7, is ftyp.
      EXPECT_EQ(head.substr(4, 4), "ftyp");
      // The index before the data, so that a browser plays before all is loaded.
      EXPECT_LT(at(bytes, "moov"), at(bytes, "mdat"));
    } else {
      // These four bytes are the EBML signature that starts Matroska and WebM files.
      EXPECT_EQ(head.substr(0, 4), "\x1A\x45\xDF\xA3");
      EXPECT_TRUE(contains(bytes, "webm"));
    }
  }
}

TEST(ExportAnimation, SettingsThatCannotBeUsedSayWhatIsAllowed) {
  TempDir dir;
  struct Case {
    std::string output;
    std::function<void(ExportSettings&)> change;
    std::string message;
  };
  // A bare name, or one with another extension, gets the list of allowed extensions. .html is
  // refused as a name the generation writes itself, and ".gif" alone has no name. Each numeric
  // setting reports its range together with the value it was given.
  const std::vector<Case> cases = {
      {"clip.bmp", {}, "must end with .gif, .mp4, .webm, .webp, .apng or .png"},
      {"clip", {}, "must end with .gif"},
      {"clip.html", {}, "written by the generation"},
      {".gif", {}, "has no name before its extension"},
      {"clip.gif", [](ExportSettings& s) { s.quality = 0; }, "quality must be 1 to 100, not 0"},
      {"clip.gif", [](ExportSettings& s) { s.scaleDivisor = 9; }, "must be 1 to 8, not 9"},
      {"clip.gif", [](ExportSettings& s) { s.fpsCap = 121; }, "must be 0 to 120, not 121"},
      {"clip.gif", [](ExportSettings& s) { s.smoothing = 11; }, "must be 0 to 10, not 11"},
      {"clip.gif", [](ExportSettings& s) { s.speedText = "1.1"; }, "not \"1.1\""},
  };
  for (const Case& c : cases) {
    ExportSettings settings;
    settings.output = dir / c.output;
    if (c.change) c.change(settings);
    const std::string message = ErrorOf([&] { ExportAnimation(Recording(), settings); });
    EXPECT_NE(message.find(c.message), std::string::npos) << c.output << ": " << message;
  }
  // None of the refusals leaves a file behind.
  EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

TEST(ExportAnimation, ARecordingBeyondTheFormatsLimitsIsRefusedBeforeAnyWork) {
  TempDir dir;
  struct Case {
    std::string output;
    std::uint32_t width;
    std::uint32_t height;
    std::int32_t duration;
    std::string message;
  };
  // Width 8193 is reported as 8194, rounded up to even, before the comparison with 8192. 8192 x
  // 4400 = 36,044,800 pixels passes the side limit but not the per-frame one. Two frames of
  // 2,000,000,000 ms add up to 4e9, which is beyond the int32 maximum.
  const std::vector<Case> cases = {
      {"big.webp", 16384, 2, 100, "at most 16383 pixels a side"},
      {"big.mp4", 8193, 2, 100, "8194 x 2 pixels; MP4 allows at most 8192"},
      {"big.mp4", 8192, 4400, 100, "at most 35,651,584 pixels a frame"},
      {"big.webm", 16833, 2, 100, "at most 16832 pixels a side"},
      {"long.webp", 10, 10, 2'000'000'000, "allows at most 2,147,483,647 ms"},
  };
  for (const Case& c : cases) {
    // Only the header is read before the refusal: these pictures cannot be decoded.
    std::vector<TScreenshot> frames = {Frame(PngClaiming(c.width, c.height), c.duration),
                                       Frame(PngClaiming(c.width, c.height), c.duration)};
    // Without a cursor the frames get no sub-steps and no cursor drawing.
    frames[0].CurType = frames[1].CurType = "None";
    ExportSettings settings;
    settings.output = dir / c.output;
    const std::string message = ErrorOf([&] { ExportAnimation(frames, settings); });
    EXPECT_NE(message.find(c.message), std::string::npos) << c.output << ": " << message;
  }
  EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

TEST(ExportAnimation, ACancelAtAnyCheckLeavesTheOlderFileAsItWas) {
  for (const std::string& extension : kExtensions) {
    TempDir dir;
    const std::filesystem::path output = dir / ("clip." + extension);
    WriteFileText(output, "older");
    ExportSettings settings;
    settings.output = output;
    // Stop at the first check, then at the second ... until a run gets through.
    for (int stopAt = 1;; ++stopAt) {
      int asked = 0;
      GenerationHooks hooks;
      // Each check increments the counter, so run number stopAt cancels at its stopAt-th check.
      hooks.cancelRequested = [&asked, stopAt] { return ++asked >= stopAt; };
      const ExportResult result = ExportAnimation(Recording(), settings, hooks);
      if (result.status == GenerationStatus::kDone) {
        // At least three checks must pass before an export can finish.
        EXPECT_GT(stopAt, 3) << extension;
        EXPECT_NE(ReadFileText(output), "older") << extension;
        break;
      }
      ASSERT_EQ(result.status, GenerationStatus::kCancelled) << extension;
      ASSERT_EQ(ReadFileText(output), "older") << extension << ", check " << stopAt;
      // A cancelled run may leave no temporary or partial file beside the output.
      ASSERT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"clip." + extension});
    }
  }
}

TEST(ExportAnimation, AFrameThatFailsLeavesTheOlderFileAndNamesTheFrame) {
  TempDir dir;
  const std::filesystem::path output = dir / "clip.gif";
  WriteFileText(output, "older");
  std::vector<TScreenshot> frames = Recording();
  // Only the first 40 bytes of the third picture are kept, so it cannot be decoded.
  frames[2].Im =
      PictureBytes(std::vector<std::uint8_t>(frames[2].Im.begin(), frames[2].Im.begin() + 40));
  ExportSettings settings;
  settings.output = output;
  settings.frameNames = {"a.png", "b.png", "c.png"};
  const std::string message = ErrorOf([&] { ExportAnimation(frames, settings); });
  // Frames are numbered from 1 in messages, and the name given in frameNames follows in brackets.
  EXPECT_NE(message.find("Frame 3 (c.png)"), std::string::npos) << message;
  EXPECT_EQ(ReadFileText(output), "older");
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"clip.gif"});
}

}  // namespace
}  // namespace tesselink
