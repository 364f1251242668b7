#include "project/lzma_stream.hpp"

#include <fcntl.h>
#include <lzma.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "model/atomic_file.hpp"
#include "model/unique_fd.hpp"

namespace tesselink {
namespace {

// Owns a liblzma coder for the lifetime of one encode or decode.
class LzmaCoder {
 public:
  LzmaCoder() = default;
  ~LzmaCoder() { lzma_end(&stream_); }
  LzmaCoder(const LzmaCoder&) = delete;
  LzmaCoder& operator=(const LzmaCoder&) = delete;

  lzma_stream* operator->() { return &stream_; }
  lzma_stream* Get() { return &stream_; }

 private:
  lzma_stream stream_ = LZMA_STREAM_INIT;
};

// The position of the k-th of `parts` equal steps through `total`, without overflow.
std::uint64_t StepPosition(std::uint64_t total, std::uint64_t k, std::uint64_t parts) {
  return static_cast<std::uint64_t>(static_cast<unsigned __int128>(total) * k / parts);
}

void Report(const LzmaProgress& progress, std::uint64_t done, std::uint64_t total) {
  if (progress) progress(done, total);
}

lzma_options_lzma EncoderOptions() {
  lzma_options_lzma options{};
  if (lzma_lzma_preset(&options, LZMA_PRESET_DEFAULT)) {
    throw std::runtime_error("The LZMA encoder does not accept its default settings");
  }
  options.dict_size = kLzmaDictionarySize;
  options.preset_dict = nullptr;
  options.preset_dict_size = 0;
  options.lc = 3;
  options.lp = 0;
  options.pb = 2;
  options.mode = LZMA_MODE_NORMAL;
  options.nice_len = kLzmaFastBytes;
  options.mf = LZMA_MF_BT4;
  options.depth = 0;
  options.ext_flags = 0;  // no end marker: the size is in the header
  options.ext_size_low = 0;
  options.ext_size_high = 0;
  return options;
}

void PutLittleEndian(std::uint8_t* out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t GetLittleEndian(const std::uint8_t* in, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | in[i];
  return value;
}

std::string LzmaFailure(lzma_ret result) {
  switch (result) {
    case LZMA_MEM_ERROR:
      return "not enough memory for LZMA coding";
    case LZMA_OPTIONS_ERROR:
      return "LZMA settings not supported";
    case LZMA_DATA_ERROR:
      return "the compressed data are damaged";
    case LZMA_BUF_ERROR:
      return kStreamReadError;
    default:
      return "LZMA coding failed (code " + std::to_string(static_cast<int>(result)) + ")";
  }
}

// Reads the fixed-size header; a short input is a read error.
void ReadExactly(const ByteReader& input, std::uint8_t* buffer, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const std::size_t n = input(buffer + got, size - got);
    if (n == 0) throw LzmaStreamError(kStreamReadError);
    got += n;
  }
}

}  // namespace

ByteBuffer EncodeLzmaStream(std::span<const std::uint8_t> data, const LzmaProgress& progress) {
  const std::span<const std::uint8_t> pieces[] = {data};
  return EncodeLzmaPieces(pieces, progress);
}

ByteBuffer EncodeLzmaPieces(std::span<const std::span<const std::uint8_t>> pieces,
                            const LzmaProgress& progress) {
  std::uint64_t total = 0;
  for (const auto piece : pieces) total += piece.size();
  Report(progress, 0, total);

  lzma_options_lzma options = EncoderOptions();
  const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  LzmaCoder coder;
  if (const lzma_ret result = lzma_raw_encoder(coder.Get(), filters); result != LZMA_OK) {
    throw std::runtime_error("Cannot start the LZMA encoder: " + LzmaFailure(result));
  }

  // Room for incompressible input; room that is never written costs no memory.
  ByteBuffer out;
  out.Reserve(static_cast<std::size_t>(kLzmaHeaderSize + total + total / 64 + 4096));
  out.Resize(kLzmaHeaderSize);
  out.Data()[0] = kLzmaPropertiesByte;
  PutLittleEndian(out.Data() + 1, kLzmaDictionarySize, 4);
  PutLittleEndian(out.Data() + 5, total, 8);

  auto run = [&](lzma_action action) {
    if (out.Size() == out.Capacity()) out.Reserve(out.Capacity() + out.Capacity() / 2);
    coder->next_out = out.Data() + out.Size();
    coder->avail_out = out.Capacity() - out.Size();
    const lzma_ret result = lzma_code(coder.Get(), action);
    out.Resize(static_cast<std::size_t>(coder->next_out - out.Data()));
    return result;
  };
  // Feeds the next `count` bytes of the pieces, in order, to the encoder.
  std::size_t piece = 0;
  std::size_t offset = 0;  // within the piece
  auto feed = [&](std::uint64_t count) {
    while (count > 0) {
      if (offset == pieces[piece].size()) {
        ++piece;
        offset = 0;
        continue;
      }
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(count, pieces[piece].size() - offset));
      coder->next_in = pieces[piece].data() + offset;
      coder->avail_in = n;
      while (coder->avail_in > 0) {
        if (const lzma_ret result = run(LZMA_RUN); result != LZMA_OK) {
          throw std::runtime_error("Cannot compress the project: " + LzmaFailure(result));
        }
      }
      offset += n;
      count -= n;
    }
  };

