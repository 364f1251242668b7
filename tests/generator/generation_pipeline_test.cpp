/*
 * Tests the animation generator from start to finish. Recordings of PNG-encoded screenshots are
 * built in memory and passed to GenerateAnimation, which writes into a temporary folder. The tests
 * then check the script's lines, the set of files written, the decoded sheet pixels, the pages and
 * the result fields. Replay rebuilds every output frame from the script's block coordinates, so a
 * multi-piece sheet is checked pixel for pixel. The cancellation and failing-output tests snapshot
 * the folder with FolderContents and require it to be unchanged byte for byte. The hook tests
 * record steps, captions, progress, pictures, markers and a fake clock.
 */
#include "generator/generation_pipeline.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "generator/sheet_pieces.hpp"
#include "model/drawing.hpp"
#include "model/file_io.hpp"
#include "model/png_codec.hpp"
#include "model/webp_codec.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

constexpr Colour kWhite = Opaque(255, 255, 255);
constexpr Colour kDark = Opaque(66, 66, 66);  // survives the 15-bit reduction

// Encodes the picture as PNG bytes. Cursor type "None" makes the frame play as one output frame;
// the cursor test sets "Arrow" to get sub-steps. The default duration is 360 ms.
TScreenshot Frame(const PixelImage& picture, std::int32_t dur = 360, std::string title = "") {
  TScreenshot frame;
  frame.Im = PictureBytes(EncodePng(picture));
  frame.CurType = "None";
  frame.Dur = dur;
  frame.Title = std::move(title);
  return frame;
}

// Takes the picture by value and returns the changed copy. The rectangle is half-open, so Rect{10,
// 20, 30, 40} fills columns 10..29 and rows 20..39, a 20 x 20 square.
PixelImage WithRect(PixelImage picture, const Rect& r, Colour colour) {
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) picture.SetPixel(x, y, colour);
  }
  return picture;
}

// Splits only on CRLF, so a bare LF stays inside a line. A final CRLF adds no empty last line
// because the loop ends once `at` reaches the size. An empty file gives no lines.
std::vector<std::string> FileLines(const std::filesystem::path& path) {
  const std::string text = ReadFileText(path);
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration order is unspecified, so the names are sorted to make the comparisons
  // below stable.
  std::sort(names.begin(), names.end());
  return names;
}

GenerationSettings SettingsFor(const std::filesystem::path& page) {
  GenerationSettings settings;
  settings.page = page;
  // A fixed id makes the script's keys predictable, so whole lines can be compared as text.
  settings.fixedId = "19540CB";
  settings.sheetCompression = SheetCompression::kFast;
  return settings;
}

// The first frame is a 640 x 480 white screen for 160 ms. The second is the same screen with a 20
// x 20 dark square at (10, 20), shown for 500 ms.
Recording TwoFrameRecording() {
  Recording recording;
  const PixelImage first = SolidImage(640, 480, kWhite);
  recording.Append(Frame(first, 160));
  recording.Append(Frame(WithRect(first, Rect{10, 20, 30, 40}, kDark), 500));
  return recording;
}

TEST(GenerationPipelineTest, TwoFrameExampleScript) {
  TempDir dir;
  StepLog log;
  const GenerationResult result =
      GenerateAnimation(TwoFrameRecording(), SettingsFor(dir / "MyProject.html"), log);
  ASSERT_EQ(result.status, GenerationStatus::kDone);
  const std::vector<std::string> lines = FileLines(dir / "MyProject.js");
  ASSERT_EQ(lines.size(), 16u);
  const std::vector<std::string> expected = {
      "Tesselink_id = \"19540CB\";",
      "Tesselink_img_src[\"19540CB\"] = \"MyProject.png\";",
      "Tesselink_delay[\"19540CB\"] = 1.0;",
      "Tesselink_blocs_durations[\"19540CB\"]=[160,500];",
      "Tesselink_blocs_coords[\"19540CB\"]=[[[0,1,640,480,0,0]],[[0,481,20,20,10,20]]];",
      "Tesselink_width[\"19540CB\"] = 640;",
      "Tesselink_height[\"19540CB\"] = 480;",
      "Tesselink_btns[\"19540CB\"] = [];"};
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 10), expected);

  EXPECT_EQ(FilesIn(dir.Path()),
            (std::vector<std::string>{"MyProject-AllInOnePage.html", "MyProject.html",
                                      "MyProject.js", "MyProject.png", "tesselink.js"}));
  EXPECT_EQ(result.paths.sheet, dir / "MyProject.png");
  EXPECT_EQ(result.outputFrames, 2);
  EXPECT_EQ(result.title, "MyProject");
  EXPECT_NE(result.embedTag.find("data-ref=\"19540CB\""), std::string::npos);
  EXPECT_NE(result.embedTag.find("data-js=\"MyProject.js?v="), std::string::npos);

  const PixelImage sheet = DecodePng(ReadFileBytes(dir / "MyProject.png"));
  EXPECT_EQ(sheet.Width(), 640);
  // The sheet is 1 + 480 + 20 = 501 rows: row 0 is left empty, the first frame fills rows 1..480
  // and the square starts at row 481.
  EXPECT_EQ(sheet.Height(), 501);
  EXPECT_EQ(sheet.Pixel(0, 481), kDark);
  // Pixel (639, 480) is the last pixel of the full first frame; pixel (0, 481) is the top-left of
  // the square's block.
  EXPECT_EQ(sheet.Pixel(639, 480), kWhite);

  const std::vector<std::string> page = FileLines(dir / "MyProject.html");
  EXPECT_EQ(page.size(), 35u);
  // The standalone page carries the embed tag on its own line, indented by two spaces.
  EXPECT_EQ(page[31], "  " + result.embedTag);
  EXPECT_EQ(FileLines(dir / "MyProject-AllInOnePage.html").size(), 38u);
}

