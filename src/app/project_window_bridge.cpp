#include "app/project_window_bridge.hpp"

#include "app/main_window.hpp"

namespace tesselink {

std::string ProjectWindowBridge::AnimationTitle() const {
  return form_.TabGenerate->Edit1->text().toStdString();
}

void ProjectWindowBridge::SetAnimationTitle(const std::string& title) {
  form_.TabGenerate->Edit1->setText(QString::fromStdString(title));
}

ResetHooks ProjectWindowBridge::RecordingResetHooks() {
  return WindowResetHooks(form_);
}

void ProjectWindowBridge::EnableRecordingCommands() {
  form_.EnableRecordingCommands();
}

void ProjectWindowBridge::GoToGeneration() {
  form_.ShowPage(WindowPage::kGenerate);
}

void ProjectWindowBridge::ReportProgress(std::uint64_t done, std::uint64_t total) {
  form_.ShowProjectProgress(done, total);
}

void ProjectWindowBridge::EndProgress() {
  form_.HideProjectProgress();
}

ResetHooks WindowResetHooks(TForm1& form) {
  ResetHooks hooks;
  hooks.clearEditorViews = [&form] { form.Session().Clear(); };
  hooks.disableRecordingCommands = [&form] { form.Panel2->SetRecordingCommandsEnabled(false); };
  return hooks;
}

}  // namespace tesselink
