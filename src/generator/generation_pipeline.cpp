#include "generator/generation_pipeline.hpp"

#include <algorithm>
#include <future>
#include <span>
#include <thread>
#include <utility>

#include "generator/change_list.hpp"
#include "generator/cursor_smoothing.hpp"
#include "generator/reuse_pass.hpp"
#include "generator/sheet_codecs.hpp"
#include "generator/sheet_layout.hpp"
#include "model/atomic_file.hpp"
#include "model/cursor_overlay.hpp"
#include "model/frame_pictures.hpp"
#include "model/png_codec.hpp"
#include "web/animation_files.hpp"
#include "web/animation_script.hpp"
#include "web/escaping.hpp"

namespace tesselink {
namespace {

constexpr std::string_view kStepLaunch = "1. Launching animation generation";
constexpr std::string_view kStepDecode = "2. Loading PNG picture";
constexpr std::string_view kStepPixels = "3. Loading \"FastPixelAccess\" picture";
constexpr std::string_view kStepCursor = "4. Drawing cursor on picture";
constexpr std::string_view kStepShow = "5. Displaying picture";
constexpr std::string_view kStepDetect = "6. Verifying differences with previous image";
constexpr std::string_view kStepMerge = "7. Trying to remove images with too much differences";
constexpr std::string_view kStepBlocks = "8. Loop on every selected bloc";
constexpr std::string_view kStepNext = "9. Go to next image";
constexpr std::string_view kStepReuse = "10. Trying to find enhancements for each bloc";
constexpr std::string_view kStepLayout = "11. Determining blocs area on the PNG";
constexpr std::string_view kStepDraw = "12. Drawing blocs on the final PNG file";
constexpr std::string_view kStepEncode = "13. Saving PNG file";
constexpr std::string_view kStepWrite = "14. Creating blocs array and resulting files";
constexpr std::string_view kStepEnd = "20. End of animation creation";

constexpr std::string_view kCaptionFrames = "Detecting and saving DIFFs, please wait...";
constexpr std::string_view kCaptionSheet = "Combining DIFF blocks in a big file, please wait...";

// Raised inside the run when the user asked to stop; never leaves GenerateAnimation.
struct RunCancelled {};

// The five outputs of a run, written without names until they are all complete.
struct OutputFiles {
  PendingFile& sheet;
  PendingFile& playerScript;
  PendingFile& animationScript;
  PendingFile& standalonePage;
  PendingFile& selfContainedPage;
};

// One run: the state that exists from the start of a generation to its end.
class GenerationRun {
 public:
  GenerationRun(std::span<const TScreenshot> frames, const GenerationSettings& settings,
                StepLog& log, const GenerationHooks& hooks)
      : frames_(frames),
        settings_(settings),
        log_(log),
        hooks_(hooks),
        clock_(hooks.clock ? hooks.clock : MillisecondClock(SteadyMilliseconds)) {}

  GenerationResult Execute() {
    result_.capturedFrames = static_cast<int>(frames_.size());
    if (frames_.empty()) {
      result_.status = GenerationStatus::kEmptyRecording;
      return result_;
    }
    CheckGenerationSettings(settings_);
    result_.title = PageTitle(settings_.title, settings_.page);
    result_.paths = DeriveOutputPaths(settings_.page, settings_.sheetCodec->extension);
    result_.id = settings_.fixedId ? *settings_.fixedId : AnimationIdNow();

    // Every output is opened now, so that one that cannot be written (a read-only file, a
    // missing folder) fails before any work. None has a name until all five are complete;
    // then they replace the older files together. A run that fails, is cancelled or killed
    // before that leaves the previous animation exactly as it was.
    PendingFileSet outputs;
    const OutputFiles files{
        outputs.Add(result_.paths.sheet), outputs.Add(result_.paths.playerScript),
        outputs.Add(result_.paths.animationScript), outputs.Add(result_.paths.standalonePage),
        outputs.Add(result_.paths.selfContainedPage)};

    runStart_ = clock_();
    stepStart_ = runStart_;
    step_ = kStepLaunch;
    Notify(hooks_.stepStarted, step_);
    if (hooks_.showBlockMarkers) hooks_.showBlockMarkers(true);
    Notify(hooks_.captionChanged, kCaptionFrames);
    try {
      FrameLoop();
      ReusePass();
      const SheetLayout layout = LayoutPass();
      PixelImage sheet = DrawingPass(layout);
      // The web files need the blocks' places and sizes only: taken now, they let the block
      // pictures go before the sheet's encoder takes its share of memory.
      const WebAnimation animation = WebFiles();
      ReleaseBlockPictures();
      const Bytes png = EncodeSheet(std::move(sheet), files.sheet);
      WriteFiles(png, animation, files, outputs);
    } catch (const RunCancelled&) {
      result_.status = GenerationStatus::kCancelled;
    } catch (...) {
      EndOfRun();
      throw;
    }
    EndOfRun();
    return result_;
  }