// The value assigned on a line of the animation script, as JSON.
nlohmann::json Assigned(const std::string& line) {
  const std::size_t equals = line.find('=');
  // Parses the text between the first '=' and the last ';'. JSON parsing ignores the space left
  // after '='.
  return nlohmann::json::parse(line.substr(equals + 1, line.rfind(';') - equals - 1));
}

// Plays the animation written in `folder` as a player does, from the sheet pieces its script
// names: the picture of every output frame.
std::vector<PixelImage> Replay(const std::filesystem::path& folder, const std::string& base,
                               const SheetCodec& codec) {
  const std::vector<std::string> lines = FileLines(folder / (base + ".js"));
  nlohmann::json names = Assigned(lines[3]);
  // One sheet is named by a plain string, several by an array. Wrapping the string lets both be
  // read the same way.
  if (names.is_string()) names = nlohmann::json::array({names});
  std::vector<PixelImage> pieces;
  for (const auto& name : names) {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(folder / name.get<std::string>());
    pieces.push_back(codec.extension == ".webp" ? DecodeWebp(bytes) : DecodePng(bytes));
  }
  // One picture is carried across all frames. Each frame draws its blocks over the previous one,
  // so a frame with an empty block list repeats the frame before it.
  PixelImage picture(Assigned(lines[7]).get<int>(), Assigned(lines[8]).get<int>());
  std::vector<PixelImage> frames;
  for (const auto& blocks : Assigned(lines[6])) {
    for (const auto& b : blocks) {
      // A seventh element selects the sheet piece, and its absence means piece 0. `at` throws on a
      // bad index, which fails the test instead of reading past the vector.
      const PixelImage& piece = pieces.at(b.size() > 6 ? b[6].get<std::size_t>() : 0);
      CopyPixels(piece, picture, b[0], b[1], b[4], b[5], b[2], b[3]);
    }
    frames.push_back(picture);
  }
  return frames;
}

// Each row (or column) its own colour, one that the 15-bit sheet keeps as it is.
PixelImage Stripes(int width, int height, int seed) {
  PixelImage picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The value v is split into three 5-bit channels, each widened. For example, v = 37 gives
      // red 5, green 1, blue 0. Values up to 32,767 never repeat a colour, so every row of the 1 x
      // 16,383 picture differs.
      const int v = x + y + seed;
      picture.SetPixel(
          x, y,
          Opaque(WidenFiveBit(v & 31), WidenFiveBit((v >> 5) & 31), WidenFiveBit((v >> 10) & 31)));
    }
  }
  return picture;
}

