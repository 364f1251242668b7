/*
 * Encodes rendered pictures into a video file held in memory, using libavcodec, libavformat and
 * libswscale. The constructor opens the muxer over memory I/O, then the encoder and its stream,
 * then the colour converter, and writes the header. AddFrame converts each RGBA picture, stamps it
 * with its start in milliseconds and drains whatever packets the encoder has ready. Each packet is
 * held back until the next one arrives, so that its duration can be set; Finish drains the
 * encoder, writes the held packet and the trailer, and hands over the bytes. Error messages carry
 * the last error line the libraries logged on the calling thread.
 */
#include "generator/video_encoder.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <list>
#include <mutex>

namespace tesselink {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The libraries report through a log; their last error line makes our messages clearer, and
// nothing else reaches the terminal.
thread_local std::string lastLibraryError;

// Only messages at error level or more severe are kept, cut to 511 characters, with trailing
// newlines removed. Each message replaces the one before, so only the latest remains.
void KeepErrors(void* /*context*/, int level, const char* format, va_list arguments) {
  if (level > AV_LOG_ERROR) return;
  char line[512];
  std::vsnprintf(line, sizeof line, format, arguments);
  lastLibraryError = line;
  while (!lastLibraryError.empty() && lastLibraryError.back() == '\n') lastLibraryError.pop_back();
}

std::string ErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// The file being written, in memory. libavformat writes, seeks back to fill in sizes and, for
// an MP4 whose index goes first, reads the file again while it moves the data: as on disk.
struct MemoryFile {
  Bytes bytes;
};

// Every reader and the writer has its own position over the one shared file, so reading while the
// file is rewritten does not move the write position.
struct Cursor {
  MemoryFile* file = nullptr;
  std::int64_t position = 0;
};

// FFmpeg 5 passes the written bytes as non-const; later versions as const.
template <typename Byte>
int WritePacket(void* opaque, Byte* data, int size) {
  auto* cursor = static_cast<Cursor*>(opaque);
  Bytes& bytes = cursor->file->bytes;
  // A write past the end grows the buffer, and bytes in any gap are zero-filled; a write after a
  // seek back overwrites in place. Example: at position 10 with 12 bytes, writing 5 bytes resizes
  // the buffer to 15.
  const std::size_t end = static_cast<std::size_t>(cursor->position) + size;
  if (end > bytes.size()) bytes.resize(end);
  std::memcpy(bytes.data() + cursor->position, data, static_cast<std::size_t>(size));
  cursor->position = static_cast<std::int64_t>(end);
  return size;
}

int ReadPacket(void* opaque, std::uint8_t* data, int size) {
  auto* cursor = static_cast<Cursor*>(opaque);
  const Bytes& bytes = cursor->file->bytes;
  const std::int64_t left = static_cast<std::int64_t>(bytes.size()) - cursor->position;
  // At or past the end there is nothing to read; otherwise up to `size` bytes are returned, fewer
  // near the end.
  if (left <= 0) return AVERROR_EOF;
  const int n = static_cast<int>(std::min<std::int64_t>(left, size));
  std::memcpy(data, bytes.data() + cursor->position, static_cast<std::size_t>(n));
  cursor->position += n;
  return n;
}

using WritePacketFunction = decltype(AVIOContext::write_packet);

std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
  auto* cursor = static_cast<Cursor*>(opaque);
  const auto size = static_cast<std::int64_t>(cursor->file->bytes.size());
  // The force flag is masked off, so any seek is carried out directly. AVSEEK_SIZE reports the
  // size without moving, and a position past the end is allowed, since the next write fills it.
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
      return size;
    case SEEK_SET:
      cursor->position = offset;
      break;
    case SEEK_CUR:
      cursor->position += offset;
      break;
    case SEEK_END:
      cursor->position = size + offset;
      break;
    default:
      return AVERROR(EINVAL);
  }
  if (cursor->position < 0) return AVERROR(EINVAL);
  return cursor->position;
}

