/*
 * Runs a generation or an export on a worker thread and carries its progress back to the user
 * interface thread. The worker writes into a mutex-guarded view and keeps at most one delivery
 * posted, so many updates collapse into one repaint. When the run ends, it stores the outcome and
 * posts Finish. Run numbers and the weak `alive_` pointer make stale posts do nothing.
 */
#include "editor/generation_job.hpp"

#include <exception>
#include <stdexcept>
#include <utility>

namespace tesselink {

struct GenerationJob::Shared {
  std::mutex mutex;
  GenerationView view;
  // A task that delivers the view is waiting on the user interface thread.
  bool viewQueued = false;
  std::optional<GenerationOutcome> outcome;
  std::atomic<bool> cancel{false};
};

GenerationJob::GenerationJob(PostToUi post, Listener listener, MillisecondClock clock)
    : post_(std::move(post)),
      listener_(std::move(listener)),
      clock_(std::move(clock)),
      shared_(std::make_shared<Shared>()) {}

// Joining here keeps the worker from outliving the members it reaches through `this`.
GenerationJob::~GenerationJob() {
  if (worker_.joinable()) {
    shared_->cancel = true;
    worker_.join();
  }
}

void GenerationJob::Start(RecordingSnapshot recording, GenerationSettings settings) {
  if (running_) throw std::logic_error("A generation is already running");
  recording_ = std::move(recording);
  settings_ = std::move(settings);
  // Clearing export_ makes Work take the generation branch; StartExport sets it instead and leaves
  // settings_ untouched.
  export_.reset();
  Launch();
}

void GenerationJob::StartExport(RecordingSnapshot recording, ExportSettings settings) {
  if (running_) throw std::logic_error("A generation is already running");
  recording_ = std::move(recording);
  export_ = std::move(settings);
  Launch();
}

void GenerationJob::Launch() {
  {
    const std::lock_guard lock(shared_->mutex);
    // Reset under the lock so that the new run starts from an empty view and no leftover outcome.
    shared_->view = GenerationView{};
    shared_->outcome.reset();
  }
  shared_->cancel = false;
  running_ = true;
  // The run number is captured by value, so a Finish posted by this run can be told apart from one
  // posted by an earlier run.
  ++runNumber_;
  worker_ = std::thread([this, run = runNumber_] { Work(run); });
}

void GenerationJob::RequestCancel() {
  shared_->cancel = true;
}

void GenerationJob::CancelAndWait() {
  if (!running_) return;
  shared_->cancel = true;
  // Finish joins the worker here, blocking until the worker sees the cancel flag, and then reports
  // at once. The Finish the worker posts later finds running_ false and does nothing.
  Finish(runNumber_);
}

void GenerationJob::Work(unsigned runNumber) {
  const auto update = [this](auto change) {
    {
      const std::lock_guard lock(shared_->mutex);
      change(shared_->view);
    }
    QueueViewUpdate();
  };
  GenerationHooks hooks;
  hooks.captionChanged = [&update](std::string_view caption) {
    update([caption](GenerationView& view) { view.caption = caption; });
  };
  hooks.progress = [&update](int position, int maximum) {
    update([position, maximum](GenerationView& view) {
      view.position = position;
      view.maximum = maximum;
    });
  };
  hooks.showPicture = [&update](const PixelImage& picture) {
    // The run draws into its pictures again at once; the page gets its own copy.
    auto copy = std::make_shared<const PixelImage>(picture);
    // `copy` is captured by reference and moved out, which works because update runs the change at
    // once under the lock.
    update([&copy](GenerationView& view) { view.picture = std::move(copy); });
  };
  hooks.showBlockMarkers = [&update](bool visible) {
    update([visible](GenerationView& view) {
      view.markersVisible = visible;
      if (visible) view.markers = {kMarkerOutOfSight, kMarkerOutOfSight};
    });
  };
  hooks.blockMarker = [&update](const Rect& bounds, int which) {
    update([&bounds, which](GenerationView& view) { view.markers[which == 0 ? 0 : 1] = bounds; });
  };
  hooks.cancelRequested = [shared = shared_] { return shared->cancel.load(); };
  hooks.clock = clock_;

  GenerationOutcome outcome;
  try {
    if (export_) {
      outcome.exported = ExportAnimation(recording_.Frames(), *export_, hooks);
      outcome.status = outcome.exported->status;
    } else {
      outcome.result = GenerateAnimation(recording_, settings_, log_, hooks);
      outcome.status = outcome.result.status;
    }
  } catch (const std::exception& e) {
    // Failures become the outcome's error text instead of leaving the thread, where an uncaught
    // exception would end the program.
    outcome.error = e.what();
  } catch (...) {
    outcome.error = "The animation could not be generated (unknown error)";
  }
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->outcome = std::move(outcome);
  }
  post_([this, alive = std::weak_ptr<int>(alive_), run = runNumber] {
    if (alive.lock()) Finish(run);
  });
}

void GenerationJob::QueueViewUpdate() {
  {
    const std::lock_guard lock(shared_->mutex);
    // Only one delivery is pending at a time. Later changes land in the shared view and are picked
    // up when that delivery runs.
    if (shared_->viewQueued) return;
    shared_->viewQueued = true;
  }
  post_([this, alive = std::weak_ptr<int>(alive_)] {
    if (alive.lock()) DeliverView();
  });
}

void GenerationJob::DeliverView() {
  GenerationView view;
  {
    const std::lock_guard lock(shared_->mutex);
    // Cleared before the copy, so a change made after the copy queues a new delivery.
    shared_->viewQueued = false;
    view = shared_->view;
  }
  // A view that arrives after the run has been reported finished would show a run that is over.
  if (running_ && listener_.viewChanged) listener_.viewChanged(view);
}

void GenerationJob::Finish(unsigned runNumber) {
  if (!running_ || runNumber != runNumber_) return;
  worker_.join();
  running_ = false;
  GenerationOutcome outcome;
  {
    const std::lock_guard lock(shared_->mutex);
    // value() relies on the worker having stored the outcome, which holds because the worker was
    // joined just above.
    outcome = std::move(shared_->outcome.value());
    shared_->outcome.reset();
  }
  recording_ = RecordingSnapshot();
  if (listener_.finished) listener_.finished(outcome);
}

}  // namespace tesselink