// Pictures that no single sheet of either format can hold: they come in pieces of at most
// 4,096 pixels a side, and play back exactly. (A WebP sheet used to search every width up to
// 16,383 frames and then refuse these.)
TEST(GenerationPipelineTest, PicturesNoSheetCanHoldComeInPiecesAndPlayBackExactly) {
  const struct {
    const char* what;
    int width;
    int height;
  } cases[] = {{"two frames of 1 x 16,383", 1, 16383}, {"frames 16,384 wide", 16384, 2}};
  for (const SheetCodec& codec : SheetCodecs()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(codec.name) + ", " + c.what);
      TempDir dir;
      StepLog log;
      Recording recording;
      const std::vector<PixelImage> pictures = {Stripes(c.width, c.height, 0),
                                                Stripes(c.width, c.height, 7)};
      for (const PixelImage& picture : pictures) recording.Append(Frame(picture));
      GenerationSettings settings = SettingsFor(dir / "clip.html");
      settings.sheetCodec = &codec;
      const GenerationResult result = GenerateAnimation(recording, settings, log);
      ASSERT_EQ(result.status, GenerationStatus::kDone);
      EXPECT_GE(result.sheetPieces, 2);
      ASSERT_EQ(result.sheetFiles.size(), static_cast<std::size_t>(result.sheetPieces));
      // Pieces after the first are named from the page's stem with "-2" and so on, plus the
      // codec's extension.
      EXPECT_EQ(result.sheetFiles[1], dir / ("clip-2" + std::string(codec.extension)));
      EXPECT_LE(result.sheetWidth, kSheetPieceSide);
      EXPECT_LE(result.sheetHeight, kSheetPieceSide);
      // Exact equality of every replayed frame shows that the pieces, the piece indices and the
      // coordinates agree with each other.
      EXPECT_EQ(Replay(dir.Path(), "clip", codec), pictures);
    }
  }
}

// The second piece of "clip"'s sheet would be the sheet of the animation "clip-2" beside it.
TEST(GenerationPipelineTest, APieceThatWouldReplaceAnotherAnimationsSheetIsRefused) {
  TempDir dir;
  StepLog log;
  // A page named clip-2.html makes clip-2.png belong to another animation. Two 1 x 5,000 frames
  // need a second piece with exactly that name.
  WriteFileText(dir / "clip-2.html", "another animation");
  Recording recording;
  recording.Append(Frame(Stripes(1, 5000, 0)));
  recording.Append(Frame(Stripes(1, 5000, 3)));
  GenerationSettings settings = SettingsFor(dir / "clip.html");
  try {
    GenerateAnimation(recording, settings, log);
    FAIL() << "no error";
  } catch (const GenerationError& e) {
    EXPECT_NE(std::string(e.what()).find("clip-2.png"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("clip-2.html"), std::string::npos) << e.what();
  }
  // The clash is found before anything is written: only the page written by the test remains.
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"clip-2.html"}) << "nothing written";
}

TEST(GenerationPipelineTest, WebpSheetIsNamedByTheScriptAndCarriedInlineAsWebp) {
  TempDir dir;
  StepLog log;
  GenerationSettings settings = SettingsFor(dir / "MyProject.html");
  settings.sheetCodec = FindSheetCodec("webp");
  const GenerationResult result = GenerateAnimation(TwoFrameRecording(), settings, log);
  ASSERT_EQ(result.status, GenerationStatus::kDone);
  EXPECT_EQ(FilesIn(dir.Path()),
            (std::vector<std::string>{"MyProject-AllInOnePage.html", "MyProject.html",
                                      "MyProject.js", "MyProject.webp", "tesselink.js"}));
  const std::vector<std::string> lines = FileLines(dir / "MyProject.js");
  EXPECT_EQ(lines[3], "Tesselink_img_src[\"19540CB\"] = \"MyProject.webp\";");
  EXPECT_EQ(lines[6],
            "Tesselink_blocs_coords[\"19540CB\"]=[[[0,1,640,480,0,0]],[[0,481,20,20,10,20]]];");
  const std::vector<std::uint8_t> webp = ReadFileBytes(dir / "MyProject.webp");
  // The reported sheet size is the size of the file on disk.
  EXPECT_EQ(result.sheetBytes, webp.size());
  const PixelImage sheet = DecodeWebp(webp);
  EXPECT_EQ(sheet.Width(), 640);
  EXPECT_EQ(sheet.Height(), 501);
  EXPECT_EQ(sheet.Pixel(0, 481), kDark);
  EXPECT_EQ(sheet.Pixel(639, 480), kWhite);
  const std::string inlineData = FileLines(dir / "MyProject-AllInOnePage.html")[30];
  EXPECT_NE(inlineData.find("Tesselink_img_src[\"19540CB\"] = \"data:image/webp;base64,UklGR"),
            std::string::npos);
}

TEST(GenerationPipelineTest, PlayerScriptIsWrittenWithCrLf) {
  TempDir dir;
  StepLog log;
  GenerateAnimation(TwoFrameRecording(), SettingsFor(dir / "a.html"), log);
  const std::string player = ReadFileText(dir / "tesselink.js");
  ASSERT_FALSE(player.empty());
  // Every LF must follow a CR. The ASSERT_GT guards the read of player[at - 1] when an LF is at
  // byte 0.
  for (std::size_t at = player.find('\n'); at != std::string::npos;
       at = player.find('\n', at + 1)) {
    ASSERT_GT(at, 0u);
    ASSERT_EQ(player[at - 1], '\r') << "at byte " << at;
  }
  // The player must also end with a CRLF.
  EXPECT_EQ(player.substr(player.size() - 2), "\r\n");
}

