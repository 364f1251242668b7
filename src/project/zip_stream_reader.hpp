#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "project/zip_directory.hpp"

namespace tesselink {

// What ZipStreamReader kept of one entry.
struct StreamedEntryData {
  enum class Form {
    kSkipped,     // not kept: the filter passed it over, or an earlier entry has its name
    kBytes,       // the entry's bytes, checked against its size and CRC-32
    kCompressed,  // the entry's compressed data, inflated and checked when taken
  };
  Form form = Form::kSkipped;
  std::vector<std::uint8_t> bytes;
};

// The entries of an archive read by ZipStreamReader.
class StreamedArchive {
 public:
  StreamedArchive(std::vector<ZipEntryInfo> entries, std::vector<StreamedEntryData> data);

  // The central directory, in its order.
  const std::vector<ZipEntryInfo>& Entries() const { return entries_; }
  // The index of the first entry of this name (case and "\" ignored), or -1.
  int Find(std::string_view name) const;
  // Hands over the entry's bytes, inflating them now when they were kept compressed (a
  // ZipEntryError, as ZipReader::Extract gives, when they are damaged). Each entry can be taken
  // once, and only when it was kept (std::logic_error otherwise).
  std::vector<std::uint8_t> Take(int index);

 private:
  std::vector<ZipEntryInfo> entries_;
  ZipEntryNameIndex names_;
  std::vector<StreamedEntryData> data_;
  std::vector<bool> taken_;
};

// Tells from an entry's local header (name and sizes) whether its bytes are wanted.
using StreamedEntryFilter = std::function<bool(const ZipEntryInfo& entry)>;

// Reads a ZIP archive as its bytes arrive, front to back, keeping each entry as it passes, so
// that the archive itself is never held in memory. Only the entries that the filter wants are
// kept, only the first of a name (the one a search by name finds), and an entry compressed for
// real is kept as it is and inflated only when taken: an archive cannot make the reader hold
// more than its own bytes, however far its entries would inflate. It reads what project files hold:
// local entries one after the other (stored, or deflated without a data descriptor), then the
// central directory. For anything else (encryption, other methods, data descriptors, a central
// directory that does not match the local entries, damaged data) it gives up, and the archive
// has to be read whole by ZipReader, which tells what is wrong; so this reader never has to
// judge a damaged archive, and never raises an error for one.
class ZipStreamReader {
 public:
  // Keeps every entry when no filter is given.
  explicit ZipStreamReader(StreamedEntryFilter filter = {});
  ~ZipStreamReader();
  ZipStreamReader(const ZipStreamReader&) = delete;
  ZipStreamReader& operator=(const ZipStreamReader&) = delete;

  // The next bytes of the archive; ignored once the reader has given up.
  void Feed(std::span<const std::uint8_t> bytes);
  bool GaveUp() const { return state_ == State::kGaveUp; }
  // Called after the last byte: the entries, matched with the central directory, each kept one
  // checked against its size and CRC-32 (or kept compressed), or nothing when the reader gives
  // up.
  std::optional<StreamedArchive> Finish();

 private:
  enum class State {
    kSignature,     // the first 4 bytes of a record
    kLocalHeader,   // the rest of a local header
    kNameAndExtra,  // the entry name and extra field
    kStoredData,    // method 0: the data as they are
    kFirstBlock,    // method 8: the first byte tells stored blocks from real compression
    kBlockHeader,   // method 8, stored blocks: 5-byte block header
    kBlockData,     // method 8, stored blocks: the block's bytes
    kCompressed,    // method 8, compressed: the compressed data as they are
    kSkip,          // bytes not kept, up to the compressed size
    kTail,          // everything after the local entries: central directory and end record
    kGaveUp,
  };

  struct LocalEntry {
    ZipEntryInfo info;  // from the local header; localHeaderOffset is where it starts
    std::uint16_t nameLength = 0;
    std::uint16_t extraLength = 0;
    StreamedEntryData data;
    bool duplicate = false;  // passed over because an earlier entry has its name
  };

  // Consumes bytes until `pending_` holds `size`; true when it does.
  bool Gather(std::span<const std::uint8_t>& bytes, std::size_t size);
  // Takes up to `limit` bytes off the front of `bytes`, counting them against the entry.
  std::span<const std::uint8_t> TakeEntryBytes(std::span<const std::uint8_t>& bytes,
                                               std::uint64_t limit);
  void StartEntry();
  void StartEntryData();
  bool AppendData(std::span<const std::uint8_t> piece);
  void ReadBlockHeader();
  void FinishEntry();
  void GiveUp();

  State state_ = State::kSignature;
  std::uint64_t offset_ = 0;  // archive offset of the next byte to arrive
  std::vector<std::uint8_t> pending_;
  LocalEntry current_;
  std::size_t prefaulted_ = 0;  // the current entry's buffer is in memory up to here
  std::uint64_t compressedLeft_ = 0;
  std::size_t blockLeft_ = 0;
  bool lastBlock_ = false;
  StreamedEntryFilter filter_;
  ZipEntryNameIndex keptNames_;
  std::vector<LocalEntry> entries_;
  std::uint64_t tailOffset_ = 0;
  std::vector<std::uint8_t> tail_;
};

}  // namespace tesselink
