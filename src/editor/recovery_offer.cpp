#include "editor/recovery_offer.hpp"

#include "spool/recording_texts.hpp"

namespace tesselink {

RecoveryOffer OfferFor(const InterruptedRecording& recording) {
  if (!recording.damage.empty()) {
    return {"A recording from " + StartTimeText(recording.startedUnixMilliseconds) +
                " was not saved, and cannot be recovered: " + recording.damage + ". Discard it?",
            false};
  }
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

}  // namespace tesselink
