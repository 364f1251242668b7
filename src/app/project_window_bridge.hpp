#pragma once

#include "app/generate_page.hpp"
#include "app/window_commands.hpp"
#include "editor/project_commands.hpp"
#include "project/progress_display.hpp"

namespace tesselink {

// The window as the project commands see it: the Generate page's animation title, the window's
// commands that follow the recording, and the progress panel that stands in for the top bar
// while a project file is compressed or decompressed. Both must outlive the bridge.
class ProjectWindowBridge : public ProjectWindowState, public ProgressSink {
 public:
  ProjectWindowBridge(GeneratePage& generatePage, WindowCommands& window)
      : generatePage_(generatePage), window_(window) {}

  std::string AnimationTitle() const override;
  void SetAnimationTitle(const std::string& title) override;
  ResetHooks RecordingResetHooks() override;
  void EnableRecordingCommands() override;
  void GoToGeneration() override;

  void ReportProgress(std::uint64_t done, std::uint64_t total) override;
  void EndProgress() override;

 private:
  GeneratePage& generatePage_;
  WindowCommands& window_;
};

}  // namespace tesselink
