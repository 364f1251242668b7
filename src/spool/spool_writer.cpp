/*
 * Spools a recording as it is captured, keeping two append-only files that a lease holds: the
 * pictures file and the journal. Each Append call writes the frame's PNG and any new cursor PNG to
 * the pictures file at picturesEnd_, then a journal record that names their offsets, lengths and
 * CRCs. The picture is handed back as mapped from the spool. A background thread syncs both files
 * to disk when records have been appended since its last pass. A failed append cuts the pictures
 * file back to where the frame began.
 */
#include "spool/spool_writer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "model/file_io.hpp"
#include "model/png_codec.hpp"
#include "spool/journal_format.hpp"

namespace tesselink {
namespace {

// The longest the flusher thread sleeps between checks; the destructor can wake it sooner.
constexpr auto kFlushInterval = std::chrono::seconds(2);

// The file's current size. The constructor uses it as the offset where appends start, so a spool
// that already holds bytes is added to, not overwritten.
std::uint64_t SizeOf(int fd, const std::filesystem::path& path) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    throw FileError("Cannot read " + path.string() + ": " + std::strerror(errno));
  }
  return static_cast<std::uint64_t>(status.st_size);
}

// Writes all the bytes at `offset`; on failure cuts the file back to `offset`, so that no part
// of them stays, and raises.
void WriteAt(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes,
             const std::filesystem::path& path) {
  // pwrite may write fewer bytes than asked, so the loop resumes at `offset + done` until every
  // byte is written.
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (written < 0 && errno == EINTR) continue;
    // A zero-byte write makes no progress and is reported as a full disk. The truncate's own
    // result is ignored because the error below is raised either way.
    if (written <= 0) {
      const int error = written < 0 ? errno : ENOSPC;
      [[maybe_unused]] const int ignored = ::ftruncate(fd, static_cast<off_t>(offset));
      throw FileError("Cannot write the recording to " + path.string() + ": " +
                      std::strerror(error));
    }
    done += static_cast<std::size_t>(written);
  }
}

// O_NOFOLLOW refuses a symbolic link at the path, and O_CLOEXEC keeps the descriptor out of child
// processes.
UniqueFd OpenPictures(const std::filesystem::path& path, int flags) {
  UniqueFd fd(::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) throw FileError("Cannot open " + path.string() + ": " + std::strerror(errno));
  return fd;
}

}  // namespace

// The pictures file is opened twice: a write-only descriptor for appends, and a read-only one
// owned by the map that hands pictures back.
SpoolWriter::SpoolWriter(SpoolLease& lease)
    : lease_(lease),
      pictures_(OpenPictures(lease.PicturesPath(), O_WRONLY)),
      map_(OpenPictures(lease.PicturesPath(), O_RDONLY)) {
  picturesEnd_ = SizeOf(pictures_.Get(), lease.PicturesPath());
  journalEnd_ = SizeOf(lease.JournalFd(), lease.JournalPath());
  // The thread holds flushMutex_ except during Flush, so a disk sync never blocks AppendRecord
  // waiting for the lock. It syncs only when unflushed_ was set since its last pass.
  flusher_ = std::thread([this] {
    std::unique_lock lock(flushMutex_);
    while (!stopping_) {
      flushWake_.wait_for(lock, kFlushInterval);
      if (!unflushed_) continue;
      unflushed_ = false;
      lock.unlock();
      Flush();
      lock.lock();
    }
  });
}

// stopping_ is set under the mutex and the thread is notified, so its wait ends at once. The join
// must finish before the members the thread uses are destroyed.
SpoolWriter::~SpoolWriter() {
  {
    const std::lock_guard lock(flushMutex_);
    stopping_ = true;
  }
  flushWake_.notify_all();
  flusher_.join();
}

void SpoolWriter::Flush() {
  // Pictures first: a journal record on the disk should name bytes that are there too.
  ::fdatasync(pictures_.Get());
  ::fdatasync(lease_.JournalFd());
}