TEST(GenerationPipelineTest, SingleFrameGivesOneBlockOneRowDown) {
  TempDir dir;
  StepLog log;
  Recording recording;
  recording.Append(Frame(SolidImage(800, 600, kDark), 250));
  const GenerationResult result = GenerateAnimation(recording, SettingsFor(dir / "one.html"), log);
  EXPECT_EQ(result.sheetWidth, 800);
  // Even one frame sits one row down on the sheet, so the sheet is 600 + 1 rows high.
  EXPECT_EQ(result.sheetHeight, 601);
  EXPECT_EQ(result.blocks, 1);
  const std::vector<std::string> lines = FileLines(dir / "one.js");
  EXPECT_EQ(lines[5], "Tesselink_blocs_durations[\"19540CB\"]=[250];");
  EXPECT_EQ(lines[6], "Tesselink_blocs_coords[\"19540CB\"]=[[[0,1,800,600,0,0]]];");
}

// The third frame equals the first, so its entry points back at A's block at sheet row 101 instead
// of adding a block. The sheet needs only 1 + 100 + 100 rows.
TEST(GenerationPipelineTest, ReturnToAnEarlierScreenIsDrawnFromItsBlock) {
  TempDir dir;
  StepLog log;
  const PixelImage a = WithRect(SolidImage(200, 100, kWhite), Rect{20, 20, 80, 60}, kDark);
  const PixelImage b = SolidImage(200, 100, Opaque(0, 0, 200));
  Recording recording;
  recording.Append(Frame(a));
  recording.Append(Frame(b));
  recording.Append(Frame(a));
  GenerateAnimation(recording, SettingsFor(dir / "back.html"), log);
  // B's block is newer and as large, so it stands first (sheet row 1); A's block lies below it.
  EXPECT_EQ(FileLines(dir / "back.js")[6],
            "Tesselink_blocs_coords[\"19540CB\"]=[[[0,101,200,100,0,0]],[[0,1,200,100,0,0]],"
            "[[0,101,200,100,0,0]]];");
}

// A frame identical to the one before gets an empty block list, so the player keeps the previous
// picture.
TEST(GenerationPipelineTest, IdenticalFrameGetsAnEmptyEntry) {
  TempDir dir;
  StepLog log;
  Recording recording;
  recording.Append(Frame(SolidImage(50, 40, kWhite)));
  recording.Append(Frame(SolidImage(50, 40, kWhite)));
  GenerateAnimation(recording, SettingsFor(dir / "same.html"), log);
  EXPECT_EQ(FileLines(dir / "same.js")[6],
            "Tesselink_blocs_coords[\"19540CB\"]=[[[0,1,50,40,0,0]],[]];");
}

// The pointer moves 100 pixels between two frames on the same screen.
TEST(GenerationPipelineTest, CursorSubStepsAddOutputFrames) {
  TempDir dir;
  StepLog log;
  Recording recording;
  TScreenshot first = Frame(SolidImage(300, 200, kWhite), 160);
  first.CurType = "Arrow";
  first.CurX = 50;
  first.CurY = 50;
  TScreenshot second = first;
  second.CurX = 150;
  second.Dur = 200;
  recording.Append(first);
  recording.Append(second);

  GenerationSettings settings = SettingsFor(dir / "smooth.html");
  GenerationResult result = GenerateAnimation(recording, settings, log);
  // With the default smoothing, the first frame becomes eight output frames of 32 ms each,
  // followed by the second frame's 200 ms.
  EXPECT_EQ(result.outputFrames, 9);
  EXPECT_EQ(FileLines(dir / "smooth.js")[5],
            "Tesselink_blocs_durations[\"19540CB\"]=[32,32,32,32,32,32,32,32,200];");

  // The second run writes over the same files. With smoothing 0, the two recorded frames and their
  // durations are kept as they are.
  settings.smoothing = 0;
  result = GenerateAnimation(recording, settings, log);
  EXPECT_EQ(result.outputFrames, 2);
  EXPECT_EQ(FileLines(dir / "smooth.js")[5], "Tesselink_blocs_durations[\"19540CB\"]=[160,200];");
}