  std::uint64_t position = 0;
  std::uint64_t reported = 0;
  for (std::uint64_t k = 1; k <= 200; ++k) {
    const std::uint64_t target = StepPosition(total, k, 200);
    feed(target - position);
    position = target;
    if (k < 200 && position > reported) {
      reported = position;
      Report(progress, position, total);
    }
  }
  for (;;) {
    const lzma_ret result = run(LZMA_FINISH);
    if (result == LZMA_STREAM_END) break;
    if (result != LZMA_OK) {
      throw std::runtime_error("Cannot compress the project: " + LzmaFailure(result));
    }
  }
  Report(progress, total, total);
  return out;
}

void DecodeLzmaStream(const ByteReader& input, std::uint64_t inputSizeHint, LzmaOutput& output,
                      const LzmaProgress& progress) {
  std::uint8_t header[kLzmaHeaderSize];
  ReadExactly(input, header, kLzmaHeaderSize);
  const std::uint64_t size = GetLittleEndian(header + 5, 8);
  if (size == UINT64_MAX) {
    throw LzmaStreamError("The project file does not state the size of its archive");
  }
  if (size > kMaxProjectArchiveSize) {
    throw LzmaStreamError("The project file claims an archive of " + std::to_string(size) +
                          " bytes, more than a project file can hold");
  }

  lzma_options_lzma options{};
  unsigned properties = header[0];
  if (properties >= 9 * 5 * 5) throw LzmaStreamError("The project file has bad LZMA properties");
  options.lc = properties % 9;
  properties /= 9;
  options.lp = properties % 5;
  options.pb = properties / 5;
  if (options.lc + options.lp > LZMA_LCLP_MAX) {
    throw LzmaStreamError("The project file has LZMA properties this program does not support");
  }
  // The decoder allocates its whole dictionary at once, so a hostile header must not choose
  // its size. No match reaches further back than the data, so more than the stated size is
  // never needed, and more than the output the compressed size makes plausible (project
  // archives shrink up to some thirty times) is not granted beyond our own 8 MiB; a stream
  // that still reaches further fails with a data error.
  const std::uint64_t plausible = 64 * inputSizeHint + (std::uint64_t{16} << 20);
  const std::uint64_t dictionary = GetLittleEndian(header + 1, 4);
  options.dict_size = static_cast<std::uint32_t>(std::max<std::uint64_t>(
      LZMA_DICT_SIZE_MIN,
      std::min({dictionary, size, std::max<std::uint64_t>(kLzmaDictionarySize, plausible)})));
  options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
  options.ext_size_low = static_cast<std::uint32_t>(size);
  options.ext_size_high = static_cast<std::uint32_t>(size >> 32);
  const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  LzmaCoder coder;
  if (const lzma_ret result = lzma_raw_decoder(coder.Get(), filters); result != LZMA_OK) {
    throw LzmaStreamError("Cannot decode the project file: " + LzmaFailure(result));
  }

  Report(progress, 0, size);
  output.Begin(size, std::min(size, plausible));
  // Input is read a megabyte at a time, or all at once when the file is smaller.
  const std::size_t bufferSize = static_cast<std::size_t>(std::clamp<std::uint64_t>(
      inputSizeHint == 0 ? std::uint64_t{1} << 20 : inputSizeHint, 1, std::uint64_t{1} << 20));
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(bufferSize);

  std::uint64_t produced = 0;
  std::uint64_t step = 1;  // the next 1/100 of the size to report
  auto stepEnd = [&] { return step < 100 ? StepPosition(size, step, 100) : size; };
  bool inputEnded = false;
  for (;;) {
    if (coder->avail_in == 0 && !inputEnded) {
      coder->next_in = buffer.get();
      coder->avail_in = input(buffer.get(), bufferSize);
      inputEnded = coder->avail_in == 0;
    }
    // Stop at the next reporting step so that progress comes at the promised positions
    // (steps that round down to nothing were passed at the start). Once the whole size is
    // out, the coder is still called, without room, to see the end of the stream.
    while (step < 100 && stepEnd() <= produced) ++step;
    const std::uint64_t wanted = stepEnd() - produced;
    const std::span<std::uint8_t> room =
        wanted > 0 ? output.Room(wanted) : std::span<std::uint8_t>();
    coder->next_out = room.data();
    coder->avail_out = room.size();
    const std::size_t inputBefore = coder->avail_in;
    const lzma_ret result = lzma_code(coder.Get(), inputEnded ? LZMA_FINISH : LZMA_RUN);
    const std::size_t wrote = room.size() - coder->avail_out;
    if (wrote > 0) output.Wrote(wrote);
    const std::uint64_t before = produced;
    produced += wrote;
    if (step < 100 && produced >= stepEnd() && produced > before) {
      Report(progress, produced, size);
      while (step < 100 && produced >= stepEnd()) ++step;
    }
    if (result == LZMA_STREAM_END) break;
    if (result == LZMA_BUF_ERROR) throw LzmaStreamError(kStreamReadError);
    if (result != LZMA_OK) {
      throw LzmaStreamError("Cannot decode the project file: " + LzmaFailure(result));
    }
    if (inputEnded && produced == before && coder->avail_in == inputBefore) {
      throw LzmaStreamError(kStreamReadError);
    }
  }
  if (produced != size) throw LzmaStreamError(kStreamReadError);
  Report(progress, size, size);
}

