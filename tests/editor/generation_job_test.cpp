/*
 * Tests GenerationJob, which runs a web-animation generation or a file export on a worker thread.
 * It hands view updates and the final outcome to the user interface through a PostToUi callback.
 * UiQueue plays the user interface thread by holding the posted tasks until the test runs them.
 * GateClock blocks the worker at its clock until the test opens it, so cancelling and destroying
 * can happen while a run is known to be still going. The tests check the written files, the thread
 * the listener runs on, cancelling, error text, how waiting view updates are held down,
 * CancelAndWait, and destroying a running job.
 */
#include "editor/generation_job.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "model/png_codec.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

using namespace std::chrono_literals;

// Stands in for the user interface thread: tasks wait in a queue until the test runs them.
class UiQueue {
 public:
  GenerationJob::PostToUi Poster() {
    // Called from the worker thread; the lock guards the queue against the test thread draining
    // it.
    return [this](std::function<void()> task) {
      const std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
      // Records the longest the queue has ever been, for the slow user interface test.
      maxPending_ = std::max(maxPending_, tasks_.size());
    };
  }

  // Runs the queued tasks, in order, until `done` holds; false when 60 s pass first.
  bool RunUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::function<void()> task;
      {
        const std::lock_guard lock(mutex_);
        // The task is taken out under the lock but run after the lock is released, so the worker
        // can keep posting while it runs.
        if (!tasks_.empty()) {
          task = std::move(tasks_.front());
          tasks_.pop_front();
        }
      }
      if (task) {
        task();
      } else {
        // When the queue is empty, waits briefly instead of spinning.
        std::this_thread::sleep_for(1ms);
      }
    }
    return true;
  }
  void RunAll() {
    // Runs tasks until the queue is empty, including tasks posted while earlier ones ran.
    RunUntil([this] {
      const std::lock_guard lock(mutex_);
      return tasks_.empty();
    });
  }
  std::size_t MaxPending() const {
    const std::lock_guard lock(mutex_);
    return maxPending_;
  }

 private:
  // Mutable so that the const MaxPending can lock it.
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  std::size_t maxPending_ = 0;
};

