#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "editor/recording_reset.hpp"
#include "editor/recording_spool.hpp"
#include "editor/user_dialogs.hpp"
#include "spool/spool_recovery.hpp"

namespace tesselink {

// What the user answers to the offer of an interrupted recording.
enum class RecoveryChoice {
  kRecover,  // open it in the window, marked modified
  kDiscard,  // remove it for good
  kLater,    // keep it for a later start (or for tesselink-cli recover)
};

// Captions of the offer's buttons, in the order of RecoveryChoice.
inline constexpr const char* kRecoverButton = "Recover";
inline constexpr const char* kDiscardButton = "Discard";
inline constexpr const char* kLaterButton = "Later";

// The question about one interrupted recording.
struct RecoveryOffer {
  // "A recording of 412 frames (1:05) from 2025-03-14 09:30 was not saved. Recover it?", or
  // for a damaged one "A recording from ... was not saved, and cannot be recovered: its
  // journal has a damaged record at byte 52. Discard it?"
  std::string question;
  // False for a damaged recording: only Discard and Later are offered.
  bool recoverable = true;
};
RecoveryOffer OfferFor(const InterruptedRecording& recording);

// At start-up: offers the interrupted recordings of `folder`, newest first, one question each
// (`ask`), until the user recovers one, which is returned with its lease; none when the user
// recovers none. Raises the FileError of a recording that turns out damaged, or taken by
// another run, when the user chose to recover it.
std::optional<RecoveredRecording> OfferInterruptedRecordings(
    const std::filesystem::path& folder,
    const std::function<RecoveryChoice(const RecoveryOffer& offer)>& ask);

// The offer as a question of the window: Recover (Yes), Discard (No), Later (Cancel, also
// when the question is closed); a damaged recording has no Recover.
RecoveryChoice AskAboutRecovery(UserDialogs& dialogs, const std::string& caption,
                                const RecoveryOffer& offer);

// At the window's start: offers the interrupted recordings of `folder` through `dialogs`. The
// one recovered replaces `recording` (emptied with `hooks` first), marked modified, and `spool`
// keeps its lease until the recording is saved or discarded. True when one was opened. Raises
// the FileError of a recording that could not be read after all; the recording is then as it
// was.
bool OfferRecoveryInWindow(const std::filesystem::path& folder, UserDialogs& dialogs,
                           const std::string& caption, Recording& recording, RecordingSpool& spool,
                           const ResetHooks& hooks);

}  // namespace tesselink