TEST(GenerationPipelineTest, TitledFramesBecomeChapters) {
  TempDir dir;
  StepLog log;
  Recording recording;
  recording.Append(Frame(SolidImage(60, 40, kWhite)));
  recording.Append(Frame(SolidImage(60, 40, kDark), 360, "He said \"hi\""));
  GenerationSettings settings = SettingsFor(dir / "ch.html");
  GenerateAnimation(recording, settings, log);
  // The untitled first frame becomes the "Begin" chapter at frame 0. Double quotes in a title are
  // written as &quot; so they cannot end the JSON string.
  EXPECT_EQ(FileLines(dir / "ch.js")[9],
            "Tesselink_btns[\"19540CB\"] = [[\"Begin\",0],[\"He said &quot;hi&quot;\",1]];");
  settings.chapterButtons = false;
  GenerateAnimation(recording, settings, log);
  EXPECT_EQ(FileLines(dir / "ch.js")[9], "Tesselink_btns[\"19540CB\"] = [];");
}

TEST(GenerationPipelineTest, DefaultTitleBecomesThePageName) {
  TempDir dir;
  StepLog log;
  GenerationSettings settings = SettingsFor(dir / "Demo.html");
  // Both an empty title and the exact text "Sample project" are replaced by the page's stem.
  for (const std::string title : {"", "Sample project"}) {
    settings.title = title;
    EXPECT_EQ(GenerateAnimation(TwoFrameRecording(), settings, log).title, "Demo");
    EXPECT_EQ(FileLines(dir / "Demo.html")[5], "  <title>Demo</title>");
  }
  settings.title = "My tour";
  EXPECT_EQ(GenerateAnimation(TwoFrameRecording(), settings, log).title, "My tour");
  // The window applies the same rule to its title field as soon as the page is chosen.
  EXPECT_EQ(PageTitle("Sample project", "/a/my.demo.html"), "my.demo");
  // The match is case sensitive: the lower-case text is kept. Only the last extension is removed,
  // so "my.demo.html" gives "my.demo".
  EXPECT_EQ(PageTitle("sample project", "/a/my.demo.html"), "sample project");
}

