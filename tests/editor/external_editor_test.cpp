/*
 * Runs EditPictureWith and RunProgram against a fake picture-editor program. The fake's behaviour
 * is chosen through the TESSELINK_FAKE_EDITOR environment variable, which FakeEditorMode sets for
 * the length of a scope. The tests check four things: that an edited picture comes back
 * re-encoded, that a command line cannot be split by the shell, that each way the program can fail
 * becomes an ExternalEditError with a reason and a flag saying whether the picture was unchanged,
 * and that a program that cannot be started is named in the error.
 */
#include "editor/external_editor.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "model/png_codec.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

// The fake editor's path is supplied at build time through this macro.
const std::filesystem::path kFakeEditor = TESSELINK_FAKE_PICTURE_EDITOR;

// Sets what the fake picture editor does for one test.
class FakeEditorMode {
 public:
  // The last argument 1 overwrites any value left behind. The destructor removes the variable, so
  // each test or loop pass sees only its own mode.
  explicit FakeEditorMode(const char* mode) { ::setenv("TESSELINK_FAKE_EDITOR", mode, 1); }
  ~FakeEditorMode() { ::unsetenv("TESSELINK_FAKE_EDITOR"); }
};

PictureBytes FramePicture() {
  // A 12 x 8 picture of one colour with one red pixel at (3, 4). This lets the test see that the
  // colours changed and the size did not.
  PixelImage picture = SolidImage(12, 8, Opaque(10, 20, 30));
  picture.SetPixel(3, 4, Opaque(200, 0, 0));
  return PictureBytes(EncodePng(picture));
}

TEST(ExternalEditor, TheEditedPictureComesBackAsTheFramesNewPicture) {
  TempDir work;
  // A folder and title that a shell would split and expand: the path must reach the program
  // as one argument, untouched.
  const std::filesystem::path folder = work / "my work $(touch pwned) 'x'";
  std::filesystem::create_directories(folder);
  // The file name is the given prefix followed by "_Image.png", inside the given folder.
  const std::filesystem::path file = ExternalPictureFile(folder, "tesselink");
  EXPECT_EQ(file.filename(), "tesselink_Image.png");

  const FakeEditorMode mode("slow");
  int waits = 0;
  // The callback is called while the program runs. The test counts the calls.
  const PictureBytes edited = EditPictureWith(kFakeEditor, FramePicture(), file, [&] { ++waits; });
  const PixelImage result = DecodePng(edited.Span());
  // Each channel is 255 minus the original: 10,20,30 becomes 245,235,225, and the red pixel
  // 200,0,0 becomes 55,255,255.
  EXPECT_EQ(result.Pixel(0, 0), Opaque(245, 235, 225));
  EXPECT_EQ(result.Pixel(3, 4), Opaque(55, 255, 255));
  EXPECT_EQ(edited, EncodePng(result)) << "stored as a PNG encoded afresh";
  EXPECT_GT(waits, 3) << "the window is painted while the program runs";
  EXPECT_TRUE(std::filesystem::exists(file)) << "the picture file stays in the working folder";
  // The `$(touch pwned)` in the folder name was never run, neither in the work folder nor in the
  // current one.
  EXPECT_FALSE(std::filesystem::exists(work / "pwned"));
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

// Every way the program can let the user down leaves the frame's picture as it was and says
// why: the result is an error, never a picture.
TEST(ExternalEditor, AProgramThatFailsLeavesTheFrameUnchangedAndSaysWhy) {
  TempDir work;
  const std::filesystem::path file = work / "app_Image.png";
  // `reason` must appear in the error text. `unchanged` is the expected value of Unchanged().
  const struct {
    const char* mode;
    const char* reason;
    bool unchanged;
  } cases[] = {
      {"fail", "ended with the exit status 3", false},
      {"crash", "was stopped (Terminated)", false},
      {"nothing", "did not change the picture", true},
      {"resave", "did not change the picture", true},
      {"resize", "The edited picture is 13 x 8, but the frames of the recording are 12 x 8", false},
      {"garbage", "cannot be read: Bad PNG data", false},
      {"remove", "left no picture at ", false},
  };
  for (const auto& c : cases) {
    // Set for this pass only; it is removed when the pass ends, before the next mode is set.
    const FakeEditorMode mode(c.mode);
    try {
      (void)EditPictureWith(kFakeEditor, FramePicture(), file, {});
      ADD_FAILURE() << c.mode << ": no error";
    } catch (const ExternalEditError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.reason), std::string::npos) << c.mode << ": " << message;
      EXPECT_NE(message.find("The frame keeps its picture."), std::string::npos) << message;
      // Only the "nothing" and "resave" modes leave the picture equal, so only they set the flag.
      EXPECT_EQ(e.Unchanged(), c.unchanged) << c.mode;
    }
  }
}

TEST(ExternalEditor, ProgramsThatCannotStartAreNamedWithTheReason) {
  TempDir work;
  const std::filesystem::path notExecutable = work / "editor.sh";
  WriteFileText(notExecutable, "#!/bin/sh\nexit 0\n");
  const std::filesystem::path noInterpreter = work / "broken";
  WriteFileText(noInterpreter, "#!/no/such/interpreter\n");
  ::chmod(noInterpreter.c_str(), 0755);
  const struct {
    std::filesystem::path program;
    std::string reason;
  } cases[] = {
      {work / "missing", "the file does not exist"},
      {work.Path(), "it is not a program file"},
      {notExecutable, "it is not executable"},
      {noInterpreter, "No such file or directory"},
  };
  for (const auto& c : cases) {
    try {
      (void)RunProgram(c.program, "argument", {});
      ADD_FAILURE() << c.program << ": no error";
    } catch (const ExternalEditError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("Cannot start " + c.program.string()), std::string::npos) << message;
      EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
  }
  // A program that starts and exits normally gives an exit status instead of an error.
  const ProgramEnd end = RunProgram("/bin/true", "x", {});
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.exitStatus, 0);
}

}  // namespace
}  // namespace tesselink
