/*
 * Lists and reads back spools that no running program holds. FindInterruptedRecordings locks each
 * journal in the folder with TryTakeOver, summarizes it with ReadContents and then lets the lease
 * go, so the files stay for later. RecoverRecording keeps the lease inside its result, so the
 * spool stays locked while its frames are in use. ReadContents parses the journal and counts the
 * leading frames whose pictures lie inside the pictures file. ReadSpool maps those pictures
 * through a PictureFileMap and builds a Recording from them.
 */
#include "spool/spool_recovery.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "model/file_io.hpp"
#include "model/png_codec.hpp"
#include "spool/journal_format.hpp"
#include "spool/picture_file_map.hpp"

namespace tesselink {
namespace {

// Pictures in the last this many bytes of the pictures file are checked against their CRC-32
// before they are taken: a power cut loses only what the last seconds wrote, and reading the
// whole file (it may hold hours) would make a recovery as slow as a copy.
constexpr std::uint64_t kCheckedTailBytes = std::uint64_t{256} << 20;

std::vector<std::uint8_t> ReadWhole(int fd, const std::filesystem::path& path) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    throw FileError("Cannot read " + path.string() + ": " + std::strerror(errno));
  }
  // The buffer is sized from fstat. If the file is shorter when it is read, the loop stops at end
  // of file and the vector is cut to what was read.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got =
        ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw FileError("Cannot read " + path.string() + ": " + std::strerror(errno));
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

// The journal, and how much of it the pictures file holds.
struct SpoolContents {
  JournalContents journal;
  UniqueFd pictures;
  std::uint64_t picturesBytes = 0;
  std::uint64_t journalBytes = 0;
  // The first frames, whose picture and cursor picture lie inside the pictures file.
  std::size_t framesInside = 0;
};

bool Inside(std::uint64_t offset, std::uint64_t length, std::uint64_t fileSize) {
  // Written so that offset + length cannot overflow. With a size of 100, offset 90 and length 20
  // fail because 20 > 10, while a zero length at offset 100 passes.
  return offset <= fileSize && length <= fileSize - offset;
}

// Raises a FileError whose message is the damage, as the rest of a sentence about the spool.
SpoolContents ReadContents(const SpoolLease& lease) {
  SpoolContents contents;
  const std::vector<std::uint8_t> journal = ReadWhole(lease.JournalFd(), lease.JournalPath());
  contents.journalBytes = journal.size();
  try {
    contents.journal = ParseJournal(journal);
  } catch (const DamagedJournal& e) {
    throw FileError(std::string("its journal ") + e.what());
  }
  contents.pictures =
      UniqueFd(::open(lease.PicturesPath().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (!contents.pictures || ::fstat(contents.pictures.Get(), &status) != 0 ||
      !S_ISREG(status.st_mode)) {
    // Without frames nothing is read from the pictures file, so a missing one is no damage.
    if (contents.journal.frames.empty()) return contents;
    throw FileError("its pictures file " + lease.PicturesPath().string() + " is missing");
  }
  contents.picturesBytes = static_cast<std::uint64_t>(status.st_size);
  const auto& frames = contents.journal.frames;
  // Counting stops at the first frame that reaches past the file's end; later frames are not
  // counted even if they would fit.
  while (contents.framesInside < frames.size()) {
    const JournalFrame& frame = frames[contents.framesInside];
    if (!Inside(frame.pictureOffset, frame.pictureLength, contents.picturesBytes) ||
        !Inside(frame.cursorPictureOffset, frame.cursorPictureLength, contents.picturesBytes)) {
      break;
    }
    ++contents.framesInside;
  }
  if (contents.framesInside == 0 && !frames.empty()) {
    throw FileError("none of its " + std::to_string(frames.size()) + " frames has its picture in " +
                    lease.PicturesPath().string());
  }
  return contents;
}

std::int64_t LengthOf(const std::vector<JournalFrame>& frames, std::size_t count) {
  std::int64_t milliseconds = 0;
  // Negative durations count as 0.
  for (std::size_t i = 0; i < count; ++i) milliseconds += std::max(frames[i].dur, 0);
  return milliseconds;
}

}  // namespace

std::vector<InterruptedRecording> FindInterruptedRecordings(const std::filesystem::path& folder) {
  std::vector<InterruptedRecording> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::filesystem::path& path = entry.path();
    // Only files ending in .journal are considered, and TryTakeOver also rejects a stem that is
    // not a spool id.
    if (path.extension() != kJournalSuffix) continue;
    const std::string id = path.stem().string();
    SpoolLease lease = SpoolLease::TryTakeOver(folder, id);
    if (!lease.Held()) continue;  // in use, or not a recording of ours
    InterruptedRecording recording;
    recording.id = id;
    try {
      const SpoolContents contents = ReadContents(lease);
      // A spool with no frame holds nothing to recover, so it is deleted while its lock is still
      // held.
      if (contents.journal.frames.empty()) {
        lease.Remove();
        continue;
      }
      recording.startedUnixMilliseconds = contents.journal.startedUnixMilliseconds;
      recording.frames = contents.framesInside;
      recording.milliseconds = LengthOf(contents.journal.frames, contents.framesInside);
      recording.diskBytes = contents.journalBytes + contents.picturesBytes;
    } catch (const std::exception& e) {
      // A damaged spool is still listed, with the reason in place of its figures.
      recording.damage = e.what();
    }
    found.push_back(std::move(recording));
  }
  std::sort(
      found.begin(), found.end(),
      [](const InterruptedRecording& a, const InterruptedRecording& b) { return a.id > b.id; });
  return found;
}

RecoveredRecording ReadSpool(SpoolLease lease) {
  SpoolContents contents;
  try {
    contents = ReadContents(lease);
  } catch (const std::exception& e) {
    throw FileError("The recording \"" + lease.Id() + "\" of " + lease.Folder().string() +
                    " cannot be recovered: " + e.what());
  }
  const std::vector<JournalFrame>& frames = contents.journal.frames;
  // The lease moves into the result, so the journal stays locked for as long as the caller keeps
  // the result.
  RecoveredRecording recovered{std::move(lease), Recording(),
                               contents.journal.startedUnixMilliseconds, 0,
                               contents.journal.incompleteEnd};
  if (frames.empty()) return recovered;

  PictureFileMap map(std::move(contents.pictures));
  // For example, a 1000 MiB pictures file gives 744 MiB, and only pictures ending past that point
  // are checked; with a file of up to 256 MiB, every picture is checked.
  const std::uint64_t checkedFrom =
      contents.picturesBytes > kCheckedTailBytes ? contents.picturesBytes - kCheckedTailBytes : 0;
  std::map<std::uint64_t, SharedPicture> cursors;  // by offset: a run of frames shares one
  std::size_t count = 0;
  for (; count < contents.framesInside; ++count) {
    const JournalFrame& record = frames[count];
    TScreenshot frame;
    frame.Im = map.Bytes(record.pictureOffset, record.pictureLength);
    if (record.pictureOffset + record.pictureLength > checkedFrom &&
        Crc32(frame.Im) != record.pictureCrc) {
      // The first bad picture ends the recovery. It and every frame after it, including those
      // outside the pictures file, count as left out.
      break;
    }
    if (record.cursorPictureLength > 0) {
      auto known = cursors.find(record.cursorPictureOffset);
      if (known == cursors.end()) {
        SharedPicture cursor;
        const PictureBytes png = map.Bytes(record.cursorPictureOffset, record.cursorPictureLength);
        // A cursor picture that does not read leaves the frame without one, as a project does.
        if (Crc32(png) == record.cursorPictureCrc) {
          try {
            cursor = DecodePng(png);
          } catch (const std::exception&) {
          }
        }
        // A cursor picture that fails its CRC or its decoding is cached as empty too, so frames
        // that share its offset do not read it again.
        known = cursors.emplace(record.cursorPictureOffset, cursor).first;
      }
      frame.CurPic = known->second;
    }
    frame.CurX = record.curX;
    frame.CurY = record.curY;
    frame.CurType = record.curType;
    frame.Dur = record.dur;
    frame.Down = record.down;
    frame.Title = record.title;
    recovered.recording.Append(std::move(frame));
  }
  recovered.framesLeftOut = frames.size() - count;
  recovered.recording.SetModified(true);
  return recovered;
}

RecoveredRecording RecoverRecording(const std::filesystem::path& folder, std::string_view id) {
  return ReadSpool(SpoolLease::TakeOver(folder, id));
}

}  // namespace tesselink
