#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <vector>

#include "model/recording.hpp"
#include "project/byte_buffer.hpp"
#include "project/lzma_stream.hpp"
#include "project/project_index.hpp"
#include "project/zip_writer.hpp"

namespace tesselink {

// The archive inside a project file fails the ZIP checks: an entry of its central directory
// does not point at a local header, or local headers exist without a central directory.
class DamagedProjectError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Builds the project archive of the recording: the stored pictures as "Im" i ".png" (and
// "CurPic" i ".bmp"), "Index.ini" last, all taken straight from memory (no scratch files). An
// "Undef" frame whose cursor picture cannot be stored goes in as "Arrow" and is listed in
// `report` (filled as the export goes). The pieces share the frames' picture bytes, which
// never change: they stay valid whatever happens to the recording afterwards.
ZipPieces BuildProjectArchivePieces(const Recording& recording, ExportReport& report);
ByteBuffer BuildProjectArchive(const Recording& recording);

// Writes the recording as a project file (archive compressed with LZMA). A file that cannot be
// written fails before the compression; the file is replaced only once the whole content is
// ready, so any failure leaves an existing file as it was. The recording itself is not
// changed: `report` tells which cursors went in as "Arrow".
void SaveProjectFile(const Recording& recording, const std::filesystem::path& file,
                     ExportReport& report, const LzmaProgress& progress = {});
ExportReport SaveProjectFile(const Recording& recording, const std::filesystem::path& file,
                             const LzmaProgress& progress = {});
// The same into a file opened earlier, before the work that made the recording.
ExportReport SaveProjectFile(const Recording& recording, PendingFile& file,
                             const LzmaProgress& progress = {});

// Reads the frames of a project archive into a new recording. Only the entries that the index
// names are read, each within its limit (ProjectEntrySizeLimit), the pictures together within
// kMaxProjectPictureBytes; frames that repeat a picture share its bytes. Raises
// DamagedProjectError for a damaged archive, and an error whose text says what is wrong for
// anything else (missing index or picture, an entry too large, bad entry, bad index).
Recording ReadProjectArchive(std::span<const std::uint8_t> archive);

// Decompresses and reads a project file; the same rules and errors as above, plus the LZMA
// errors.
Recording OpenProjectFile(const std::filesystem::path& file, const LzmaProgress& progress = {});

// True when the path names a project file by its extension (".tln", any letter case).
bool HasProjectFileExtension(const std::filesystem::path& file);

}  // namespace tesselink