TEST(GenerationPipelineTest, EmptyRecordingWritesNothing) {
  TempDir dir;
  StepLog log;
  const GenerationResult result = GenerateAnimation(Recording{}, SettingsFor(dir / "x.html"), log);
  // An empty recording is reported by status rather than by an exception, and no file is created.
  EXPECT_EQ(result.status, GenerationStatus::kEmptyRecording);
  EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

TEST(GenerationPipelineTest, UnusableSettingsAreRefused) {
  TempDir dir;
  StepLog log;
  GenerationSettings bad = SettingsFor(dir / "x.html");
  // Each refused setting throws before any file is written, as the final check shows.
  bad.speedText = "1.1";
  EXPECT_THROW(GenerateAnimation(TwoFrameRecording(), bad, log), GenerationError);
  bad = SettingsFor(dir / "x.html");
  bad.smoothing = 11;
  EXPECT_THROW(GenerateAnimation(TwoFrameRecording(), bad, log), GenerationError);
  // Each of these ids must be refused.
  for (const std::string id : {"", "0AB", "abc", "12\"", "11112222333344445"}) {
    bad = SettingsFor(dir / "x.html");
    bad.fixedId = id;
    EXPECT_THROW(GenerateAnimation(TwoFrameRecording(), bad, log), GenerationError) << id;
  }
  EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

// ---- runs that do not complete

// Every file of a folder with its bytes; a folder in it counts by its name.
std::map<std::string, std::vector<std::uint8_t>> FolderContents(
    const std::filesystem::path& folder) {
  // A std::map keeps the entries ordered by name, so operator== compares names and bytes together.
  // A folder is stored as the single byte '/', so a folder taking a file's place compares as
  // different.
  std::map<std::string, std::vector<std::uint8_t>> contents;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    contents[entry.path().filename().string()] =
        entry.is_directory() ? std::vector<std::uint8_t>{'/'} : ReadFileBytes(entry.path());
  }
  return contents;
}

// An animation generated before into the folder, from another recording and with another id:
// no byte of it is what the run under test would write.
void GeneratePreviousAnimation(GenerationSettings settings) {
  StepLog log;
  // A different id and the same frames make every written file differ from what the run under test
  // writes. A failing ASSERT here ends only this helper, not the calling test.
  settings.fixedId = "7";
  ASSERT_EQ(GenerateAnimation(TwoFrameRecording(), settings, log).status, GenerationStatus::kDone);
}

// Asking to stop at any of the run's checks, those of the sheet's encoding included, leaves the
// previous animation as it was; one check later, the run is done.
TEST(GenerationPipelineTest, CancelAtAnyCheckLeavesThePreviousAnimation) {
  // There are three frames: white, white with the square, and dark.
  Recording recording;
  recording.Append(Frame(SolidImage(200, 150, kWhite)));
  recording.Append(Frame(WithRect(SolidImage(200, 150, kWhite), Rect{10, 20, 30, 40}, kDark)));
  recording.Append(Frame(SolidImage(200, 150, kDark)));
  const struct {
    const char* format;
    // The run asks after the encoding, and for WebP also before it (after the colour
    // reduction): more checks than these come from the encoder itself.
    int checksAroundTheEncoder;
  } cases[] = {{"png", 1}, {"webp", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    // The first pass counts the checks of a run that is never cancelled. The second pass cancels
    // at each check in turn.
    int checks = 0;
    int checksWhileEncoding = 0;
    {
      TempDir dir;
      StepLog log;
      GenerationHooks hooks;
      bool encoding = false;
      // The flag is true only while the saving step runs. The same step name is used for both
      // formats.
      hooks.stepStarted = [&](std::string_view step) { encoding = step == "13. Saving PNG file"; };
      hooks.cancelRequested = [&] {
        ++checks;
        if (encoding) ++checksWhileEncoding;
        return false;
      };
      GenerationSettings settings = SettingsFor(dir / "c.html");
      settings.sheetCodec = FindSheetCodec(c.format);
      ASSERT_EQ(GenerateAnimation(recording, settings, log, hooks).status, GenerationStatus::kDone);
    }
    // The encoder asks more often than the run does around it, so the cancel checks reach into the
    // encoding itself.
    EXPECT_GT(checksWhileEncoding, c.checksAroundTheEncoder);
    if (std::string_view(c.format) == "png") {
      // 3 output frames + 3 blocks in the reuse pass + 3 in the layout + 1 after the drawing,
      // 1 between the sheet's pieces and 1 after them, 1 once the pages are built and 1 once
      // they are written.
      EXPECT_EQ(checks, 14);
    }

    // This is a fresh folder, because the counting pass's TempDir went out of scope above.
    TempDir dir;
    GenerationSettings settings = SettingsFor(dir / "c.html");
    settings.sheetCodec = FindSheetCodec(c.format);
    GeneratePreviousAnimation(settings);
    auto previous = FolderContents(dir.Path());
    ASSERT_EQ(previous.size(), 5u);
    // Each iteration starts from the animation left by the previous iteration.
    for (int stopAt = 1; stopAt <= checks; ++stopAt) {
      StepLog log;
      GenerationHooks hooks;
      int seen = 0;
      // Returns true only on the stopAt-th check, so exactly one check asks the run to stop.
      hooks.cancelRequested = [&] { return ++seen == stopAt; };
      const GenerationResult result = GenerateAnimation(recording, settings, log, hooks);
      // The run never reached check stopAt, so it completed and was not cancelled.
      if (seen < stopAt) {
        // The WebP encoder asks as long as it works, so a run may ask less often than the one
        // that counted; it finished, and is the previous animation for the next stop.
        EXPECT_EQ(result.status, GenerationStatus::kDone);
        previous = FolderContents(dir.Path());
        continue;
      }
      EXPECT_EQ(result.status, GenerationStatus::kCancelled) << "stop at check " << stopAt;
      // A cancelled run must leave every file, including ones it replaces, exactly as before.
      EXPECT_TRUE(FolderContents(dir.Path()) == previous) << "stop at check " << stopAt;
      // Even a cancelled run leaves its TOTAL line at the top of the log.
      EXPECT_EQ(log.Lines().front().rfind("TOTAL: ", 0), 0u);
    }
  }
}

// Limits the size of the files this process writes, as a full disk would; writing beyond it
// fails with "File too large" instead of ending the process.
class FileSizeLimit {
 public:
  // Saves the current file-size limit and SIGXFSZ handler. Ignoring the signal makes a write past
  // the limit fail with EFBIG instead of killing the process. Only the soft limit is lowered.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    previousAction_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Restores the saved limit and handler when the object is destroyed.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousAction_);
  }
  // The class cannot be copied, so the saved limit and handler are restored exactly once.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previousAction_)(int) = SIG_DFL;
};

// An output that cannot be written, found before the work or after it, leaves the previous
// animation byte for byte and the error names the file.
TEST(GenerationPipelineTest, FailingOutputLeavesThePreviousAnimation) {
  const struct {
    const char* what;
    std::function<void(const std::filesystem::path& dir)> spoil;
    bool diskFull;
    // The expected text is appended to the folder path, and the exception message must contain the
    // result.
    std::string error;  // after the folder
  } cases[] = {
      {"a read-only script",
       [](const std::filesystem::path& dir) {
         // Leaves only owner read permission, so the script cannot be overwritten.
         std::filesystem::permissions(dir / "d.js", std::filesystem::perms::owner_read);
       },
       false, "d.js: the file is read-only"},
      {"a folder where the sheet goes",
       [](const std::filesystem::path& dir) {
         std::filesystem::remove(dir / "d.png");
         // A directory now sits where the sheet file is written.
         std::filesystem::create_directory(dir / "d.png");
       },
       false, "d.png: it is a folder"},
      {"a disk that is full when the sheet is written", nullptr, true, "d.png: File too large"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const GenerationSettings settings = SettingsFor(dir / "d.html");
    GeneratePreviousAnimation(settings);
    // The output is damaged only after the previous animation exists. The snapshot below therefore
    // includes the damage.
    if (c.spoil) c.spoil(dir.Path());
    const auto previous = FolderContents(dir.Path());
    StepLog log;
    try {
      // The limit lives inside the try block, so it is lifted before the handler runs and before
      // the folder is read for comparison.
      std::optional<FileSizeLimit> limit;
      // 100 bytes is the write limit in the disk-full case.
      if (c.diskFull) limit.emplace(100);
      GenerateAnimation(TwoFrameRecording(), settings, log);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find((dir / c.error).string()), std::string::npos)
          << c.what << ": " << e.what();
    }
    // Checked whether or not the expected error was thrown.
    EXPECT_TRUE(FolderContents(dir.Path()) == previous) << c.what;
  }
}

// ---- errors

TEST(GenerationPipelineTest, UndecodablePictureNamesTheFrame) {
  TempDir dir;
  StepLog log;
  Recording recording = TwoFrameRecording();
  // Frame index 1 gets bytes that start like PNG but are truncated. The message numbers frames
  // from 1, so it names frame 2.
  recording.ReplacePicture(1, PictureBytes({0x89, 'P', 'N', 'G', 1, 2, 3}));
  try {
    GenerateAnimation(recording, SettingsFor(dir / "e.html"), log);
    FAIL() << "no error";
  } catch (const GenerationError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Frame 2: Bad PNG data", 0), 0u) << e.what();
  }
  EXPECT_TRUE(FilesIn(dir.Path()).empty());
  // The run stopped before its final step, yet the log still gained its TOTAL line.
  EXPECT_EQ(log.TotalOf("20. End of animation creation"), 0);
  EXPECT_EQ(log.Lines().front().rfind("TOTAL: ", 0), 0u);
}

TEST(GenerationPipelineTest, PictureOfAnotherSizeNamesTheFrameAndBothSizes) {
  TempDir dir;
  StepLog log;
  // One picture is larger and one has a different shape; the message must give both sizes exactly.
  for (const PixelImage& odd : {SolidImage(800, 600, kWhite), SolidImage(320, 480, kWhite)}) {
    Recording recording = TwoFrameRecording();
    recording.Append(Frame(odd));
    try {
      GenerateAnimation(recording, SettingsFor(dir / "e.html"), log);
      FAIL() << "no error";
    } catch (const GenerationError& e) {
      EXPECT_EQ(std::string(e.what()), "Frame 3: the picture is " + std::to_string(odd.Width()) +
                                           " x " + std::to_string(odd.Height()) +
                                           ", but the first frame is 640 x 480");
    }
  }
  EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

TEST(GenerationPipelineTest, UnwritableFolderNamesTheFile) {
  TempDir dir;
  StepLog log;
  // A plain file is used as the folder, so creating any output under it fails with the system's
  // "Not a directory" error.
  WriteFileText(dir / "plain-file", "not a folder");
  try {
    GenerateAnimation(TwoFrameRecording(), SettingsFor(dir / "plain-file" / "x.html"), log);
    FAIL() << "no error";
  } catch (const FileError& e) {
    const std::string message = e.what();
    // The error names the full path of the sheet under that plain file.
    EXPECT_NE(message.find((dir / "plain-file" / "x.png").string()), std::string::npos) << message;
    EXPECT_NE(message.find("Not a directory"), std::string::npos) << message;
  }
}

// ---- hooks, timing log

TEST(GenerationPipelineTest, HooksSeeStepsProgressPicturesAndMarkers) {
  TempDir dir;
  StepLog log;
  GenerationHooks hooks;
  std::vector<std::string> steps;
  std::vector<std::string> captions;
  std::vector<std::pair<int, int>> progress;
  std::vector<Rect> markers;
  int pictures = 0;
  hooks.stepStarted = [&](std::string_view s) {
    // A step may be reported several times in a row, so only changes of step are kept.
    if (steps.empty() || steps.back() != s) steps.emplace_back(s);
  };
  hooks.captionChanged = [&](std::string_view c) { captions.emplace_back(c); };
  hooks.progress = [&](int p, int m) { progress.emplace_back(p, m); };
  hooks.showPicture = [&](const PixelImage&) { ++pictures; };
  hooks.blockMarker = [&](const Rect& r, int) { markers.push_back(r); };
  GenerateAnimation(TwoFrameRecording(), SettingsFor(dir / "h.html"), log, hooks);

  EXPECT_EQ(steps.front(), "1. Launching animation generation");
  EXPECT_EQ(steps[1], "2. Loading PNG picture");
  EXPECT_EQ(steps.back(), "20. End of animation creation");
  EXPECT_EQ(steps[steps.size() - 2], "14. Creating blocs array and resulting files");
  EXPECT_EQ(captions,
            (std::vector<std::string>{"Detecting and saving DIFFs, please wait...",
                                      "Combining DIFF blocks in a big file, please wait...", ""}));
  // Pairs are (position, maximum): two passes over the two frames, counting from 0.
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {0, 2}, {1, 2}}));
  EXPECT_EQ(pictures, 2 + 2);  // one per captured frame, one per block in the layout
  // The changed rectangle (10, 20, 30, 40): columns 10..29, rows 20..39.
  EXPECT_EQ(markers, (std::vector<Rect>{{9, 19, 33, 43}}));

  // A progress line shows what a step does in plain words, never its internal name.
  std::vector<std::string> described;
  // Neighbouring steps may share one description, so repeated descriptions are merged.
  for (const std::string& step : steps) {
    const std::string_view description = StepDescription(step);
    if (described.empty() || described.back() != description) described.emplace_back(description);
  }
  EXPECT_EQ(described,
            (std::vector<std::string>{"starting", "comparing frames", "finding blocks that repeat",
                                      "laying out the tile sheet", "drawing the tile sheet",
                                      "compressing the tile sheet", "writing the files", "done"}));
}

