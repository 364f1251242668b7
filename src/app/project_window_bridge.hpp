#pragma once

#include "project/progress_display.hpp"
#include "project/project_commands.hpp"

namespace tesselink {

class TForm1;

// The main window as the project commands see it: the animation title field, the buttons and
// views that follow the recording, the Generate page, and the progress panel that stands in for
// the top bar while a project file is compressed or decompressed.
class ProjectWindowBridge : public ProjectWindowState, public ProgressSink {
 public:
  explicit ProjectWindowBridge(TForm1& form) : form_(form) {}

  std::string AnimationTitle() const override;
  void SetAnimationTitle(const std::string& title) override;
  ResetHooks RecordingResetHooks() override;
  void EnableRecordingCommands() override;
  void GoToGeneration() override;

  void ReportProgress(std::uint64_t done, std::uint64_t total) override;
  void EndProgress() override;

 private:
  TForm1& form_;
};

// The window's part of emptying the recording.
ResetHooks WindowResetHooks(TForm1& form);

}  // namespace tesselink