struct AvioDeleter {
  // Frees whatever buffer the context holds at that moment, then the context itself.
  void operator()(AVIOContext* io) const {
    if (io == nullptr) return;
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
};
using Avio = std::unique_ptr<AVIOContext, AvioDeleter>;

Avio OpenMemoryIo(Cursor& cursor, bool write) {
  // This is a 64 KiB buffer. A writing context gets only the write callback and a reading one only
  // the read callback; both can seek.
  constexpr int kBufferSize = 1 << 16;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
  if (buffer == nullptr) throw std::bad_alloc();
  AVIOContext* io =
      avio_alloc_context(buffer, kBufferSize, write ? 1 : 0, &cursor, write ? nullptr : ReadPacket,
                         write ? static_cast<WritePacketFunction>(WritePacket) : nullptr, Seek);
  if (io == nullptr) {
    av_free(buffer);
    throw std::bad_alloc();
  }
  return Avio(io);
}

struct FormatDeleter {
  void operator()(AVFormatContext* f) const { avformat_free_context(f); }
};
struct CodecDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScalerDeleter {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
// The options as libav's dictionary; the caller frees what the library leaves in it.
AVDictionary* Dictionary(const std::vector<std::pair<std::string, std::string>>& options) {
  AVDictionary* dictionary = nullptr;
  for (const auto& [key, value] : options) av_dict_set(&dictionary, key.c_str(), value.c_str(), 0);
  return dictionary;
}

class VideoEncoder final : public AnimationEncoder {
 public:
  // The log callback is installed once per process. The order matters: OpenEncoder reads the
  // muxer's flags and adds the stream to it, and the header can only be written once the stream
  // exists. Odd sizes are rounded up, so 641 x 359 becomes 642 x 360.
  VideoEncoder(const VideoFormatSetup& setup, const EncoderSettings& settings)
      : setup_(setup), settings_(settings) {
    static std::once_flag logging;
    std::call_once(logging, [] { av_log_set_callback(KeepErrors); });
    width_ = EvenSide(settings.width);
    height_ = EvenSide(settings.height);
    OpenMuxer();
    OpenEncoder();
    OpenScaler();
    AVDictionary* options = Dictionary(setup_.muxerOptions);
    const int rc = avformat_write_header(format_.get(), &options);
    av_dict_free(&options);
    Check(rc, "cannot start the file");
  }

  ~VideoEncoder() override {
    // The format's I/O is ours; it goes after the format that points to it.
    format_.reset();
  }
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  void AddFrame(const PixelImage& picture, std::int64_t startMs, std::int64_t durationMs) override {
    // Stopping is checked before anything is encoded, so a stopped run never leaves a half-sent
    // frame.
    if (settings_.stopRequested && settings_.stopRequested()) throw EncodingStopped();
    Check(av_frame_make_writable(frame_.get()), "cannot make a frame");
    Convert(picture);
    // The codec's time base is 1/1000, so the timestamp is the start in milliseconds. Example:
    // start 1200 and duration 300 give pts 1200 and end_ 1500.
    frame_->pts = startMs;
    end_ = startMs + durationMs;
    Check(avcodec_send_frame(codec_.get(), frame_.get()), "cannot encode a frame");
    WritePackets();
  }

  Bytes Finish() override {
    // A null frame puts the encoder into draining mode; WritePackets then collects every packet
    // still buffered, up to the end of the stream.
    Check(avcodec_send_frame(codec_.get(), nullptr), "cannot end the encoding");
    WritePackets();
    // The last packet in decoding order lasts to the end of the last frame: containers take
    // each sample's time as the step to the next one's, and the last one's from its packet.
    if (held_) {
      held_->duration = end_ - held_->dts;
      Write(*held_);
    }
    Check(av_write_trailer(format_.get()), "cannot end the file");
    // Moves bytes still in the I/O buffer into file_ before those bytes are handed over.
    avio_flush(io_.get());
    format_.reset();
    return std::move(file_.bytes);
  }

 private:
  void Check(int rc, const std::string& what) const {
    // Library calls signal errors with negative codes. The message gives the format's name, the
    // step, the error text and the last logged library line.
    if (rc >= 0) return;
    std::string reason = ErrorText(rc);
    if (!lastLibraryError.empty()) reason += " (" + lastLibraryError + ")";
    throw EncoderError(setup_.name + ": " + what + ": " + reason);
  }