TEST(GenerationPipelineTest, TimingLogAddsUpOverRuns) {
  TempDir dir;
  StepLog log;
  GenerationHooks hooks;
  std::int64_t now = 1000;
  // The clock is read at each change of step, and each reading is 5 ms after the one before.
  hooks.clock = [&] { return now += 5; };  // every reading is 5 ms later
  GenerateAnimation(TwoFrameRecording(), SettingsFor(dir / "t.html"), log, hooks);
  const std::vector<std::string> first = log.Lines();
  ASSERT_GE(first.size(), 3u);
  EXPECT_EQ(first[0].rfind("TOTAL: ", 0), 0u);
  EXPECT_EQ(first[1], "");
  EXPECT_EQ(first[2], "1. Launching animation generation");
  const std::int64_t decoding = log.TotalOf("2. Loading PNG picture");
  EXPECT_EQ(decoding, 2 * 5);  // two output frames, one clock reading per step change
  GenerateAnimation(TwoFrameRecording(), SettingsFor(dir / "t.html"), log, hooks);
  // The log keeps adding to its totals across runs instead of restarting them.
  EXPECT_EQ(log.TotalOf("2. Loading PNG picture"), 2 * decoding);
  // Step lines are merged by name, so a second run adds only its own TOTAL line and the empty line
  // after it.
  EXPECT_EQ(log.Lines().size(), first.size() + 2);  // a second TOTAL line and empty line
}

