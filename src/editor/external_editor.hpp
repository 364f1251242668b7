#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "model/picture_bytes.hpp"

namespace tesselink {

// Why an external edit left the frame as it was. The text says what happened and that the
// frame keeps its picture; `Unchanged()` tells a program that simply saved nothing new (worth
// a notice) from one that failed (worth an error report).
class ExternalEditError : public std::runtime_error {
 public:
  ExternalEditError(const std::string& message, bool unchanged)
      : std::runtime_error(message), unchanged_(unchanged) {}
  bool Unchanged() const { return unchanged_; }

 private:
  bool unchanged_;
};

// The picture file handed to the external editor: in the working folder, named after the
// application ("<title>_Image.png"). It is left there afterwards; the working folder goes at
// exit.
std::filesystem::path ExternalPictureFile(const std::filesystem::path& workFolder,
                                          const std::string& appTitle);

// How a program ended: its exit status, or the signal that stopped it.
struct ProgramEnd {
  bool exited = false;
  int exitStatus = 0;
  int signal = 0;
};

// Starts `program` with `argument` as its only argument, without a shell (no text of either is
// ever interpreted), with this program's environment, and waits until it ends, calling
// `whileWaiting` (may be empty) every `interval` meanwhile so that the window stays painted.
// A program that is missing, not a file or not executable, or that cannot be started, raises
// an ExternalEditError that names it and says why.
ProgramEnd RunProgram(const std::filesystem::path& program, const std::string& argument,
                      const std::function<void()>& whileWaiting,
                      std::chrono::milliseconds interval = std::chrono::milliseconds(20));

// "Edit picture with...": writes `picture` (a frame's PNG bytes) to `file`, runs `program` on
// it and reads the file back. Returns the frame's new picture, encoded as PNG afresh. Raises
// an ExternalEditError, and the frame must keep its picture, when the program cannot be
// started, fails (exit status other than 0, or a signal), leaves no file or an unreadable one,
// or a picture of another size, or a picture with the same pixels (nothing was changed).
PictureBytes EditPictureWith(const std::filesystem::path& program, const PictureBytes& picture,
                             const std::filesystem::path& file,
                             const std::function<void()>& whileWaiting);

}  // namespace tesselink
