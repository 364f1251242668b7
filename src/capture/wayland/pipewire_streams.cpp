#include "capture/wayland/pipewire_streams.hpp"

#include <fcntl.h>
#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/param/video/type-info.h>
#include <spa/pod/builder.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace tesselink {
namespace {

// Cursor metadata holds the cursor's bitmap: offer room for large cursors (compositors give no
// metadata at all when the largest size offered is below what they want to send).
constexpr int kCursorMetaMax = 1024;
constexpr int kCursorMetaDefault = 384;
// How long the other streams may take to send their first picture once one has sent its own.
constexpr auto kOtherPicturesGrace = std::chrono::seconds(3);
// How long a stream may stay without a picture before it is connected anew.
constexpr auto kSilentStreamRetry = std::chrono::milliseconds(800);

constexpr std::size_t CursorMetaSize(int width, int height) {
  return sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap) +
         static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

// Where red, green and blue lie in a 32-bit pixel of this format; false for other formats.
bool ByteOffsets(std::uint32_t format, int& red, int& green, int& blue) {
  switch (format) {
    case SPA_VIDEO_FORMAT_BGRx:
    case SPA_VIDEO_FORMAT_BGRA:
      red = 2, green = 1, blue = 0;
      return true;
    case SPA_VIDEO_FORMAT_RGBx:
    case SPA_VIDEO_FORMAT_RGBA:
      red = 0, green = 1, blue = 2;
      return true;
    case SPA_VIDEO_FORMAT_xRGB:
    case SPA_VIDEO_FORMAT_ARGB:
      red = 1, green = 2, blue = 3;
      return true;
    case SPA_VIDEO_FORMAT_xBGR:
    case SPA_VIDEO_FORMAT_ABGR:
      red = 3, green = 2, blue = 1;
      return true;
    default:
      return false;
  }
}

// The alpha byte of a 32-bit format with alpha, or -1.
int AlphaOffset(std::uint32_t format) {
  switch (format) {
    case SPA_VIDEO_FORMAT_BGRA:
    case SPA_VIDEO_FORMAT_RGBA:
      return 3;
    case SPA_VIDEO_FORMAT_ARGB:
    case SPA_VIDEO_FORMAT_ABGR:
      return 0;
    default:
      return -1;
  }
}

// Cursor bitmaps come premultiplied by their alpha; the model keeps straight colours.
std::uint8_t Straight(std::uint8_t channel, std::uint8_t alpha) {
  if (alpha == 0) return 0;
  return static_cast<std::uint8_t>(std::min(255, (channel * 255 + alpha / 2) / alpha));
}

// The cursor picture of a bitmap in the metadata; nothing when its format is unknown.
std::optional<PixelImage> CursorBitmap(const spa_meta_bitmap& bitmap, const std::uint8_t* base,
                                       std::size_t room) {
  int red = 0;
  int green = 0;
  int blue = 0;
  const int alpha = AlphaOffset(bitmap.format);
  if (!ByteOffsets(bitmap.format, red, green, blue) || alpha < 0) return std::nullopt;
  const int width = static_cast<int>(bitmap.size.width);
  const int height = static_cast<int>(bitmap.size.height);
  const std::size_t stride = bitmap.stride > 0 ? static_cast<std::size_t>(bitmap.stride)
                                               : static_cast<std::size_t>(width) * 4;
  if (width <= 0 || height <= 0) return PixelImage();
  if (width > kCursorMetaMax || height > kCursorMetaMax ||
      bitmap.offset + stride * static_cast<std::size_t>(height) > room) {
    return std::nullopt;
  }
  PixelImage image(width, height);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = base + bitmap.offset + stride * static_cast<std::size_t>(y);
    Colour* out = image.Row(y);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
      const std::uint8_t a = p[alpha];
      out[x] = a == 0 ? Colour{0, 0, 0, 0}
                      : Colour{Straight(p[red], a), Straight(p[green], a), Straight(p[blue], a), a};
    }
  }
  return image;
}