 private:
  template <typename Hook, typename... Args>
  static void Notify(const Hook& hook, Args&&... args) {
    if (hook) hook(std::forward<Args>(args)...);
  }

  // Closes the current step (adds its time to the log) and opens the next one.
  void LogStep(std::string_view next) {
    const std::int64_t now = clock_();
    log_.Add(step_, now - stepStart_);
    step_ = next;
    stepStart_ = now;
    Notify(hooks_.stepStarted, step_);
  }

  bool CancelRequested() const { return hooks_.cancelRequested && hooks_.cancelRequested(); }
  void CheckCancel() const {
    if (CancelRequested()) throw RunCancelled{};
  }

  void EndOfRun() {
    blocks_.clear();
    if (hooks_.showBlockMarkers) hooks_.showBlockMarkers(false);
    LogStep(kStepEnd);
    log_.AddRunTotal(clock_() - runStart_);
  }

  // Decodes captured frame i's picture; safe to run on another thread.
  PixelImage DecodePicture(std::size_t i) const {
    try {
      return DecodePng(frames_[i].Im);
    } catch (const std::exception& e) {
      throw GenerationError(FrameName(i) + ": " + e.what());
    }
  }

  // Captured frame i's picture, checked against the first frame's size. With more than one
  // thread, the next frame's picture is decoded meanwhile, while this one is compared: one
  // decoded picture more in memory, and the same result.
  PixelImage DecodeFrame(std::size_t i) {
    PixelImage picture;
    if (next_.valid() && nextIndex_ == i) {
      picture = next_.get();
    } else {
      picture = DecodePicture(i);
    }
    if (threads_ > 1 && i + 1 < frames_.size()) {
      nextIndex_ = i + 1;
      next_ = std::async(std::launch::async, [this, i] { return DecodePicture(i + 1); });
    }
    try {
      frameSizes_.Check(i, {picture.Width(), picture.Height()});
    } catch (const FramePictureError& e) {
      throw GenerationError(FrameName(i) + ": " + e.what());
    }
    return picture;
  }

  std::string FrameName(std::size_t i) const {
    std::string name = "Frame " + std::to_string(i + 1);
    const auto& names = settings_.frameNames;
    if (i < names.size() && !names[i].empty()) name += " (" + names[i] + ")";
    return name;
  }

