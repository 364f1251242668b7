#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <vector>

#include "model/atomic_file.hpp"
#include "project/byte_buffer.hpp"

namespace tesselink {

// The layout of a project file: a 13-byte header (properties byte, dictionary size, exact
// uncompressed size, little-endian) followed by raw LZMA data without an end marker.
inline constexpr std::size_t kLzmaHeaderSize = 13;
inline constexpr std::uint8_t kLzmaPropertiesByte = 0x5D;  // lc 3, lp 0, pb 2
inline constexpr std::uint32_t kLzmaDictionarySize = 8u * 1024 * 1024;
inline constexpr std::uint32_t kLzmaFastBytes = 128;

// A ZIP archive without ZIP64 records never exceeds this size; a header that claims more is not
// one of our project files.
inline constexpr std::uint64_t kMaxProjectArchiveSize = 0xFFFFFFFFull;

// (bytes done, total bytes). The encoder reports the input position, the decoder the output.
using LzmaProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// The compressed data cannot be read back: short file, damaged LZMA data, bad header.
class LzmaStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text of the error raised when the data end before the stated size is decoded.
inline constexpr const char* kStreamReadError = "Stream read error";

// Compresses `data` into a complete project file image (header and LZMA data). Progress: once
// with (0, n), each time the input position passes another 1/200 of n, and (n, n) at the end.
ByteBuffer EncodeLzmaStream(std::span<const std::uint8_t> data, const LzmaProgress& progress = {});
// The same for data held as pieces, compressed as if they were one block in this order.
ByteBuffer EncodeLzmaPieces(std::span<const std::span<const std::uint8_t>> pieces,
                            const LzmaProgress& progress = {});

// Pulls up to `capacity` bytes into `buffer`; returns how many, 0 at the end of the input.
using ByteReader = std::function<std::size_t(std::uint8_t* buffer, std::size_t capacity)>;

// Where the decoder puts what it decodes.
class LzmaOutput {
 public:
  virtual ~LzmaOutput() = default;
  // Called once the header is read: the size it states and, never more than that, the size
  // the compressed data make plausible. Neither may be trusted for an allocation.
  virtual void Begin(std::uint64_t statedSize, std::uint64_t plausibleSize) = 0;
  // Room for the next bytes, at least one and at most `wanted` (which is never 0).
  virtual std::span<std::uint8_t> Room(std::uint64_t wanted) = 0;
  // The first `count` bytes of the room last given now hold output.
  virtual void Wrote(std::size_t count) = 0;
};

// Decodes exactly the size stated in the header into `output`. Progress: once with (0, size),
// each time the output passes another 1/100 of the size, and (size, size) at the end.
// `inputSizeHint` is the compressed size when known, 0 otherwise.
void DecodeLzmaStream(const ByteReader& input, std::uint64_t inputSizeHint, LzmaOutput& output,
                      const LzmaProgress& progress = {});
// The same into one buffer. The first buffer is sized from the compressed size; the stated
// size itself is never trusted for an allocation.
ByteBuffer DecodeLzmaStream(const ByteReader& input, std::uint64_t inputSizeHint,
                            const LzmaProgress& progress = {});
ByteBuffer DecodeLzmaStream(std::span<const std::uint8_t> file, const LzmaProgress& progress = {});

// Compresses the archive and writes it as `file`. The file is opened before the compression
// starts, so that one that cannot be written (a missing folder, a read-only file) fails at
// once; it takes its name only once complete (PendingFile), so a failure leaves an older file
// intact and a killed run leaves nothing behind.
void CompressProjectFile(std::span<const std::uint8_t> archive, const std::filesystem::path& file,
                         const LzmaProgress& progress = {});
// The same into a file opened earlier (before a recording, say), which is committed.
void CompressProjectFile(std::span<const std::span<const std::uint8_t>> archive,
                         PendingFile& output, const LzmaProgress& progress = {});
void CompressProjectFile(std::span<const std::span<const std::uint8_t>> archive,
                         const std::filesystem::path& file, const LzmaProgress& progress = {});

// Reads and decodes a project file; errors name the file.
ByteBuffer DecompressProjectFile(const std::filesystem::path& file,
                                 const LzmaProgress& progress = {});
void DecompressProjectFile(const std::filesystem::path& file, LzmaOutput& output,
                           const LzmaProgress& progress = {});

}  // namespace tesselink
