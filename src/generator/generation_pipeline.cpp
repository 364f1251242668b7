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
#include "generator/sheet_pieces.hpp"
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
      const SheetPieces layout = LayoutPass();
      std::vector<PixelImage> pieces = DrawingPass(layout);
      // The web files need the blocks' places and sizes only: taken now, they let the block
      // pictures go before the sheet's encoder takes its share of memory.
      const WebAnimation animation = WebFiles(layout);
      ReleaseBlockPictures();
      const std::vector<PendingFile*> sheetFiles = SheetFiles(files.sheet, layout, outputs);
      const std::vector<Bytes> sheet = EncodeSheet(std::move(pieces), sheetFiles);
      WriteFiles(sheet, animation, files, outputs);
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

  // Progress of the layout: one step per block that gets a place of its own.
  BlockStepHook LayoutStep(int count) {
    return [this, count, position = 0](std::size_t k) mutable {
      Notify(hooks_.progress, position++, count);
      Notify(hooks_.showPicture, blocks_[k].Pic);
      CheckCancel();
    };
  }

  // A sheet that fits in one piece is laid out one frame wide as it always was, so that it
  // stays byte for byte what earlier versions wrote and every player plays it; a larger one is
  // laid out in pieces in frame order. Either way every recording fits.
  SheetPieces LayoutPass() {
    LogStep(kStepLayout);
    Notify(hooks_.captionChanged, kCaptionSheet);
    if (hooks_.showBlockMarkers) hooks_.showBlockMarkers(false);
    const int side = std::min(kSheetPieceSide, settings_.sheetCodec->largestSide);
    int owners = 0;
    std::uint64_t pixels = 0;
    for (const TBloc& block : blocks_) {
      if (block.SameAs != kNoSameBlock) continue;
      ++owners;
      pixels += static_cast<std::uint64_t>(block.Area());
    }
    // One frame wide, a sheet is at least as tall as its pixels spread over that width.
    const auto width = static_cast<std::uint64_t>(blocks_.front().Pic.Width());
    if (width <= static_cast<std::uint64_t>(side) && pixels <= width * side) {
      const SheetLayout plain = LayOutBlocks(blocks_, LayoutStep(owners));
      if (plain.width <= side && plain.height <= side) return OnePiece(blocks_, plain);
    }
    return LayOutPieces(blocks_, side, LayoutStep(owners));
  }

  std::vector<PixelImage> DrawingPass(const SheetPieces& layout) {
    LogStep(kStepDraw);
    std::vector<PixelImage> pieces;
    for (std::size_t k = 0; k < layout.pieces.size(); ++k) {
      pieces.push_back(DrawSheetPiece(blocks_, layout, static_cast<int>(k)));
      result_.sheetWidth = std::max(result_.sheetWidth, pieces.back().Width());
      result_.sheetHeight = std::max(result_.sheetHeight, pieces.back().Height());
      CheckCancel();
    }
    result_.blocks = static_cast<int>(blocks_.size());
    result_.sheetPieces = static_cast<int>(pieces.size());
    return pieces;
  }

  // The pieces after the first get their files once the layout tells how many there are.
  std::vector<PendingFile*> SheetFiles(PendingFile& first, const SheetPieces& layout,
                                       PendingFileSet& outputs) {
    std::vector<PendingFile*> files = {&first};
    result_.sheetFiles = {result_.paths.sheet};
    const std::string base = result_.paths.base.filename().string();
    const std::string extension(settings_.sheetCodec->extension);
    for (int k = 1; k < static_cast<int>(layout.pieces.size()); ++k) {
      const std::filesystem::path path =
          result_.paths.base.parent_path() / SheetPieceFileName(base, extension, k);
      CheckPieceIsNoOtherSheet(path);
      if (settings_.checkOutput) settings_.checkOutput(path);
      files.push_back(&outputs.Add(path));
      result_.sheetFiles.push_back(path);
    }
    return files;
  }

  // "clip-2.png", the second piece of the sheet of "clip.html", is the whole sheet of an
  // animation "clip-2.html" beside it: writing it would break that animation.
  void CheckPieceIsNoOtherSheet(const std::filesystem::path& piece) const {
    std::filesystem::path stem = piece;
    stem.replace_extension();
    for (const char* extension : {".html", ".js"}) {
      std::filesystem::path other = stem;
      other += extension;
      std::error_code error;
      if (std::filesystem::exists(other, error)) {
        throw GenerationError(piece.filename().string() +
                              " would hold a piece of this animation's tile sheet, but it is the "
                              "sheet of the animation " +
                              other.filename().string() +
                              " beside it; choose another name for the page");
      }
    }
  }

  // The encoding is most of a long run's time, so every encoder stops as well when the user
  // asks (the PNG encoder between its pieces, the WebP encoder as it reports its progress).
  std::vector<Bytes> EncodeSheet(std::vector<PixelImage> pieces,
                                 const std::vector<PendingFile*>& files) {
    LogStep(kStepEncode);
    SheetEncodeRequest request;
    request.compression = settings_.sheetCompression;
    request.threads = threads_;
    request.stopRequested = [this] { return CancelRequested(); };
    std::vector<Bytes> encoded;
    const int count = static_cast<int>(pieces.size());
    for (int k = 0; k < count; ++k) {
      if (count > 1) Notify(hooks_.progress, k, count);
      Bytes bytes;
      try {
        // Moved in, each piece is released as soon as it is encoded.
        bytes =
            settings_.sheetCodec->encode(std::move(pieces[static_cast<std::size_t>(k)]), request);
      } catch (const SheetEncodingStopped&) {
        throw RunCancelled{};
      }
      CheckCancel();
      files[static_cast<std::size_t>(k)]->Write(bytes);
      result_.sheetBytes += bytes.size();
      encoded.push_back(std::move(bytes));
    }
    Notify(hooks_.captionChanged, "");
    return encoded;
  }

  // What the web files are made of, besides the sheet: the blocks' places and sizes only, one
  // entry for each tile of a block.
  WebAnimation WebFiles(const SheetPieces& layout) const {
    WebAnimation animation;
    animation.paths = result_.paths;
    animation.title = result_.title;
    animation.applicationTitle = settings_.applicationTitle;
    animation.id = result_.id;
    animation.speedText = settings_.speedText;
    animation.blocks.reserve(blocks_.size());
    for (std::size_t k = 0; k < blocks_.size(); ++k) {
      const TBloc& block = blocks_[k];
      for (const SheetTile& tile : layout.tiles[k]) {
        animation.blocks.push_back({tile.sheetX, tile.sheetY, tile.width, tile.height,
                                    block.Left + tile.offsetX, block.Top + tile.offsetY,
                                    block.ShowAt, tile.piece});
      }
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

  void WriteFiles(const std::vector<Bytes>& sheet, const WebAnimation& animation,
                  const OutputFiles& files, PendingFileSet& outputs) {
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