  void FrameLoop() {
    const int count = static_cast<int>(frames_.size());
    PixelImage decoded;
    PixelImage current;
    PixelImage previous;
    std::int32_t f = 0;
    for (int i = 0, j = 0, n = 0; i < count;) {
      const TScreenshot& frame = frames_[static_cast<std::size_t>(i)];
      const TScreenshot* next = i + 1 < count ? &frames_[static_cast<std::size_t>(i) + 1] : nullptr;
      Notify(hooks_.progress, i, count);
      if (j == 0) n = SubStepCount(frames_, static_cast<std::size_t>(i), settings_.smoothing);
      durations_.push_back(OutputFrameDuration(frame.Dur, n));

      LogStep(kStepDecode);
      if (j == 0) decoded = DecodeFrame(static_cast<std::size_t>(i));
      LogStep(kStepPixels);
      current = decoded;  // reuses the buffer of the picture before last
      LogStep(kStepCursor);
      const CursorPosition cursor = SmoothedCursor(frame, next, j, n);
      DrawCursorOnPicture(current, frame, cursor.x, cursor.y);
      LogStep(kStepShow);
      if (j == 0) Notify(hooks_.showPicture, current);

      LogStep(kStepDetect);
      OutputFrameStep step;
      step.frame = f;
      step.captured = i;
      step.subStep = j;
      if (next != nullptr)
        step.cursorSpan = CursorSpan(frame.CurX, frame.CurY, next->CurX, next->CurY);
      FrameChanges changes =
          FindFrameChanges(blocks_, current, f == 0 ? current : previous, step, markerHook_);
      LogStep(kStepMerge);
      MergeManyRectangles(changes, current.Width(), current.Height());
      LogStep(kStepBlocks);
      AddChangeBlocks(blocks_, current, changes, f);
      if (j == 0 && !frame.Title.empty() && settings_.chapterButtons) {
        chapters_.push_back(TChapBtn{f, EscapeChapterTitle(frame.Title)});
      }

      LogStep(kStepNext);
      std::swap(previous, current);
      CheckCancel();
      ++f;
      if (++j >= n) {
        ++i;
        j = 0;
        n = 0;
      }
    }
    result_.outputFrames = f;
  }

  void ReusePass() {
    LogStep(kStepReuse);
    FindReusedBlocks(blocks_, [this](std::size_t) { CheckCancel(); });
  }

  SheetLayout LayoutPass() {
    LogStep(kStepLayout);
    Notify(hooks_.captionChanged, kCaptionSheet);
    if (hooks_.showBlockMarkers) hooks_.showBlockMarkers(false);
    const int count = static_cast<int>(blocks_.size());
    const BlockStepHook beforeBlock = [this, count](std::size_t k) {
      Notify(hooks_.progress, static_cast<int>(k), count);
      Notify(hooks_.showPicture, blocks_[k].Pic);
      CheckCancel();
    };
    // The plain layout is one frame wide; a format that cannot hold so tall a picture gets the
    // narrowest wider grid that fits.
    const SheetCodec& codec = *settings_.sheetCodec;
    const SheetLayout plain = LayOutBlocks(blocks_, beforeBlock);
    if (plain.width <= codec.largestSide && plain.height <= codec.largestSide) return plain;
    const std::optional<SheetLayout> layout =
        LayOutBlocksWithin(blocks_, codec.largestSide, beforeBlock, [this] { CheckCancel(); });
    if (!layout) {
      const int widest = codec.largestSide / std::max(1, blocks_.front().Pic.Width());
      throw GenerationError(
          "The tile sheet does not fit in a " + std::string(codec.name) + " picture (at most " +
          std::to_string(codec.largestSide) + " x " + std::to_string(codec.largestSide) +
          " pixels), even " + std::to_string(widest) + " frame" + (widest == 1 ? "" : "s") +
          " wide; this recording needs a " + std::string(DefaultSheetCodec().name) + " tile sheet");
    }
    return *layout;
  }

  PixelImage DrawingPass(const SheetLayout& layout) {
    LogStep(kStepDraw);
    PixelImage sheet = DrawTileSheet(blocks_, layout);
    CheckCancel();
    result_.blocks = static_cast<int>(blocks_.size());
    result_.sheetWidth = sheet.Width();
    result_.sheetHeight = sheet.Height();
    return sheet;
  }

  // The encoding is most of a long run's time, so every encoder stops as well when the user
  // asks (the PNG encoder between its pieces, the WebP encoder as it reports its progress).
  Bytes EncodeSheet(PixelImage sheet, PendingFile& file) {
    LogStep(kStepEncode);
    SheetEncodeRequest request;
    request.compression = settings_.sheetCompression;
    request.threads = threads_;
    request.stopRequested = [this] { return CancelRequested(); };
    Bytes png;
    try {
      png = settings_.sheetCodec->encode(std::move(sheet), request);
    } catch (const SheetEncodingStopped&) {
      throw RunCancelled{};
    }
    sheet = PixelImage();  // the sheet is large; release it before the pages are built
    CheckCancel();
    file.Write(png);
    result_.sheetBytes = png.size();
    Notify(hooks_.captionChanged, "");
    return png;
  }

