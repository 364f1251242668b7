/*
 * Runs an outside picture editor on a frame's PNG and brings its result back, turning each failure
 * it checks for into an ExternalEditError whose text ends by saying the frame keeps its picture.
 * RunProgram checks the program file and starts it with posix_spawn and a reset signal state. It
 * then polls waitpid without blocking, calling the caller's callback between polls so the window
 * keeps being painted. EditPictureWith decodes the original first, writes it to the file and runs
 * the program on it. It then reads the file back, compares it with the original, decodes it and
 * checks its size before encoding it again.
 */
#include "editor/external_editor.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "model/file_io.hpp"
#include "model/input_limits.hpp"
#include "model/png_codec.hpp"

extern char** environ;

namespace tesselink {
namespace {

// Appended to each message that Fail raises and to the "did not change" notice.
constexpr const char* kFrameKept = " The frame keeps its picture.";

// Raised with unchanged = false, so the caller reports an error rather than the notice for a
// program that saved nothing new.
[[noreturn]] void Fail(const std::string& what) {
  throw ExternalEditError(what + kFrameKept, false);
}

// The checks run before spawning so that the message can say why the program will not start; a
// status() error is reported as a missing file.
void CheckProgram(const std::filesystem::path& program) {
  std::error_code ec;
  const auto status = std::filesystem::status(program, ec);
  if (ec || !std::filesystem::exists(status)) {
    Fail("Cannot start " + program.string() + ": the file does not exist.");
  }
  if (!std::filesystem::is_regular_file(status)) {
    Fail("Cannot start " + program.string() + ": it is not a program file.");
  }
  if (::access(program.c_str(), X_OK) != 0) {
    Fail("Cannot start " + program.string() + ": it is not executable (" + std::strerror(errno) +
         ").");
  }
}

// Start attributes that give the program a clean signal state: nothing blocked, and the signals
// that a toolkit may ignore or catch back at their default action.
class SpawnAttributes {
 public:
  // A failing init is treated as out of memory. The mask and defaults take effect only because
  // both flags are set at the end; without SETSIGDEF the child would keep any of these signals
  // that this process ignores, since exec keeps ignored dispositions.
  SpawnAttributes() {
    if (::posix_spawnattr_init(&attributes_) != 0) throw std::bad_alloc();
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes_, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) {
      sigaddset(&defaults, signal);
    }
    ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
    ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  const posix_spawnattr_t* Get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

std::string SizeOf(const PixelImage& picture) {
  return std::to_string(picture.Width()) + " x " + std::to_string(picture.Height());
}

// strsignal may give null; the fallback names the number, such as "signal 9".
std::string SignalName(int signal) {
  const char* name = ::strsignal(signal);
  return name != nullptr ? name : "signal " + std::to_string(signal);
}

}  // namespace

// The same folder and title always give the same path, e.g. "Demo" gives
// workFolder/Demo_Image.png, so each edit overwrites the last file.
std::filesystem::path ExternalPictureFile(const std::filesystem::path& workFolder,
                                          const std::string& appTitle) {
  return workFolder / (appTitle + "_Image.png");
}

ProgramEnd RunProgram(const std::filesystem::path& program, const std::string& argument,
                      const std::function<void()>& whileWaiting,
                      std::chrono::milliseconds interval) {
  CheckProgram(program);
  std::string programText = program.string();
  std::string argumentText = argument;
  // exec wants non-const char*, so argv points into these local copies, which outlive the spawn;
  // the list must end with nullptr.
  std::vector<char*> argv{programText.data(), argumentText.data(), nullptr};
  const SpawnAttributes attributes;
  pid_t child = 0;
  // posix_spawn returns its error number instead of setting errno.
  if (const int error = ::posix_spawn(&child, programText.c_str(), nullptr, attributes.Get(),
                                      argv.data(), environ);
      error != 0) {
    Fail("Cannot start " + programText + ": " + std::strerror(error) + ".");
  }
  int status = 0;
  // WNOHANG makes waitpid return 0 while the child runs, and EINTR is retried; between polls the
  // callback runs and the thread sleeps, so the end is noticed up to one interval late.
  for (;;) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) {
      Fail("Cannot wait for " + programText + ": " + std::strerror(errno) + ".");
    }
    if (whileWaiting) whileWaiting();
    std::this_thread::sleep_for(interval);
  }
  // Any status that is neither an exit nor a signal leaves exited false and signal 0.
  ProgramEnd end;
  if (WIFEXITED(status)) {
    end.exited = true;
    end.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    end.signal = WTERMSIG(status);
  }
  return end;
}

PictureBytes EditPictureWith(const std::filesystem::path& program, const PictureBytes& picture,
                             const std::filesystem::path& file,
                             const std::function<void()>& whileWaiting) {
  // Decoded first: the original gives the size the result must have and the pixels to compare
  // with, and a frame that is not valid PNG raises the decoder's own error before anything is
  // written or run.
  const PixelImage original = DecodePng(picture.Span());
  try {
    WriteFileBytes(file, picture.Span());
  } catch (const FileError& e) {
    Fail(e.what() + std::string("."));
  }

  const ProgramEnd end = RunProgram(program, file.string(), whileWaiting);
  const std::string name = program.filename().string();
  // Any end other than exit status 0 counts as a failure, even when the program wrote a picture.
  if (!end.exited) Fail(name + " was stopped (" + SignalName(end.signal) + ").");
  if (end.exitStatus != 0) {
    Fail(name + " ended with the exit status " + std::to_string(end.exitStatus) + ".");
  }

  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) Fail(name + " left no picture at " + file.string() + ".");
  std::vector<std::uint8_t> edited;
  try {
    // The read is bounded by kMaxPictureFileSize.
    edited = ReadFileBytes(file, kMaxPictureFileSize);
  } catch (const FileError& e) {
    Fail(e.what() + std::string("."));
  }
  // Raised with unchanged = true, so the caller shows a notice and not an error.
  const auto unchanged = [&] {
    throw ExternalEditError(name + " did not change the picture." + kFrameKept, true);
  };
  // The cheap byte comparison comes before decoding; the pixel comparison below also catches a
  // program that saved the same pixels with other bytes.
  if (picture == edited) unchanged();
  PixelImage result;
  try {
    result = DecodePng(edited);
  } catch (const ImageFormatError& e) {
    Fail("The picture " + file.string() + " cannot be read: " + e.what() + ".");
  }
  if (result.Width() != original.Width() || result.Height() != original.Height()) {
    Fail("The edited picture is " + SizeOf(result) + ", but the frames of the recording are " +
         SizeOf(original) + ".");
  }
  if (result == original) unchanged();
  // Encoded again so the frame holds this program's own PNG encoding rather than the editor's file
  // bytes.
  return PictureBytes(EncodePng(result));
}

}  // namespace tesselink