TEST(StepLogTest, KeepsPairsOfStepAndTotal) {
  StepLog log;
  log.Add("a", 5);
  log.Add("b", 7);
  log.Add("a", 1);
  log.AddRunTotal(13);
  // Totals are summed per step name: "a" = 5 + 1 = 6. Steps keep the order they first appeared in,
  // and the run total and an empty line go first.
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"TOTAL: 13", "", "a", "6", "b", "7"}));
  EXPECT_EQ(log.TotalOf("b"), 7);
  // An unknown step gives 0 instead of failing.
  EXPECT_EQ(log.TotalOf("c"), 0);
}

TEST(BlockMarkerBoundsTest, OnePixelOutsideTopLeftAndBeyondBottomRight) {
  // Columns 10..29 and rows 20..39: left 9, top 19, width 19 + 5, height 19 + 5.
  EXPECT_EQ(BlockMarkerBounds(Rect{10, 20, 30, 40}), (Rect{9, 19, 33, 43}));
  // The bounds are not clamped to the picture: a one-pixel block at the origin gives negative left
  // and top, and right and bottom are each 3 past the block's edge.
  EXPECT_EQ(BlockMarkerBounds(Rect{0, 0, 1, 1}), (Rect{-1, -1, 4, 4}));
}

}  // namespace
}  // namespace tesselink
