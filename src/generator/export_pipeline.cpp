/*
 * Validates the export settings, plans the render, and feeds the rendered frames to the format's
 * encoder. An encoder that surveys gets the frames in an extra pass first. The bytes go to a
 * pending output file that is committed only at the end. A cancel, from the hooks or from the
 * encoder, ends the run with a cancelled status; GenerationError and other exceptions propagate.
 */
#include "generator/export_pipeline.hpp"

#include <algorithm>
#include <string>

#include "generator/frame_renderer.hpp"
#include "generator/video_encoder.hpp"
#include "model/atomic_file.hpp"

namespace tesselink {
namespace {

constexpr std::string_view kCaptionExport = "Rendering and encoding the frames, please wait...";
constexpr std::string_view kStepRender = "Rendering and encoding the frames";
constexpr std::string_view kStepWrite = "Writing the file";

// Raised inside the run when the user asked to stop; never leaves ExportAnimation.
struct ExportCancelled {};

// 1234567 becomes "1,234,567".
std::string WithThousands(std::int64_t value) {
  std::string digits = std::to_string(value);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

RenderSettings RenderSettingsFor(const ExportSettings& settings, const OutputFormat& format) {
  RenderSettings render;
  render.speedText = settings.speedText;
  render.smoothing = settings.smoothing;
  render.scaleDivisor = settings.scaleDivisor;
  render.minimumFrameMs = format.minimumFrameMs;
  if (settings.fpsCap > 0) {
    // The cap is turned into a shortest frame length rounded up: 30 fps gives (1000 + 29) / 30 =
    // 34 ms, or the format's own minimum if that is longer.
    render.minimumFrameMs =
        std::max(render.minimumFrameMs, (1000 + settings.fpsCap - 1) / settings.fpsCap);
  }
  return render;
}

// Both bounds are allowed; a failure reads, for example, "The quality must be 1 to 100, not 0".
void CheckRange(std::string_view name, int value, int low, int high) {
  if (value < low || value > high) {
    throw GenerationError(std::string(name) + " must be " + std::to_string(low) + " to " +
                          std::to_string(high) + ", not " + std::to_string(value));
  }
}

// Holds references to the caller's frames, settings and hooks, so it lives only within one
// ExportAnimation call.
class ExportRun {
 public:
  ExportRun(std::span<const TScreenshot> frames, const ExportSettings& settings,
            const GenerationHooks& hooks)
      : frames_(frames), settings_(settings), hooks_(hooks) {}

  ExportResult Execute() {
    result_.capturedFrames = static_cast<int>(frames_.size());
    result_.output = settings_.output;
    // Settings are checked before the empty-recording test, so bad settings throw even for an
    // empty recording.
    const OutputFormat& format = CheckExportSettings(settings_);
    result_.format = &format;
    // An empty recording returns without opening any output file.
    if (frames_.empty()) {
      result_.status = GenerationStatus::kEmptyRecording;
      return result_;
    }
    CheckExportLimits(frames_, settings_);
    const RenderSettings render = RenderSettingsFor(settings_, format);
    const RenderPlan plan = PlanRender(frames_, render);
    // The size of the file's pictures: a video's is even.
    result_.width = format.evenSides ? EvenSide(plan.width) : plan.width;
    result_.height = format.evenSides ? EvenSide(plan.height) : plan.height;

    // Opened now, so that an output that cannot be written fails before any work; named only
    // once complete.
    PendingFileSet outputs;
    PendingFile& file = outputs.Add(settings_.output);
    try {
      Notify(hooks_.stepStarted, kStepRender);
      Notify(hooks_.captionChanged, kCaptionExport);
      EncoderSettings encoding;
      encoding.width = plan.width;
      encoding.height = plan.height;
      encoding.quality = settings_.quality.value_or(format.defaultQuality);
      encoding.threads = settings_.threads;
      // The encoder can poll for a cancel; it reports one by throwing EncodingStopped, which is
      // caught below.
      encoding.stopRequested = [this] { return CancelRequested(); };
      const std::unique_ptr<AnimationEncoder> encoder = format.makeEncoder(encoding);
      // An encoder that plans over the whole recording sees it twice: the progress counts
      // both passes.
      const int passes = encoder->WantsSurvey() ? 2 : 1;
      // Progress covers all passes: with 2 passes and 100 frames, frame 40 of the second pass
      // counts as 140 of 200. A cancel throws from inside this callback and unwinds through
      // RenderFrames.
      const auto progress = [this, passes](int pass, int done, int count) {
        // A picture a captured frame is enough to watch.
        showNext_ = true;
        Notify(hooks_.progress, pass * count + done, passes * count);
        CheckCancel();
      };
      const auto name = [this](std::size_t i) { return FrameName(i); };
      if (passes == 2) {
        RenderFrames(
            frames_, render,
            [&](const RenderedFrame& frame) {
              // Only the first frame after each progress report is shown.
              if (showNext_) Notify(hooks_.showPicture, frame.picture);
              showNext_ = false;
              encoder->Survey(frame.picture, frame.startMs, frame.durationMs);
            },
            [&](int done, int count) { progress(0, done, count); }, name);
      }
      RenderFrames(
          frames_, render,
          [&](const RenderedFrame& frame) {
            if (showNext_) Notify(hooks_.showPicture, frame.picture);
            showNext_ = false;
            encoder->AddFrame(frame.picture, frame.startMs, frame.durationMs);
            ++result_.frames;
            // The duration becomes the end of the last frame added.
            result_.durationMs = frame.startMs + frame.durationMs;
          },
          [&](int done, int count) { progress(passes - 1, done, count); }, name);
      std::vector<std::uint8_t> bytes = encoder->Finish();
      // A cancel is checked after encoding and after writing, so that a stopped run does not
      // commit its file.
      CheckCancel();
      Notify(hooks_.stepStarted, kStepWrite);
      file.Write(bytes);
      result_.bytes = bytes.size();
      CheckCancel();
      // The last moment a cancel is seen: from here on the file replaces the older one.
      outputs.CommitAll();
      // The caption is cleared only when the export succeeds.
      Notify(hooks_.captionChanged, "");
    } catch (const ExportCancelled&) {
      result_.status = GenerationStatus::kCancelled;
    } catch (const EncodingStopped&) {
      result_.status = GenerationStatus::kCancelled;
    }
    return result_;
  }

 private:
  template <typename Hook, typename... Args>
  static void Notify(const Hook& hook, Args&&... args) {
    // An empty hook is skipped, so every hook is optional.
    if (hook) hook(std::forward<Args>(args)...);
  }

  bool CancelRequested() const { return hooks_.cancelRequested && hooks_.cancelRequested(); }
  void CheckCancel() const {
    if (CancelRequested()) throw ExportCancelled{};
  }

  std::string FrameName(std::size_t i) const {
    std::string name = "Frame " + std::to_string(i + 1);
    const auto& names = settings_.frameNames;
    // With a name for the third frame, it becomes "Frame 3 (Login)"; an empty name adds nothing.
    if (i < names.size() && !names[i].empty()) name += " (" + names[i] + ")";
    return name;
  }

  std::span<const TScreenshot> frames_;
  const ExportSettings& settings_;
  const GenerationHooks& hooks_;
  ExportResult result_;
  bool showNext_ = true;
};

}  // namespace

// Throws GenerationError for the first problem found and returns the format that the file's
// extension selects.
const OutputFormat& CheckExportSettings(const ExportSettings& settings) {
  const std::string name = settings.output.filename().string();
  // A path ending in a separator, ".", or ".." has no file name to write.
  if (name.empty() || name == "." || name == "..")
    throw GenerationError("The output must name a file, not \"" + settings.output.string() + "\"");
  const OutputFormat* format = FormatOfFile(settings.output);
  if (format == nullptr) {
    // ".gif" alone is a hidden file without extension, not a GIF without a name.
    if (FormatOfFile("x" + name) != nullptr) {
      throw GenerationError("The output \"" + settings.output.string() +
                            "\" has no name before its extension");
    }
    throw GenerationError("The output \"" + settings.output.string() + "\" must end with " +
                          FileExtensionList() + " (the extension chooses the format)");
  }
  if (format->IsWebAnimation()) {
    throw GenerationError("The web animation (" + settings.output.string() +
                          ") is written by the generation, not by an export");
  }
  // The returned value is unused here.
  SpeedTenths(settings.speedText);
  CheckRange("The cursor smoothing", settings.smoothing, 0, kMaxSmoothing);
  if (settings.quality) CheckRange("The quality", *settings.quality, 1, 100);
  CheckRange("The scale divisor", settings.scaleDivisor, 1, kMaxScaleDivisor);
  CheckRange("The frame rate cap", settings.fpsCap, 0, kMaxFpsCap);
  // Zero threads is accepted.
  if (settings.threads < 0) throw GenerationError("The number of threads cannot be negative");
  return *format;
}

// Checks the planned size, frame count and duration against the format's limits; a limit of 0
// means none. Sizes are first made even for formats that need it, as Execute does.
void CheckExportLimits(std::span<const TScreenshot> frames, const ExportSettings& settings) {
  const OutputFormat& format = CheckExportSettings(settings);
  if (frames.empty()) return;
  const RenderPlan plan = PlanRender(frames, RenderSettingsFor(settings, format));
  const int width = format.evenSides ? EvenSide(plan.width) : plan.width;
  const int height = format.evenSides ? EvenSide(plan.height) : plan.height;
  const std::string what(format.name);
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  const std::string smaller = "; a smaller scale makes it fit";
  if (format.largestSide > 0 && std::max(width, height) > format.largestSide) {
    throw GenerationError("The animation is " + size + " pixels; " + what + " allows at most " +
                          std::to_string(format.largestSide) + " pixels a side" + smaller);
  }
  // The pixel count is formed in 64 bits so that a large frame cannot overflow int.
  if (format.maxPixels > 0 && std::int64_t{width} * height > format.maxPixels) {
    throw GenerationError("The animation is " + size + " pixels; " + what + " allows at most " +
                          WithThousands(format.maxPixels) + " pixels a frame" + smaller);
  }
  if (format.maxFrames > 0 && plan.maxFrames > format.maxFrames) {
    throw GenerationError("The recording gives up to " + WithThousands(plan.maxFrames) +
                          " frames; " + what + " allows at most " +
                          WithThousands(format.maxFrames) +
                          "; less cursor smoothing or a frame rate cap gives fewer");
  }
  if (format.maxDurationMs > 0 && plan.totalMs > format.maxDurationMs) {
    throw GenerationError("The animation lasts " + WithThousands(plan.totalMs) + " ms; " + what +
                          " allows at most " + WithThousands(format.maxDurationMs) +
                          " ms; a higher speed makes it shorter");
  }
}

ExportResult ExportAnimation(std::span<const TScreenshot> frames, const ExportSettings& settings,
                             const GenerationHooks& hooks) {
  // A temporary ExportRun carries the state of this single run.
  return ExportRun(frames, settings, hooks).Execute();
}

}  // namespace tesselink