// A clock that holds the run at its start until the test lets it go.
class GateClock {
 public:
  MillisecondClock Clock() {
    return [this] {
      std::unique_lock lock(mutex_);
      // Every clock read waits until Open has been called; after that, reads pass straight
      // through.
      opened_.wait(lock, [this] { return open_; });
      return SteadyMilliseconds();
    };
  }
  void Open() {
    {
      const std::lock_guard lock(mutex_);
      open_ = true;
    }
    // The notification comes after the lock is released, so woken readers do not block on it
    // again.
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// A recording whose frames each change a band of the picture; frame `broken` (when given) holds
// bytes that are no picture.
Recording BandRecording(int frames, int broken = -1) {
  Recording recording;
  for (int i = 0; i < frames; ++i) {
    // A white 160 x 120 picture. Frame i paints a blue band 20 pixels wide from x = 4*i, cut off
    // at the right edge.
    PixelImage picture = SolidImage(160, 120, Opaque(255, 255, 255));
    for (int y = 0; y < 120; ++y) {
      for (int x = i * 4; x < i * 4 + 20 && x < 160; ++x)
        picture.SetPixel(x, y, Opaque(40, 90, 160));
    }
    TScreenshot frame;
    // The broken frame gets three bytes that no decoder reads as a picture.
    frame.Im = PictureBytes(i == broken ? std::vector<std::uint8_t>{1, 2, 3} : EncodePng(picture));
    frame.CurType = "Arrow";
    frame.CurX = i * 3;
    frame.CurY = 40;
    frame.Dur = 120;
    recording.Append(std::move(frame));
  }
  return recording;
}

GenerationSettings SettingsFor(const std::filesystem::path& page) {
  GenerationSettings settings;
  settings.page = page;
  // Fast compression keeps the runs short.
  settings.sheetCompression = SheetCompression::kFast;
  return settings;
}

// Notes what the listener hears.
struct Heard {
  std::vector<GenerationView> views;
  std::vector<GenerationOutcome> outcomes;

  // The first function hears view updates, the second the outcome.
  GenerationJob::Listener Listener() {
    return {[this](const GenerationView& view) { views.push_back(view); },
            [this](const GenerationOutcome& outcome) { outcomes.push_back(outcome); }};
  }
};

bool AnyOutputFile(const std::filesystem::path& folder) {
  // True when the folder holds any entry at all.
  return std::filesystem::directory_iterator(folder) != std::filesystem::directory_iterator();
}

TEST(GenerationJobTest, RunWritesTheAnimationAndReportsOnTheUiThreadOnly) {
  TempDir dir;
  UiQueue ui;
  Heard heard;
  // The test thread counts as the user interface thread, because it is the one that runs the
  // queued tasks.
  const std::thread::id uiThread = std::this_thread::get_id();
  bool listenerOnUiThread = true;
  GenerationJob job(ui.Poster(), {[&](const GenerationView& view) {
                                    listenerOnUiThread &= std::this_thread::get_id() == uiThread;
                                    heard.views.push_back(view);
                                  },
                                  [&](const GenerationOutcome& outcome) {
                                    listenerOnUiThread &= std::this_thread::get_id() == uiThread;
                                    heard.outcomes.push_back(outcome);
                                  }});

  job.Start(BandRecording(12).Snapshot(), SettingsFor(dir / "tour.html"));
  // The job reports running as soon as Start returns.
  EXPECT_TRUE(job.Running());
  ASSERT_TRUE(ui.RunUntil([&] { return !job.Running(); }));

  EXPECT_TRUE(listenerOnUiThread);
  ASSERT_EQ(heard.outcomes.size(), 1u);
  const GenerationOutcome& outcome = heard.outcomes[0];
  EXPECT_EQ(outcome.status, GenerationStatus::kDone);
  EXPECT_FALSE(outcome.error);
  EXPECT_EQ(outcome.result.title, "tour");
  EXPECT_NE(outcome.result.embedTag.find("data-js=\"tour.js?v="), std::string::npos);
  for (const char* name :
       {"tour.html", "tour-AllInOnePage.html", "tour.js", "tour.png", "tesselink.js"}) {
    EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
  }
  ASSERT_FALSE(heard.views.empty());
  bool sawFramePicture = false;
  for (const GenerationView& view : heard.views) {
    if (view.picture && view.picture->Width() == 160 && view.picture->Height() == 120) {
      sawFramePicture = true;
    }
  }
  EXPECT_TRUE(sawFramePicture);
  // The log's first line is the total for the run; rfind at position 0 tests for the prefix.
  EXPECT_EQ(job.Log().Lines().front().rfind("TOTAL: ", 0), 0u);

  // The timing log keeps its totals across runs.
  const std::int64_t totalBefore = job.Log().TotalOf("2. Loading PNG picture");
  job.Start(BandRecording(3).Snapshot(), SettingsFor(dir / "again.html"));
  ASSERT_TRUE(ui.RunUntil([&] { return !job.Running(); }));
  // The total for this step can only grow, because the second run adds to the first.
  EXPECT_GE(job.Log().TotalOf("2. Loading PNG picture"), totalBefore);
  int totals = 0;
  for (const std::string& line : job.Log().Lines()) totals += line.rfind("TOTAL: ", 0) == 0;
  // One TOTAL line per run.
  EXPECT_EQ(totals, 2);
  EXPECT_EQ(heard.outcomes.size(), 2u);
}

TEST(GenerationJobTest, CancelBeforeTheFrameLoopEndsWritesNoFile) {
  TempDir dir;
  UiQueue ui;
  Heard heard;
  GateClock gate;
  GenerationJob job(ui.Poster(), heard.Listener(), gate.Clock());
  job.Start(BandRecording(8).Snapshot(), SettingsFor(dir / "tour.html"));
  // A second Start while a run is still going throws instead of queuing.
  EXPECT_THROW(job.Start(BandRecording(1).Snapshot(), SettingsFor(dir / "other.html")),
               std::logic_error);
  // The cancel request is made while the worker is still held at the gate, before any frame has
  // been handled.
  job.RequestCancel();
  gate.Open();
  ASSERT_TRUE(ui.RunUntil([&] { return !job.Running(); }));
  ASSERT_EQ(heard.outcomes.size(), 1u);
  EXPECT_EQ(heard.outcomes[0].status, GenerationStatus::kCancelled);
  EXPECT_FALSE(heard.outcomes[0].error);
  EXPECT_FALSE(AnyOutputFile(dir.Path()));

  // The next run starts without the old request.
  job.Start(BandRecording(2).Snapshot(), SettingsFor(dir / "tour.html"));
  ASSERT_TRUE(ui.RunUntil([&] { return !job.Running(); }));
  EXPECT_EQ(heard.outcomes[1].status, GenerationStatus::kDone);
}

TEST(GenerationJobTest, ExportWritesTheFileAndShowsTheRenderedPictures) {
  TempDir dir;
  UiQueue ui;
  Heard heard;
  GenerationJob job(ui.Poster(), heard.Listener());
  ExportSettings settings;
  settings.output = dir / "tour.gif";
  job.StartExport(BandRecording(6).Snapshot(), settings);
  ASSERT_TRUE(ui.RunUntil([&] { return !job.Running(); }));
  ASSERT_EQ(heard.outcomes.size(), 1u);
  const GenerationOutcome& outcome = heard.outcomes[0];
  EXPECT_EQ(outcome.status, GenerationStatus::kDone);
  EXPECT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.exported);
  EXPECT_EQ(outcome.exported->output, dir / "tour.gif");
  // The size the outcome reports matches the file on disk.
  EXPECT_EQ(std::filesystem::file_size(dir / "tour.gif"), outcome.exported->bytes);
  ASSERT_FALSE(heard.views.empty());
  // A GIF renders every frame twice: once to plan its colour table, once to encode.
  EXPECT_EQ(heard.views.back().maximum, 12);
  // Six frames rendered twice give 12, and the last update has reached its maximum.
  EXPECT_EQ(heard.views.back().position, 12);
  bool sawPicture = false;
  for (const GenerationView& view : heard.views)
    sawPicture |= view.picture && view.picture->Width() == 160 && view.picture->Height() == 120;
  EXPECT_TRUE(sawPicture);

  // A web animation after an export is a web animation again.
  job.Start(BandRecording(2).Snapshot(), SettingsFor(dir / "page.html"));
  ASSERT_TRUE(ui.RunUntil([&] { return !job.Running(); }));
  ASSERT_EQ(heard.outcomes.size(), 2u);
  // The outcome of a web-animation run carries no export result.
  EXPECT_FALSE(heard.outcomes[1].exported);
  EXPECT_TRUE(std::filesystem::exists(dir / "page.html"));
}

TEST(GenerationJobTest, FailureReportsTheErrorText) {
  TempDir dir;
  UiQueue ui;
  Heard heard;
  GenerationJob job(ui.Poster(), heard.Listener());
  job.Start(BandRecording(2, 1).Snapshot(), SettingsFor(dir / "tour.html"));
  ASSERT_TRUE(ui.RunUntil([&] { return !job.Running(); }));
  ASSERT_EQ(heard.outcomes.size(), 1u);
  ASSERT_TRUE(heard.outcomes[0].error);
  // Frame index 1 is broken, and the error names it as "Frame 2", counting from one.
  EXPECT_NE(heard.outcomes[0].error->find("Frame 2"), std::string::npos)
      << *heard.outcomes[0].error;
}

TEST(GenerationJobTest, SlowUiGetsOneViewUpdateWaitingAtATime) {
  TempDir dir;
  UiQueue ui;
  Heard heard;
  GenerationJob job(ui.Poster(), heard.Listener());
  // No tasks are run while the job works, as if the user interface were busy.
  job.Start(BandRecording(30).Snapshot(), SettingsFor(dir / "tour.html"));
  // The user interface is busy while the whole run goes by.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  // The all-in-one page is taken as a sign that the run has written its files. The extra 100 ms
  // leaves time for the final posts.
  while (!std::filesystem::exists(dir / "tour-AllInOnePage.html") &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  std::this_thread::sleep_for(100ms);
  // View updates do not pile up: at most one waits, beside the end-of-run task.
  EXPECT_LE(ui.MaxPending(), 2u);  // one view update and the end of the run
  ASSERT_TRUE(ui.RunUntil([&] { return !job.Running(); }));
  // Only the one waiting view update is heard once the queue runs.
  EXPECT_EQ(heard.views.size(), 1u);
  ASSERT_EQ(heard.outcomes.size(), 1u);
  EXPECT_EQ(heard.outcomes[0].status, GenerationStatus::kDone);
}

TEST(GenerationJobTest, CancelAndWaitReportsAtOnceAndOnlyOnce) {
  TempDir dir;
  UiQueue ui;
  Heard heard;
  GateClock gate;
  GenerationJob job(ui.Poster(), heard.Listener(), gate.Clock());
  job.Start(BandRecording(8).Snapshot(), SettingsFor(dir / "tour.html"));
  // Opens the gate after 20 ms while CancelAndWait is blocking the test thread.
  auto opener = std::async(std::launch::async, [&gate] {
    std::this_thread::sleep_for(20ms);
    gate.Open();
  });
  job.CancelAndWait();
  EXPECT_FALSE(job.Running());
  // The outcome is reported during CancelAndWait itself, without any queued task being run.
  ASSERT_EQ(heard.outcomes.size(), 1u);
  EXPECT_EQ(heard.outcomes[0].status, GenerationStatus::kCancelled);
  // Tasks the worker posted before ending add no second outcome and no view.
  ui.RunAll();
  EXPECT_EQ(heard.outcomes.size(), 1u);
  EXPECT_TRUE(heard.views.empty());
  EXPECT_FALSE(AnyOutputFile(dir.Path()));
}

TEST(GenerationJobTest, DestroyingARunningJobStopsItAndSilencesItsTasks) {
  TempDir dir;
  UiQueue ui;
  Heard heard;
  GateClock gate;
  {
    // The run is held at its start until the job is being destroyed.
    std::future<void> opener;
    GenerationJob job(ui.Poster(), heard.Listener(), gate.Clock());
    job.Start(BandRecording(8).Snapshot(), SettingsFor(dir / "tour.html"));
    opener = std::async(std::launch::async, [&gate] {
      std::this_thread::sleep_for(20ms);
      gate.Open();
    });
  }
  // Whatever the worker posted before destruction now runs, but none of it reaches the listener.
  ui.RunAll();
  EXPECT_TRUE(heard.outcomes.empty());
  EXPECT_TRUE(heard.views.empty());
  EXPECT_FALSE(AnyOutputFile(dir.Path()));
}

}  // namespace
}  // namespace tesselink
