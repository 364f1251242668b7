/*
 * Turns each interrupted recording found in a folder into a question, asks it, and acts on the
 * answer. Recover returns the chosen recording with its lease and ends the loop, Discard removes
 * that recording's spool, and Later leaves it where it is. AskAboutRecovery maps the window's
 * three answers onto these choices. OfferRecoveryInWindow chains the two, then puts the recovered
 * frames into the window's recording and hands the lease to the window's spool.
 */
#include "editor/recovery_offer.hpp"

#include "spool/recording_texts.hpp"

namespace tesselink {

RecoveryOffer OfferFor(const InterruptedRecording& recording) {
  // A damaged recording gets only the question to discard it, and is marked not recoverable.
  if (!recording.damage.empty()) {
    return {"A recording from " + StartTimeText(recording.startedUnixMilliseconds) +
                " was not saved, and cannot be recovered: " + recording.damage + ". Discard it?",
            false};
  }
  // Singular or plural by count: 1 gives "1 frame (", and 412 gives "412 frames (".
  return {"A recording of " + std::to_string(recording.frames) +
              (recording.frames == 1 ? " frame (" : " frames (") +
              LengthText(recording.milliseconds) + ") from " +
              StartTimeText(recording.startedUnixMilliseconds) + " was not saved. Recover it?",
          true};
}

std::optional<RecoveredRecording> OfferInterruptedRecordings(
    const std::filesystem::path& folder,
    const std::function<RecoveryChoice(const RecoveryOffer& offer)>& ask) {
  for (const InterruptedRecording& recording : FindInterruptedRecordings(folder)) {
    const RecoveryOffer offer = OfferFor(recording);
    switch (ask(offer)) {
      case RecoveryChoice::kRecover:
        // Recover on a damaged offer only leaves the switch, so the loop goes on to the next
        // recording as if Later were chosen.
        if (!offer.recoverable) break;
        return RecoverRecording(folder, recording.id);
      case RecoveryChoice::kDiscard:
        // Gone already (another run took it meanwhile) is as good.
        SpoolLease::TryTakeOver(folder, recording.id).Remove();
        break;
      case RecoveryChoice::kLater:
        break;
    }
  }
  return std::nullopt;
}

RecoveryChoice AskAboutRecovery(UserDialogs& dialogs, const std::string& caption,
                                const RecoveryOffer& offer) {
  const Question question{offer.question, caption, false};
  const AnswerCaptions captions{kRecoverButton, kDiscardButton, kLaterButton, offer.recoverable};
  switch (dialogs.AskWithCaptions(question, captions)) {
    case Answer::kYes:
      // A Yes on a damaged offer is taken as Later, so a recording is removed only on a No.
      return offer.recoverable ? RecoveryChoice::kRecover : RecoveryChoice::kLater;
    case Answer::kNo:
      return RecoveryChoice::kDiscard;
    case Answer::kCancel:
      break;
  }
  return RecoveryChoice::kLater;
}

bool OfferRecoveryInWindow(const std::filesystem::path& folder, UserDialogs& dialogs,
                           const std::string& caption, Recording& recording, RecordingSpool& spool,
                           const ResetHooks& hooks) {
  std::optional<RecoveredRecording> recovered = OfferInterruptedRecordings(
      folder,
      [&](const RecoveryOffer& offer) { return AskAboutRecovery(dialogs, caption, offer); });
  if (!recovered) return false;
  // The reset comes only after recovery succeeded: if reading raised, the window's recording was
  // never touched.
  ResetRecording(recording, hooks);
  recording.TakeFramesOf(std::move(recovered->recording));
  // The frames are in no project file: closing asks to save them.
  recording.SetModified(true);
  // Keep removes any spool held before, because that spool's recording has just been replaced.
  spool.Keep(std::move(recovered->lease));
  return true;
}

}  // namespace tesselink