struct StreamState;

struct Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<std::string> failure;
  std::chrono::steady_clock::time_point lastChange = std::chrono::steady_clock::now();
  std::uint64_t pictures = 0;
};

struct StreamState {
  Shared* shared = nullptr;
  pw_stream* stream = nullptr;
  spa_hook listener{};
  std::uint32_t node = 0;
  spa_video_info_raw format{};
  bool streaming = false;
  // Under the shared mutex:
  std::shared_ptr<StreamPicture> picture;
  StreamCursor cursor;
  // Only on PipeWire's thread: the picture before the latest, once no reader holds it any more,
  // so that the next buffer is copied into memory that is already there. (A fresh picture of
  // several megabytes for every buffer costs more in page faults than the copy itself.)
  std::shared_ptr<StreamPicture> spare;
};

void Fail(StreamState& state, const std::string& why) {
  const std::lock_guard lock(state.shared->mutex);
  if (!state.shared->failure) state.shared->failure = why;
  state.shared->changed.notify_all();
}

void OnStateChanged(void* data, pw_stream_state, pw_stream_state now, const char* error) {
  auto& state = *static_cast<StreamState*>(data);
  if (now == PW_STREAM_STATE_ERROR) {
    Fail(state, std::string("The screen-cast stream failed: ") + (error ? error : "unknown error"));
  } else if (now == PW_STREAM_STATE_STREAMING) {
    state.streaming = true;
  } else if (now == PW_STREAM_STATE_UNCONNECTED && state.streaming) {
    Fail(state, "The desktop ended the screen-cast stream");
  }
}

void OnParamChanged(void* data, std::uint32_t id, const spa_pod* param) {
  auto& state = *static_cast<StreamState*>(data);
  if (!param || id != SPA_PARAM_Format) return;
  std::uint32_t mediaType = 0;
  std::uint32_t mediaSubtype = 0;
  if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_video ||
      mediaSubtype != SPA_MEDIA_SUBTYPE_raw) {
    return;
  }
  spa_format_video_raw_parse(param, &state.format);

  std::uint8_t buffer[1024];
  spa_pod_builder builder{};
  spa_pod_builder_init(&builder, buffer, sizeof(buffer));
  const spa_pod* params[4];
  params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
      SPA_POD_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
  params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
      SPA_POD_Id(SPA_META_Header), SPA_PARAM_META_size,
      SPA_POD_Int(static_cast<int>(sizeof(spa_meta_header)))));
  params[2] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
      SPA_POD_Id(SPA_META_VideoCrop), SPA_PARAM_META_size,
      SPA_POD_Int(static_cast<int>(sizeof(spa_meta_region)))));
  params[3] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
      SPA_POD_Id(SPA_META_Cursor), SPA_PARAM_META_size,
      SPA_POD_CHOICE_RANGE_Int(
          static_cast<int>(CursorMetaSize(kCursorMetaDefault, kCursorMetaDefault)),
          static_cast<int>(CursorMetaSize(1, 1)),
          static_cast<int>(CursorMetaSize(kCursorMetaMax, kCursorMetaMax)))));
  pw_stream_update_params(state.stream, params, 4);
}