// The end offset advances only after WriteAt succeeds, so a failed write leaves picturesEnd_
// matching the cut-back file.
std::uint64_t SpoolWriter::AppendPictureBytes(std::span<const std::uint8_t> bytes) {
  const std::uint64_t offset = picturesEnd_;
  WriteAt(pictures_.Get(), offset, bytes, lease_.PicturesPath());
  picturesEnd_ += bytes.size();
  return offset;
}

void SpoolWriter::AppendRecord(std::span<const std::uint8_t> record) {
  WriteAt(lease_.JournalFd(), journalEnd_, record, lease_.JournalPath());
  journalEnd_ += record.size();
  const std::lock_guard lock(flushMutex_);
  unflushed_ = true;
}

PictureBytes SpoolWriter::AppendFrame(const TScreenshot& frame, std::span<const std::uint8_t> png) {
  // The journal record stores picture lengths in 32 bits.
  if (png.size() > UINT32_MAX) throw FileError("A frame picture is too large for the recording");
  return Append(frame, &png);
}

PictureBytes SpoolWriter::AppendRepeatedFrame(const TScreenshot& frame) {
  // With no frame appended, lastPicture_ names nothing a repeat could point at.
  if (frames_ == 0) throw std::logic_error("No frame was spooled whose picture could repeat");
  return Append(frame, nullptr);
}

PictureBytes SpoolWriter::Append(const TScreenshot& frame,
                                 const std::span<const std::uint8_t>* png) {
  // The pictures file's end before this frame, kept so a failure can cut the file back to it.
  const std::uint64_t picturesBefore = picturesEnd_;
  JournalFrame record;
  try {
    record.curX = frame.CurX;
    record.curY = frame.CurY;
    record.curType = frame.CurType;
    record.dur = frame.Dur;
    record.down = frame.Down;
    record.title = frame.Title;
    if (frame.CurPic) {
      // The cursor PNG is encoded and stored only when the picture differs from lastCursor_.
      // Following frames with the same picture reuse its offset, length and CRC.
      if (lastCursor_ != frame.CurPic) {
        const std::vector<std::uint8_t> cursor = EncodePng(*frame.CurPic);
        lastCursorOffset_ = AppendPictureBytes(cursor);
        lastCursorLength_ = static_cast<std::uint32_t>(cursor.size());
        lastCursorCrc_ = Crc32(cursor);
        lastCursor_ = frame.CurPic;
      }
      record.cursorPictureOffset = lastCursorOffset_;
      record.cursorPictureLength = lastCursorLength_;
      record.cursorPictureCrc = lastCursorCrc_;
    }
    if (png != nullptr) {
      record.pictureOffset = AppendPictureBytes(*png);
      record.pictureLength = static_cast<std::uint32_t>(png->size());
      record.pictureCrc = Crc32(*png);
    } else {
      record.pictureOffset = lastPicture_.offset;
      record.pictureLength = lastPicture_.length;
      record.pictureCrc = lastPicture_.crc;
    }
    // The record carries the frame's number, which is frames_ before the increment.
    AppendRecord(EncodeFrameRecord(static_cast<std::uint32_t>(frames_), record));
  } catch (...) {
    // The pictures of a frame without its record are of no use; give their room back.
    if (picturesEnd_ != picturesBefore) {
      [[maybe_unused]] const int ignored =
          ::ftruncate(pictures_.Get(), static_cast<off_t>(picturesBefore));
      picturesEnd_ = picturesBefore;
      // When the stored cursor lay in the cut-off range, it is forgotten so the next frame writes
      // it again.
      if (lastCursorOffset_ >= picturesBefore) lastCursor_.reset();
    }
    throw;
  }
  // Updated only after the record is written, so a repeated frame after a failed append names the
  // last frame that made it to the journal.
  lastPicture_ = {record.pictureOffset, record.pictureLength, record.pictureCrc};
  ++frames_;
  return map_.Bytes(record.pictureOffset, record.pictureLength);
}

// The new duration goes in as its own record naming the frame by index, so the journal is only
// ever appended to.
void SpoolWriter::SetDuration(std::size_t index, std::int32_t milliseconds) {
  if (index >= frames_) throw std::out_of_range("No frame " + std::to_string(index) + " spooled");
  AppendRecord(EncodeDurationRecord(static_cast<std::uint32_t>(index), milliseconds));
}

}  // namespace tesselink