  // What the web files are made of, besides the sheet: the blocks' places and sizes only.
  WebAnimation WebFiles() const {
    WebAnimation animation;
    animation.paths = result_.paths;
    animation.title = result_.title;
    animation.applicationTitle = settings_.applicationTitle;
    animation.id = result_.id;
    animation.speedText = settings_.speedText;
    animation.blocks.reserve(blocks_.size());
    for (const TBloc& block : blocks_) {
      animation.blocks.push_back({block.PngX, block.PngY, block.Pic.Width(), block.Pic.Height(),
                                  block.Left, block.Top, block.ShowAt});
    }
    animation.durations = durations_;
    animation.chapters = chapters_;
    animation.sheetExtension = settings_.sheetCodec->extension;
    animation.sheetMimeType = settings_.sheetCodec->mimeType;
    return animation;
  }

  void ReleaseBlockPictures() {
    for (TBloc& block : blocks_) block.Pic = PixelImage();
  }

  void WriteFiles(const Bytes& sheet, const WebAnimation& animation, const OutputFiles& files,
                  PendingFileSet& outputs) {
    LogStep(kStepWrite);
    const WebAnimationFiles web = BuildWebAnimation(animation, sheet);
    CheckCancel();
    files.playerScript.Write(web.playerScript);
    files.animationScript.Write(web.animationScript);
    files.standalonePage.Write(web.standalonePage);
    files.selfContainedPage.Write(web.selfContainedPage);
    CheckCancel();
    // The last moment a cancel is seen: from here on the files replace the older ones.
    outputs.CommitAll();
    result_.embedTag = web.embedTag;
  }

  std::span<const TScreenshot> frames_;
  const GenerationSettings& settings_;
  const int threads_ = settings_.threads > 0
                           ? settings_.threads
                           : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // The picture being decoded ahead, and its frame.
  std::future<PixelImage> next_;
  std::size_t nextIndex_ = 0;
  StepLog& log_;
  const GenerationHooks& hooks_;
  MillisecondClock clock_;
  BlockFoundHook markerHook_ = hooks_.blockMarker
                                   ? BlockFoundHook([this](const Rect& block, int which) {
                                       hooks_.blockMarker(BlockMarkerBounds(block), which);
                                     })
                                   : BlockFoundHook();

  GenerationResult result_;
  std::int64_t runStart_ = 0;
  std::int64_t stepStart_ = 0;
  std::string_view step_;
  FrameSizeRule frameSizes_;
  BlockList blocks_;
  std::vector<std::int32_t> durations_;
  ChapterList chapters_;
};

}  // namespace

std::string_view StepDescription(std::string_view step) {
  static constexpr std::pair<std::string_view, std::string_view> kDescriptions[] = {
      {kStepLaunch, "starting"},
      {kStepReuse, "finding blocks that repeat"},
      {kStepLayout, "laying out the tile sheet"},
      {kStepDraw, "drawing the tile sheet"},
      {kStepEncode, "compressing the tile sheet"},
      {kStepWrite, "writing the files"},
      {kStepEnd, "done"},
  };
  for (const auto& [name, description] : kDescriptions) {
    if (step == name) return description;
  }
  // The steps of the frame loop, which follow each other for every frame.
  return "comparing frames";
}

Rect BlockMarkerBounds(const Rect& block) {
  // The block's first and last columns are x1 and x2 (and rows y1, y2).
  const int x1 = block.left;
  const int y1 = block.top;
  const int x2 = block.right - 1;
  const int y2 = block.bottom - 1;
  return Rect{x1 - 1, y1 - 1, x1 - 1 + (x2 - x1) + 5, y1 - 1 + (y2 - y1) + 5};
}

GenerationResult GenerateAnimation(const Recording& recording, const GenerationSettings& settings,
                                   StepLog& log, const GenerationHooks& hooks) {
  return GenerationRun(recording.Frames(), settings, log, hooks).Execute();
}

GenerationResult GenerateAnimation(const RecordingSnapshot& recording,
                                   const GenerationSettings& settings, StepLog& log,
                                   const GenerationHooks& hooks) {
  return GenerationRun(recording.Frames(), settings, log, hooks).Execute();
}

}  // namespace tesselink