// Cursor metadata of one buffer: the place always, the picture and hot spot only when they
// changed (taken together: the hot spot may change one buffer before the picture does).
void ReadCursor(StreamState& state, spa_buffer* buffer, int cropX, int cropY, StreamCursor& cursor,
                bool& moved) {
  auto* meta = static_cast<spa_meta_cursor*>(
      spa_buffer_find_meta_data(buffer, SPA_META_Cursor, sizeof(spa_meta_cursor)));
  if (!meta) return;
  cursor.known = true;
  if (!spa_meta_cursor_is_valid(meta)) {
    // No cursor on this stream's area.
    moved = moved || cursor.onStream;
    cursor.onStream = false;
    return;
  }
  const int x = meta->position.x - cropX;
  const int y = meta->position.y - cropY;
  moved = moved || !cursor.onStream || x != cursor.x || y != cursor.y;
  cursor.onStream = true;
  cursor.x = x;
  cursor.y = y;
  if (meta->bitmap_offset < sizeof(spa_meta_cursor)) return;
  spa_meta* whole = spa_buffer_find_meta(buffer, SPA_META_Cursor);
  const std::size_t room = whole ? whole->size : 0;
  if (meta->bitmap_offset + sizeof(spa_meta_bitmap) > room) return;
  const auto* base = reinterpret_cast<const std::uint8_t*>(meta) + meta->bitmap_offset;
  spa_meta_bitmap bitmap{};
  std::memcpy(&bitmap, base, sizeof(bitmap));
  if (bitmap.format == 0) return;  // no new picture
  const auto image = CursorBitmap(bitmap, base, room - meta->bitmap_offset);
  if (!image) return;
  cursor.picture = CursorImage{{}, meta->hotspot.x, meta->hotspot.y, *image};
  ++cursor.pictureSerial;
  (void)state;
}

