/*
 * Forwards each project-command request to the Generate page or the window. Titles go to the page;
 * recording hooks, page changes and progress go to the window's commands.
 */
#include "app/project_window_bridge.hpp"

namespace tesselink {

std::string ProjectWindowBridge::AnimationTitle() const {
  return generatePage_.AnimationTitle();
}

void ProjectWindowBridge::SetAnimationTitle(const std::string& title) {
  generatePage_.SetAnimationTitle(title);
}

ResetHooks ProjectWindowBridge::RecordingResetHooks() {
  return window_.RecordingResetHooks();
}

void ProjectWindowBridge::EnableRecordingCommands() {
  window_.EnableRecordingCommands();
}

// Going to generation here means only showing the Generate page.
void ProjectWindowBridge::GoToGeneration() {
  window_.ShowPage(WindowPage::kGenerate);
}

void ProjectWindowBridge::ReportProgress(std::uint64_t done, std::uint64_t total) {
  window_.ShowProjectProgress(done, total);
}

void ProjectWindowBridge::EndProgress() {
  window_.HideProjectProgress();
}

}  // namespace tesselink
