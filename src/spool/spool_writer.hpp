#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

#include "model/picture_bytes.hpp"
#include "model/screenshot.hpp"
#include "model/shared_picture.hpp"
#include "spool/picture_file_map.hpp"
#include "spool/spool_lease.hpp"

namespace tesselink {

// Writes a recording to its spool as it is taken: each frame's PNG bytes are appended to the
// pictures file and its record to the journal, straight away, so that a run killed at any
// moment leaves every frame written before (see journal_format.hpp). The frame's picture then
// lives in the file: AppendFrame gives it back mapped from there, and the recording keeps that
// instead of the heap copy, so a long capture takes disk, not memory.
//
// Durability: a kill leaves everything written, since the kernel holds it; against a power cut
// a thread flushes both files to the disk every two seconds, pictures first, so the journal on
// disk rarely names pictures that are not.
//
// The lease must be one that Create made, and must outlive the writer. Used from one thread.
class SpoolWriter {
 public:
  explicit SpoolWriter(SpoolLease& lease);
  ~SpoolWriter();
  SpoolWriter(const SpoolWriter&) = delete;
  SpoolWriter& operator=(const SpoolWriter&) = delete;

  std::size_t FrameCount() const { return frames_; }
  // Bytes in both files together.
  std::uint64_t SpoolBytes() const { return picturesEnd_ + journalEnd_; }

  // Appends frame FrameCount(): its PNG bytes, its cursor picture when it has one (stored once
  // for a run of frames with the same picture), then its record; `frame.Im` is not used. Gives
  // the picture as the spool holds it. A write that fails (a full disk) cuts both files back to
  // the frames before and raises a FileError that names the file and the reason. Once the
  // frame is written, a failure to map it (std::system_error) leaves it in the spool.
  PictureBytes AppendFrame(const TScreenshot& frame, std::span<const std::uint8_t> png);
  // Appends frame FrameCount(), which shows the picture of the frame before it (the desktop
  // sent no new one): its record names the bytes already stored, which are not written again.
  // Raises std::logic_error when no frame was appended before; otherwise as AppendFrame.
  PictureBytes AppendRepeatedFrame(const TScreenshot& frame);
  // Frame `index`, already appended, stays on screen for `milliseconds`. Same failures.
  void SetDuration(std::size_t index, std::int32_t milliseconds);

 private:
  // Where a picture lies in the pictures file.
  struct StoredPicture {
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    std::uint32_t crc = 0;
  };
  // Appends the frame's record with the picture `png`, or with the last picture stored when
  // there is none.
  PictureBytes Append(const TScreenshot& frame, const std::span<const std::uint8_t>* png);
  std::uint64_t AppendPictureBytes(std::span<const std::uint8_t> bytes);
  void AppendRecord(std::span<const std::uint8_t> record);
  void Flush();

  SpoolLease& lease_;
  UniqueFd pictures_;
  PictureFileMap map_;
  std::uint64_t picturesEnd_ = 0;
  std::uint64_t journalEnd_ = 0;
  std::size_t frames_ = 0;
  // The cursor picture stored last, and where.
  SharedPicture lastCursor_;
  std::uint64_t lastCursorOffset_ = 0;
  std::uint32_t lastCursorLength_ = 0;
  std::uint32_t lastCursorCrc_ = 0;
  // The picture of the last frame appended.
  StoredPicture lastPicture_;

  std::mutex flushMutex_;
  std::condition_variable flushWake_;
  bool stopping_ = false;
  bool unflushed_ = false;
  std::thread flusher_;
};

}  // namespace tesselink