// The part of the stream's pictures that a buffer shows: its crop region, else the whole size.
struct Crop {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

Crop CropOf(const StreamState& state, spa_buffer* buffer) {
  const int fullWidth = static_cast<int>(state.format.size.width);
  const int fullHeight = static_cast<int>(state.format.size.height);
  Crop crop{0, 0, fullWidth, fullHeight};
  if (auto* region = static_cast<spa_meta_region*>(
          spa_buffer_find_meta_data(buffer, SPA_META_VideoCrop, sizeof(spa_meta_region)));
      region && spa_meta_region_is_valid(region)) {
    crop.x = std::clamp(region->region.position.x, 0, fullWidth);
    crop.y = std::clamp(region->region.position.y, 0, fullHeight);
    crop.width = std::min(static_cast<int>(region->region.size.width), fullWidth - crop.x);
    crop.height = std::min(static_cast<int>(region->region.size.height), fullHeight - crop.y);
  }
  return crop;
}

// Whether a buffer carries a picture: a cursor-only update has no picture data.
bool HasPicture(spa_buffer* buffer) {
  if (buffer->n_datas < 1) return false;
  const spa_data& data = buffer->datas[0];
  if (!data.data || !data.chunk || data.chunk->size == 0 ||
      (data.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED)) {
    return false;
  }
  auto* header = static_cast<spa_meta_header*>(
      spa_buffer_find_meta_data(buffer, SPA_META_Header, sizeof(spa_meta_header)));
  return !header || !(header->flags & SPA_META_HEADER_FLAG_CORRUPTED);
}

// The picture of a buffer that has one, cropped, copied into `spare` when there is one; nothing
// for a format that is not 32-bit RGB or a buffer smaller than its picture.
std::shared_ptr<StreamPicture> ReadPicture(const StreamState& state, spa_buffer* buffer,
                                           const Crop& crop, std::shared_ptr<StreamPicture> spare) {
  auto picture = spare ? std::move(spare) : std::make_shared<StreamPicture>();
  if (!ByteOffsets(state.format.format, picture->redOffset, picture->greenOffset,
                   picture->blueOffset)) {
    return nullptr;
  }
  const spa_data& data = buffer->datas[0];
  const int fullWidth = static_cast<int>(state.format.size.width);
  const int cropX = crop.x;
  const int cropY = crop.y;
  const int width = crop.width;
  const int height = crop.height;
  const std::size_t stride = data.chunk->stride > 0 ? static_cast<std::size_t>(data.chunk->stride)
                                                    : static_cast<std::size_t>(fullWidth) * 4;
  const std::size_t available = std::min<std::size_t>(data.chunk->size, data.maxsize);
  if (width <= 0 || height <= 0 ||
      stride * static_cast<std::size_t>(cropY + height - 1) +
              static_cast<std::size_t>(cropX + width) * 4 >
          available) {
    return nullptr;
  }
  picture->width = width;
  picture->height = height;
  picture->pixels.resize(static_cast<std::size_t>(width) * height * 4);
  const auto* source = static_cast<const std::uint8_t*>(data.data) + data.chunk->offset;
  for (int y = 0; y < height; ++y) {
    std::memcpy(
        picture->pixels.data() + static_cast<std::size_t>(y) * width * 4,
        source + stride * static_cast<std::size_t>(cropY + y) + static_cast<std::size_t>(cropX) * 4,
        static_cast<std::size_t>(width) * 4);
  }
  return picture;
}

void OnProcess(void* data) {
  auto& state = *static_cast<StreamState*>(data);
  // Every waiting buffer is read for its cursor metadata (a picture of the cursor comes only once,
  // when it changes); the picture is copied from the newest buffer that has one, only.
  std::vector<pw_buffer*> buffers;
  while (pw_buffer* next = pw_stream_dequeue_buffer(state.stream)) buffers.push_back(next);
  if (buffers.empty()) return;
  StreamCursor cursor;
  {
    const std::lock_guard lock(state.shared->mutex);
    cursor = state.cursor;
  }
  bool moved = false;
  std::shared_ptr<StreamPicture> picture;
  for (auto buffer = buffers.rbegin(); buffer != buffers.rend(); ++buffer) {
    if (!HasPicture((*buffer)->buffer)) continue;
    picture = ReadPicture(state, (*buffer)->buffer, CropOf(state, (*buffer)->buffer),
                          std::move(state.spare));
    break;
  }
  for (pw_buffer* buffer : buffers) {
    const Crop crop = CropOf(state, buffer->buffer);
    ReadCursor(state, buffer->buffer, crop.x, crop.y, cursor, moved);
  }
  for (pw_buffer* buffer : buffers) pw_stream_queue_buffer(state.stream, buffer);
  const bool changed = picture || moved;
  const std::lock_guard lock(state.shared->mutex);
  state.cursor = std::move(cursor);
  if (picture) {
    std::swap(state.picture, picture);
    ++state.shared->pictures;
    // Nobody else can take the old picture once it is replaced: when no reader holds it now,
    // it is ours to fill next time.
    if (picture && picture.use_count() == 1) state.spare = std::move(picture);
  }
  if (changed) state.shared->lastChange = std::chrono::steady_clock::now();
  state.shared->changed.notify_all();
}

// Connects a stream to its node, offering every 32-bit RGB layout that we read. Under the loop's
// lock.
bool Connect(StreamState& state) {
  std::uint8_t buffer[1024];
  spa_pod_builder builder{};
  spa_pod_builder_init(&builder, buffer, sizeof(buffer));
  spa_rectangle defaultSize{1280, 720};
  spa_rectangle minSize{1, 1};
  spa_rectangle maxSize{16384, 16384};
  spa_fraction defaultRate{60, 1};
  spa_fraction minRate{0, 1};
  spa_fraction maxRate{1000, 1};
  const spa_pod* format = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
      SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
      SPA_FORMAT_VIDEO_format,
      SPA_POD_CHOICE_ENUM_Id(9, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                             SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA, SPA_VIDEO_FORMAT_xRGB,
                             SPA_VIDEO_FORMAT_ARGB, SPA_VIDEO_FORMAT_xBGR, SPA_VIDEO_FORMAT_ABGR),
      SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&defaultSize, &minSize, &maxSize),
      SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&defaultRate, &minRate, &maxRate)));
  const pw_stream_flags flags =
      static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS);
  return pw_stream_connect(state.stream, PW_DIRECTION_INPUT, state.node, flags, &format, 1) >= 0;
}

const pw_stream_events kStreamEvents = [] {
  pw_stream_events events{};
  events.version = PW_VERSION_STREAM_EVENTS;
  events.state_changed = OnStateChanged;
  events.param_changed = OnParamChanged;
  events.process = OnProcess;
  return events;
}();

}  // namespace

struct PipeWireStreams::Impl {
  Shared shared;
  pw_thread_loop* loop = nullptr;
  pw_context* context = nullptr;
  pw_core* core = nullptr;
  spa_hook coreListener{};
  pw_registry* registry = nullptr;
  spa_hook registryListener{};
  std::vector<std::unique_ptr<StreamState>> streams;