  void OpenMuxer() {
    AVFormatContext* raw = nullptr;
    Check(avformat_alloc_output_context2(&raw, nullptr, setup_.muxer.c_str(), nullptr),
          "FFmpeg has no " + setup_.muxer + " muxer");
    format_.reset(raw);
    writer_.file = &file_;
    io_ = OpenMemoryIo(writer_, true);
    format_->pb = io_.get();
    // This flag keeps libavformat from closing pb itself; io_ owns it.
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    // An MP4 whose index goes first is read again as it is rewritten: from memory too.
    format_->opaque = this;
    // Opening for writing is refused. Each read gets a new cursor over file_, kept in a std::list,
    // whose elements keep their addresses while contexts point at them.
    format_->io_open = [](AVFormatContext* s, AVIOContext** pb, const char*, int flags,
                          AVDictionary**) -> int {
      auto* self = static_cast<VideoEncoder*>(s->opaque);
      if ((flags & AVIO_FLAG_WRITE) != 0) return AVERROR(EPERM);
      Cursor& cursor = self->readers_.emplace_back(Cursor{&self->file_, 0});
      *pb = OpenMemoryIo(cursor, false).release();
      return 0;
    };
    // Frees the reading context; its cursor stays in readers_.
    format_->io_close2 = [](AVFormatContext*, AVIOContext* pb) -> int {
      AvioDeleter()(pb);
      return 0;
    };
  }

  void OpenEncoder() {
    const AVCodec* codec = avcodec_find_encoder_by_name(setup_.encoder.c_str());
    if (codec == nullptr)
      throw EncoderError(setup_.name + ": FFmpeg has no " + setup_.encoder + " encoder");
    codec_.reset(avcodec_alloc_context3(codec));
    if (!codec_) throw std::bad_alloc();
    pixelFormat_ = av_get_pix_fmt(setup_.pixelFormat.c_str());
    codec_->width = width_;
    codec_->height = height_;
    codec_->pix_fmt = pixelFormat_;
    codec_->time_base = AVRational{1, 1000};
    // Limited-range BT.709 is declared here, and the scaler is set up to produce exactly that.
    codec_->color_range = AVCOL_RANGE_MPEG;
    codec_->colorspace = AVCOL_SPC_BT709;
    codec_->color_primaries = AVCOL_PRI_BT709;
    codec_->color_trc = AVCOL_TRC_BT709;
    codec_->thread_count = settings_.threads;
    if (setup_.constantQuality) codec_->bit_rate = 0;
    // When the muxer wants the codec's headers in the container rather than in the stream, the
    // encoder is asked to provide them.
    if ((format_->oformat->flags & AVFMT_GLOBALHEADER) != 0)
      codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = Dictionary(setup_.encoderOptions);
    const int rc = avcodec_open2(codec_.get(), codec, &options);
    av_dict_free(&options);
    Check(rc, "cannot start the " + setup_.encoder + " encoder");

    stream_ = avformat_new_stream(format_.get(), nullptr);
    if (stream_ == nullptr) throw std::bad_alloc();
    // The muxer may change the stream's time base when the header is written, which is why Write
    // rescales each packet.
    stream_->time_base = codec_->time_base;
    Check(avcodec_parameters_from_context(stream_->codecpar, codec_.get()),
          "cannot set the stream");

    frame_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    if (!frame_ || !packet_) throw std::bad_alloc();
    frame_->format = pixelFormat_;
    frame_->width = width_;
    frame_->height = height_;
    frame_->color_range = AVCOL_RANGE_MPEG;
    frame_->colorspace = AVCOL_SPC_BT709;
    Check(av_frame_get_buffer(frame_.get(), 0), "cannot make a frame");
  }

