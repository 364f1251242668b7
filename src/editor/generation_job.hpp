#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "generator/export_pipeline.hpp"
#include "generator/generation_pipeline.hpp"
#include "generator/step_log.hpp"
#include "model/drawing.hpp"
#include "model/raster.hpp"
#include "model/recording.hpp"

namespace tesselink {

// A block marker before the first block has moved it: shown, but above the picture area.
inline constexpr Rect kMarkerOutOfSight{0, -36, 0, -35};

// What the Generate page shows of a running generation. The worker keeps one such state up to
// date and the page draws the latest one, so a page that repaints slowly skips pictures in
// between but always ends on the newest.
struct GenerationView {
  // The progress bar's caption and position.
  std::string caption;
  int position = 0;
  int maximum = 0;
  // The frame or block picture to show; each new picture is a new object.
  std::shared_ptr<const PixelImage> picture;
  bool markersVisible = false;
  std::array<Rect, 2> markers{kMarkerOutOfSight, kMarkerOutOfSight};
};

// How a run ended.
struct GenerationOutcome {
  GenerationStatus status = GenerationStatus::kDone;
  // Set when the run ended with an error: the error's own text, for the error box.
  std::optional<std::string> error;
  // For a completed web animation: the files, the embed tag and the title the pages show.
  GenerationResult result;
  // For a completed export: the file and what it holds (set only for exports).
  std::optional<ExportResult> exported;
};

// Runs one generation at a time on a worker thread, over the recording it was given, while the
// user interface stays responsive. Everything the run wants to show is handed to the user
// interface thread through `PostToUi`; the listener is only ever called on that thread.
// A job's methods are called on the user interface thread.
class GenerationJob {
 public:
  // Runs a task on the user interface thread, after every task posted before it.
  using PostToUi = std::function<void(std::function<void()> task)>;
  struct Listener {
    // The view changed; called with the latest state.
    std::function<void(const GenerationView&)> viewChanged;
    // The run ended (completed, cancelled or failed); called once per Start.
    std::function<void(const GenerationOutcome&)> finished;
  };

  // `clock` (milliseconds) times the steps of the timing log; the steady clock when empty.
  GenerationJob(PostToUi post, Listener listener, MillisecondClock clock = {});
  // Cancels a run still under way and waits for it, without calling the listener.
  ~GenerationJob();
  GenerationJob(const GenerationJob&) = delete;
  GenerationJob& operator=(const GenerationJob&) = delete;

  // From Start until the listener has been told that the run finished.
  bool Running() const { return running_; }

  // Starts a run over a snapshot of the recording (the user may go on changing the recording
  // meanwhile). The cancel request of an earlier run is cleared. Starting while a run is under
  // way raises std::logic_error.
  void Start(RecordingSnapshot recording, GenerationSettings settings);
  // The same for an export to one file of a common format (GIF, video ...): the view shows its
  // progress and the pictures as they are rendered.
  void StartExport(RecordingSnapshot recording, ExportSettings settings);
  // Asks the run to stop; it stops at its next check (the sheet's encoding checks as well) and
  // leaves the files of an earlier animation as they were.
  void RequestCancel();
  // Asks the run to stop, waits for the worker and tells the listener at once (used when the
  // window closes). Does nothing when no run is under way.
  void CancelAndWait();

  // The timing log, kept across runs: step texts and their total milliseconds. Read it only
  // while no run is under way.
  const StepLog& Log() const { return log_; }

 private:
  struct Shared;
  void Launch();
  void Work(unsigned runNumber);
  void QueueViewUpdate();
  void DeliverView();
  void Finish(unsigned runNumber);

  PostToUi post_;
  Listener listener_;
  MillisecondClock clock_;

  // Worker side and user interface side meet here.
  std::shared_ptr<Shared> shared_;
  // Tasks posted for a job that no longer exists do nothing.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  // Read and written by the worker only while a run is under way.
  RecordingSnapshot recording_;
  GenerationSettings settings_;
  std::optional<ExportSettings> export_;
  StepLog log_;

  std::thread worker_;
  bool running_ = false;
  unsigned runNumber_ = 0;
};

}  // namespace tesselink