  // A shared node that goes away (its compositor quit or crashed) leaves the stream merely
  // paused; the registry says that it is gone for good.
  static void OnGlobalRemoved(void* data, std::uint32_t id) {
    auto* impl = static_cast<Impl*>(data);
    for (const auto& stream : impl->streams) {
      if (stream->node == id) Fail(*stream, "The desktop ended the screen-cast stream");
    }
  }

  static void OnCoreError(void* data, std::uint32_t id, int, int result, const char* message) {
    auto* impl = static_cast<Impl*>(data);
    if (id != PW_ID_CORE) return;
    const std::lock_guard lock(impl->shared.mutex);
    if (!impl->shared.failure) {
      impl->shared.failure = result == -EPIPE ? std::string("PipeWire went away")
                                              : std::string("PipeWire failed: ") +
                                                    (message ? message : std::strerror(-result));
    }
    impl->shared.changed.notify_all();
  }

  ~Impl() {
    if (loop) pw_thread_loop_stop(loop);
    for (auto& stream : streams) {
      if (stream->stream) pw_stream_destroy(stream->stream);
    }
    if (registry) {
      spa_hook_remove(&registryListener);
      pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
    }
    if (core) pw_core_disconnect(core);
    if (context) pw_context_destroy(context);
    if (loop) pw_thread_loop_destroy(loop);
  }
};

PipeWireStreams::PipeWireStreams(UniqueFd connection, const std::vector<std::uint32_t>& nodes)
    : impl_(std::make_unique<Impl>()) {
  pw_init(nullptr, nullptr);
  impl_->loop = pw_thread_loop_new("tesselink-capture", nullptr);
  if (!impl_->loop) throw std::runtime_error("Cannot start PipeWire's loop");
  impl_->context = pw_context_new(pw_thread_loop_get_loop(impl_->loop), nullptr, 0);
  if (!impl_->context) throw std::runtime_error("Cannot start PipeWire");
  if (pw_thread_loop_start(impl_->loop) < 0) throw std::runtime_error("Cannot start PipeWire");

  pw_thread_loop_lock(impl_->loop);
  struct Unlock {
    pw_thread_loop* loop;
    ~Unlock() { pw_thread_loop_unlock(loop); }
  } unlock{impl_->loop};

  // The core owns the descriptor once connected.
  impl_->core = connection
                    ? pw_context_connect_fd(impl_->context,
                                            fcntl(connection.Get(), F_DUPFD_CLOEXEC, 3), nullptr, 0)
                    : pw_context_connect(impl_->context, nullptr, 0);
  if (!impl_->core) {
    throw std::runtime_error(std::string("Cannot connect to PipeWire: ") + std::strerror(errno));
  }
  static const pw_core_events coreEvents = [] {
    pw_core_events events{};
    events.version = PW_VERSION_CORE_EVENTS;
    events.error = &Impl::OnCoreError;
    return events;
  }();
  pw_core_add_listener(impl_->core, &impl_->coreListener, &coreEvents, impl_.get());
  impl_->registry = pw_core_get_registry(impl_->core, PW_VERSION_REGISTRY, 0);
  if (impl_->registry) {
    static const pw_registry_events registryEvents = [] {
      pw_registry_events events{};
      events.version = PW_VERSION_REGISTRY_EVENTS;
      events.global_remove = &Impl::OnGlobalRemoved;
      return events;
    }();
    pw_registry_add_listener(impl_->registry, &impl_->registryListener, &registryEvents,
                             impl_.get());
  }

  for (const std::uint32_t node : nodes) {
    auto state = std::make_unique<StreamState>();
    state->shared = &impl_->shared;
    state->node = node;
    state->stream =
        pw_stream_new(impl_->core, "tesselink screen capture",
                      pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                        "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    if (!state->stream) throw std::runtime_error("Cannot make a PipeWire stream");
    pw_stream_add_listener(state->stream, &state->listener, &kStreamEvents, state.get());
    if (!Connect(*state)) {
      throw std::runtime_error("Cannot connect to the screen-cast stream " + std::to_string(node));
    }
    impl_->streams.push_back(std::move(state));
  }
}

PipeWireStreams::~PipeWireStreams() = default;

std::size_t PipeWireStreams::Count() const {
  return impl_->streams.size();
}

bool PipeWireStreams::WaitForPictures(std::chrono::milliseconds timeout,
                                      const std::function<bool()>& keepWaiting) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  auto nextRetry = std::chrono::steady_clock::now() + kSilentStreamRetry;
  std::optional<std::chrono::steady_clock::time_point> firstPicture;
  std::unique_lock lock(impl_->shared.mutex);
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    const auto shown = std::count_if(impl_->streams.begin(), impl_->streams.end(),
                                     [](const auto& stream) { return stream->picture != nullptr; });
    if (shown == static_cast<std::ptrdiff_t>(impl_->streams.size())) return true;
    if (impl_->shared.failure) return false;
    if (shown > 0 && !firstPicture) firstPicture = now;
    // A monitor where nothing changes may send nothing for a while: it is black until it does.
    if (firstPicture && now >= *firstPicture + kOtherPicturesGrace) return true;
    if (now >= end) return false;
    if (now >= nextRetry) {
      lock.unlock();
      Reconnect(/*onlySilent=*/true);
      lock.lock();
      nextRetry = std::chrono::steady_clock::now() + kSilentStreamRetry;
    }
    if (keepWaiting) {
      lock.unlock();
      const bool go = keepWaiting();
      lock.lock();
      if (!go) return false;
    }
    impl_->shared.changed.wait_for(lock, std::chrono::milliseconds(50));
  }
}