  void OpenScaler() {
    // Same size in and out: only the colours are converted, with full chroma first and
    // accurate rounding, so that thin coloured text keeps what the chroma format allows.
    scaler_.reset(sws_getContext(width_, height_, AV_PIX_FMT_RGBA, width_, height_, pixelFormat_,
                                 SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr,
                                 nullptr, nullptr));
    if (!scaler_) throw EncoderError(setup_.name + ": cannot convert to " + setup_.pixelFormat);
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // Sets the input as full range and the output as limited range, both BT.709, with brightness 0
    // and contrast and saturation at 1.0 in 16.16 fixed point.
    sws_setColorspaceDetails(scaler_.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    padded_.assign(static_cast<std::size_t>(width_) * height_, Colour{});
  }

  // The picture in an even-sized buffer (its last column and row repeated), then in the
  // encoder's pixel format.
  void Convert(const PixelImage& picture) {
    const int w = picture.Width();
    const int h = picture.Height();
    for (int y = 0; y < height_; ++y) {
      // Rows past the picture repeat its last row. Because width_ is at most one more than w, one
      // extra pixel per row suffices. Example: a 5 x 3 picture fills 6 x 4, where row 3 copies row
      // 2 and column 5 copies column 4.
      const Colour* row = picture.Row(std::min(y, h - 1));
      Colour* out = padded_.data() + static_cast<std::size_t>(y) * width_;
      std::copy(row, row + w, out);
      if (width_ > w) out[w] = row[w - 1];
    }
    const std::uint8_t* planes[1] = {reinterpret_cast<const std::uint8_t*>(padded_.data())};
    // The stride is four bytes per pixel, one packed RGBA plane.
    const int strides[1] = {width_ * 4};
    sws_scale(scaler_.get(), planes, strides, 0, height_, frame_->data, frame_->linesize);
  }

  // Each packet is written when the next one comes, which tells its length in decoding
  // order; the last one waits for the end (Finish).
  void WritePackets() {
    for (;;) {
      const int rc = avcodec_receive_packet(codec_.get(), packet_.get());
      // EAGAIN means the encoder needs more input, and EOF means draining has finished; neither is
      // an error.
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
      Check(rc, "cannot encode a frame");
      if (held_) {
        // Duration is the distance to the next packet in decoding order. Example: held dts 0, next
        // dts 40 gives a duration of 40 ms.
        held_->duration = packet_->dts - held_->dts;
        Write(*held_);
      } else {
        held_.reset(av_packet_alloc());
        if (!held_) throw std::bad_alloc();
      }
      // Moving the packet leaves packet_ empty for the next receive.
      av_packet_move_ref(held_.get(), packet_.get());
    }
  }

  void Write(AVPacket& packet) {
    // Example: with a 1/90000 stream time base, a 40 ms duration becomes 3600.
    av_packet_rescale_ts(&packet, codec_->time_base, stream_->time_base);
    packet.stream_index = stream_->index;
    const int rc = av_interleaved_write_frame(format_.get(), &packet);
    // The packet is unreferenced whatever the result, so it holds no data when Check throws.
    av_packet_unref(&packet);
    Check(rc, "cannot write a frame");
  }

  VideoFormatSetup setup_;
  EncoderSettings settings_;
  int width_ = 0;
  int height_ = 0;
  AVPixelFormat pixelFormat_ = AV_PIX_FMT_NONE;
  MemoryFile file_;
  Cursor writer_;
  // Readers are opened by io_open when the muxer reads back what it wrote.
  std::list<Cursor> readers_;
  Avio io_;
  std::unique_ptr<AVFormatContext, FormatDeleter> format_;
  std::unique_ptr<AVCodecContext, CodecDeleter> codec_;
  AVStream* stream_ = nullptr;
  std::unique_ptr<AVFrame, FrameDeleter> frame_;
  std::unique_ptr<AVPacket, PacketDeleter> packet_;
  std::unique_ptr<SwsContext, ScalerDeleter> scaler_;
  std::vector<Colour> padded_;
  // The packet waiting for its successor to fix its duration; it is empty until the first packet
  // arrives.
  std::unique_ptr<AVPacket, PacketDeleter> held_;
  // The end of the last added frame, in milliseconds; Finish uses it for the last packet's
  // duration.
  std::int64_t end_ = 0;
};

}  // namespace

std::unique_ptr<AnimationEncoder> MakeVideoEncoder(const VideoFormatSetup& setup,
                                                   const EncoderSettings& settings) {
  // Any failure while opening the muxer, encoder or scaler throws from here, before a caller gets
  // an encoder.
  return std::make_unique<VideoEncoder>(setup, settings);
}

}  // namespace tesselink