namespace {

// Gathers the output in one buffer that starts at the plausible size and doubles, up to the
// stated size, only as data arrive; so a header that claims gigabytes costs nothing until the
// data are there. Room that is reserved but never written costs no memory.
class BufferOutput : public LzmaOutput {
 public:
  void Begin(std::uint64_t statedSize, std::uint64_t plausibleSize) override {
    statedSize_ = statedSize;
    buffer_.Reserve(static_cast<std::size_t>(plausibleSize));
  }
  std::span<std::uint8_t> Room(std::uint64_t wanted) override {
    if (buffer_.Size() == buffer_.Capacity()) {
      buffer_.Reserve(static_cast<std::size_t>(
          std::min<std::uint64_t>(statedSize_, std::max<std::size_t>(1, buffer_.Capacity() * 2))));
    }
    const std::size_t free = buffer_.Capacity() - buffer_.Size();
    return {buffer_.Data() + buffer_.Size(),
            static_cast<std::size_t>(std::min<std::uint64_t>(wanted, free))};
  }
  void Wrote(std::size_t count) override { buffer_.Resize(buffer_.Size() + count); }

  ByteBuffer Take() { return std::move(buffer_); }

 private:
  std::uint64_t statedSize_ = 0;
  ByteBuffer buffer_;
};

}  // namespace

ByteBuffer DecodeLzmaStream(const ByteReader& input, std::uint64_t inputSizeHint,
                            const LzmaProgress& progress) {
  BufferOutput output;
  DecodeLzmaStream(input, inputSizeHint, output, progress);
  return output.Take();
}

ByteBuffer DecodeLzmaStream(std::span<const std::uint8_t> file, const LzmaProgress& progress) {
  std::size_t offset = 0;
  const ByteReader reader = [&](std::uint8_t* buffer, std::size_t capacity) {
    const std::size_t n = std::min(capacity, file.size() - offset);
    if (n > 0) std::memcpy(buffer, file.data() + offset, n);
    offset += n;
    return n;
  };
  return DecodeLzmaStream(reader, file.size(), progress);
}

void CompressProjectFile(std::span<const std::uint8_t> archive, const std::filesystem::path& file,
                         const LzmaProgress& progress) {
  const std::span<const std::uint8_t> pieces[] = {archive};
  CompressProjectFile(pieces, file, progress);
}

void CompressProjectFile(std::span<const std::span<const std::uint8_t>> archive,
                         const std::filesystem::path& file, const LzmaProgress& progress) {
  // Opened first, so that a file that cannot be written fails before the long compression.
  PendingFile output(file);
  CompressProjectFile(archive, output, progress);
}

void CompressProjectFile(std::span<const std::span<const std::uint8_t>> archive,
                         PendingFile& output, const LzmaProgress& progress) {
  const ByteBuffer encoded = EncodeLzmaPieces(archive, progress);
  output.Write(encoded.Bytes());
  output.Finish();
  output.Commit();
}

ByteBuffer DecompressProjectFile(const std::filesystem::path& file, const LzmaProgress& progress) {
  BufferOutput output;
  DecompressProjectFile(file, output, progress);
  return output.Take();
}

void DecompressProjectFile(const std::filesystem::path& file, LzmaOutput& output,
                           const LzmaProgress& progress) {
  // O_NONBLOCK: a named pipe would otherwise hold the open until a writer comes; only a
  // regular file is read, so that a device such as /dev/zero cannot feed the decoder forever.
  const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) throw std::runtime_error("Cannot open " + file.string() + ": " + std::strerror(errno));
  struct stat status {};
  if (::fstat(fd.Get(), &status) != 0) {
    throw std::runtime_error("Cannot read " + file.string() + ": " + std::strerror(errno));
  }
  if (!S_ISREG(status.st_mode)) {
    throw std::runtime_error("Cannot read " + file.string() + ": it is not a regular file");
  }
  const ByteReader reader = [&](std::uint8_t* buffer, std::size_t capacity) -> std::size_t {
    for (;;) {
      const ssize_t n = ::read(fd.Get(), buffer, capacity);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) {
        throw std::runtime_error("Cannot read " + file.string() + ": " + std::strerror(errno));
      }
    }
  };
  DecodeLzmaStream(reader, static_cast<std::uint64_t>(status.st_size), output, progress);
}

}  // namespace tesselink