// A compositor sends the current picture when a stream starts, and afterwards only what changes.
// Connecting a stream anew makes it send the picture again: for a still monitor whose first
// picture was lost (painted before the stream had its buffers, which happens when several streams
// start together) and would stay black, and for any stream whose reader needs the screen as it is
// now when the compositor may have seen no change to send.
void PipeWireStreams::Reconnect(bool onlySilent) {
  std::vector<StreamState*> chosen;
  {
    const std::lock_guard lock(impl_->shared.mutex);
    for (const auto& stream : impl_->streams) {
      if (!onlySilent || !stream->picture) chosen.push_back(stream.get());
    }
  }
  pw_thread_loop_lock(impl_->loop);
  for (StreamState* stream : chosen) {
    if (!stream->streaming) continue;  // still negotiating: its first picture may yet come
    stream->streaming = false;         // so that leaving the node is not taken for its end
    pw_stream_disconnect(stream->stream);
    if (!Connect(*stream)) Fail(*stream, "Cannot connect to the screen-cast stream again");
  }
  pw_thread_loop_unlock(impl_->loop);
}

void PipeWireStreams::RequestCurrentPictures() {
  Reconnect(/*onlySilent=*/false);
}

std::shared_ptr<const StreamPicture> PipeWireStreams::Picture(std::size_t stream) const {
  const std::lock_guard lock(impl_->shared.mutex);
  return impl_->streams.at(stream)->picture;
}

StreamCursor PipeWireStreams::Cursor(std::size_t stream) const {
  const std::lock_guard lock(impl_->shared.mutex);
  return impl_->streams.at(stream)->cursor;
}

std::chrono::steady_clock::time_point PipeWireStreams::LastChange() const {
  const std::lock_guard lock(impl_->shared.mutex);
  return impl_->shared.lastChange;
}

std::uint64_t PipeWireStreams::PicturesReceived() const {
  const std::lock_guard lock(impl_->shared.mutex);
  return impl_->shared.pictures;
}

std::optional<std::string> PipeWireStreams::Failure() const {
  const std::lock_guard lock(impl_->shared.mutex);
  return impl_->shared.failure;
}

}  // namespace tesselink
