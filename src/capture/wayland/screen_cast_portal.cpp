/*
 * Runs one ScreenCast portal session over sd-bus: the constructor reads the portal's offer and
 * this client's request-path prefix, and Start runs CreateSession, SelectSources and Start in that
 * order, then opens the PipeWire remote. Each of the three calls goes through CallWithResponse,
 * which listens for the Request object's Response signal and pumps the bus until it arrives or
 * keepWaiting gives up. The session path from CreateSession is kept in session_ and reused by
 * every later call. Closed and Close share closed_, which the session's Closed signal also sets
 * when the bus delivers it.
 */
#include "capture/wayland/screen_cast_portal.hpp"

#include <fcntl.h>

#include <algorithm>
#include <stdexcept>

namespace tesselink {
namespace {

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kScreenCast = "org.freedesktop.portal.ScreenCast";
// Portal calls themselves answer at once; the user's answer comes later, as a signal.
constexpr std::uint64_t kCallTimeoutMicroseconds = 30'000'000;
// persist_mode: keep the grant until the user revokes it.
constexpr std::uint32_t kPersistUntilRevoked = 2;
// The response code of a request the user cancelled.
constexpr std::uint32_t kResponseCancelled = 1;

// Calls `onValue(key, message, signature)` for each entry of an a{sv} at the message's position,
// with the message inside the variant; an entry the callee does not read (returns false) is
// skipped.
void ForEachOption(
    sd_bus_message* message,
    const std::function<bool(const std::string&, sd_bus_message*, const char*)>& onValue) {
  // Every step throws std::runtime_error through CheckBus on a malformed message, so a caller
  // never sees a half-read dictionary.
  CheckBus(sd_bus_message_enter_container(message, 'a', "{sv}"), "Reading portal results");
  for (;;) {
    const int entered = sd_bus_message_enter_container(message, 'e', "sv");
    CheckBus(entered, "Reading portal results");
    // Zero means no entries are left in the array.
    if (entered == 0) break;
    const char* key = nullptr;
    CheckBus(sd_bus_message_read(message, "s", &key), "Reading portal results");
    char type = 0;
    const char* contents = nullptr;
    CheckBus(sd_bus_message_peek_type(message, &type, &contents), "Reading portal results");
    // The variant's inner signature from the peek is what onValue receives, so it can check the
    // type before reading.
    CheckBus(sd_bus_message_enter_container(message, 'v', contents), "Reading portal results");
    if (!onValue(key, message, contents)) {
      CheckBus(sd_bus_message_skip(message, contents), "Reading portal results");
    }
    // The first exit leaves the variant and the second leaves the dictionary entry; both run
    // whether onValue read the value or it was skipped.
    CheckBus(sd_bus_message_exit_container(message), "Reading portal results");
    CheckBus(sd_bus_message_exit_container(message), "Reading portal results");
  }
  CheckBus(sd_bus_message_exit_container(message), "Reading portal results");
}

bool ReadPair(sd_bus_message* message, const char* signature, int& a, int& b) {
  // A value of any other type is left unread, and ForEachOption then skips it.
  if (std::string_view(signature) != "(ii)") return false;
  std::int32_t x = 0;
  std::int32_t y = 0;
  CheckBus(sd_bus_message_read(message, "(ii)", &x, &y), "Reading a stream's geometry");
  a = x;
  b = y;
  return true;
}

// Reads the "streams" value, an array of (node, options). Each stream becomes a node and a
// rectangle from "position" and "size"; without a position it sits at 0,0, and without a size it
// is empty.
std::vector<SharedStream> ReadStreams(sd_bus_message* message) {
  std::vector<SharedStream> streams;
  CheckBus(sd_bus_message_enter_container(message, 'a', "(ua{sv})"), "Reading the streams");
  for (;;) {
    const int entered = sd_bus_message_enter_container(message, 'r', "ua{sv}");
    CheckBus(entered, "Reading the streams");
    if (entered == 0) break;
    SharedStream stream;
    CheckBus(sd_bus_message_read(message, "u", &stream.node), "Reading the streams");
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    ForEachOption(message, [&](const std::string& key, sd_bus_message* m, const char* signature) {
      if (key == "position") return ReadPair(m, signature, x, y);
      if (key == "size") return ReadPair(m, signature, width, height);
      if (key == "source_type" && std::string_view(signature) == "u") {
        CheckBus(sd_bus_message_read(m, "u", &stream.sourceType), "Reading the streams");
        return true;
      }
      return false;
    });
    // For example, position (1920, 0) and size (1280, 1024) give left 1920, top 0, right 3200,
    // bottom 1024.
    stream.rect = Rect{x, y, x + width, y + height};
    streams.push_back(stream);
    CheckBus(sd_bus_message_exit_container(message), "Reading the streams");
  }
  CheckBus(sd_bus_message_exit_container(message), "Reading the streams");
  return streams;
}

// Reads one unsigned property of the ScreenCast interface; a failure means the portal or the
// interface is not on the bus, and it throws.
std::uint32_t PortalProperty(sd_bus* bus, const char* name) {
  BusError error;
  std::uint32_t value = 0;
  const int result = sd_bus_get_property_trivial(bus, kPortalService, kPortalPath, kScreenCast,
                                                 name, error.Get(), 'u', &value);
  if (result < 0) {
    throw std::runtime_error("The desktop has no screen-cast portal (" + error.Text(result) + ")");
  }
  return value;
}

}  // namespace

// Filled by the Response signal handler: received turns true only once the response code has been
// read, and message keeps a reference to the signal.
struct ScreenCastPortal::Response {
  bool received = false;
  std::uint32_t code = 0;
  BusMessagePointer message;
};

ScreenCastPortal::ScreenCastPortal(BusPointer bus) : bus_(std::move(bus)) {
  offer_.version = PortalProperty(bus_.get(), "version");
  offer_.sourceTypes = PortalProperty(bus_.get(), "AvailableSourceTypes");
  offer_.cursorModes = PortalProperty(bus_.get(), "AvailableCursorModes");
  const char* unique = nullptr;
  CheckBus(sd_bus_get_unique_name(bus_.get(), &unique), "Reading the bus name");
  // ":1.42" becomes "1_42" in the paths of this client's requests.
  std::string sender = unique + 1;
  std::replace(sender.begin(), sender.end(), '.', '_');
  // Becomes the sender part of every request path this object builds in CallWithResponse.
  senderPath_ = sender;
}

ScreenCastPortal::~ScreenCastPortal() {
  try {
    Close();
  } catch (...) {
    // The bus is gone: so is the session.
  }
}

// Tokens count up per object ("tesselink1", "tesselink2", …), so each request and the session get
// distinct handle tokens.
std::string ScreenCastPortal::NextToken() {
  return "tesselink" + std::to_string(++tokens_);
}

// The caller's appendArguments must leave an a{sv} options container open as the last thing in the
// call; this function adds "handle_token" to it and closes it. The returned message has already
// had its response code read, so its read position is at the results dictionary.
std::optional<BusMessagePointer> ScreenCastPortal::CallWithResponse(
    const char* method, const std::function<void(sd_bus_message*)>& appendArguments,
    const std::function<bool()>& keepWaiting) {
  const std::string token = NextToken();
  const std::string requestPath =
      std::string(kPortalPath) + "/request/" + senderPath_ + "/" + token;
  Response response;
  auto onResponse = [](sd_bus_message* message, void* data, sd_bus_error*) -> int {
    auto* answer = static_cast<Response*>(data);
    // A signal without a leading code is ignored, and waiting goes on.
    if (sd_bus_message_read(message, "u", &answer->code) < 0) return 0;
    answer->received = true;
    answer->message.reset(sd_bus_message_ref(message));
    return 0;
  };
  // Listen before calling, so that an answer that comes at once is not missed.
  sd_bus_slot* slot = nullptr;
  CheckBus(sd_bus_match_signal(bus_.get(), &slot, kPortalService, requestPath.c_str(),
                               "org.freedesktop.portal.Request", "Response", onResponse, &response),
           std::string("Waiting for the portal's answer to ") + method);
  const BusSlotPointer match(slot);

  sd_bus_message* call = nullptr;
  CheckBus(sd_bus_message_new_method_call(bus_.get(), &call, kPortalService, kPortalPath,
                                          kScreenCast, method),
           std::string("Calling ") + method);
  const BusMessagePointer callOwner(call);
  appendArguments(call);
  CheckBus(sd_bus_message_append(call, "{sv}", "handle_token", "s", token.c_str()),
           std::string("Calling ") + method);
  CheckBus(sd_bus_message_close_container(call), std::string("Calling ") + method);
  BusError error;
  sd_bus_message* reply = nullptr;
  const int called = sd_bus_call(bus_.get(), call, kCallTimeoutMicroseconds, error.Get(), &reply);
  const BusMessagePointer replyOwner(reply);
  if (called < 0) {
    throw std::runtime_error(std::string("The screen-cast portal refused ") + method + ": " +
                             error.Text(called));
  }
  // Portals older than the request-path convention name the request in their reply.
  const char* handle = nullptr;
  CheckBus(sd_bus_message_read(reply, "o", &handle), std::string("Reading the reply to ") + method);
  BusSlotPointer otherMatch;
  // Both matches feed the same Response, so whichever path the answer comes on ends the wait.
  if (handle && requestPath != handle) {
    sd_bus_slot* other = nullptr;
    CheckBus(
        sd_bus_match_signal(bus_.get(), &other, kPortalService, handle,
                            "org.freedesktop.portal.Request", "Response", onResponse, &response),
        std::string("Waiting for the portal's answer to ") + method);
    otherMatch.reset(other);
  }
  // WaitOnBus returns false both when keepWaiting gave up and when the connection failed before an
  // answer.
  if (!WaitOnBus(
          bus_.get(), [&] { return response.received; }, keepWaiting)) {
    if (!response.received && handle) {
      // Withdraw the question: the desktop closes its dialog.
      sd_bus_call_method(bus_.get(), kPortalService, handle, "org.freedesktop.portal.Request",
                         "Close", nullptr, nullptr, "");
    }
    // Giving up is reported as nothing, like a cancel; a lost connection throws.
    if (!response.received && keepWaiting && !keepWaiting()) return std::nullopt;
    throw std::runtime_error(std::string("The screen-cast portal went away during ") + method);
  }
  // Code 1 is the user's cancel; code 2 and any other non-zero code are failures.
  if (response.code == kResponseCancelled) return std::nullopt;
  if (response.code != 0) {
    throw std::runtime_error(std::string("The screen-cast portal could not complete ") + method +
                             " (response " + std::to_string(response.code) + ")");
  }
  return std::move(response.message);
}

std::optional<ScreenCastGrant> ScreenCastPortal::Start(const Request& request,
                                                       const std::function<bool()>& keepWaiting) {
  // The session token shares the counter with the request tokens, so it never equals one of them.
  const std::string sessionToken = NextToken();
  auto created = CallWithResponse(
      "CreateSession",
      [&](sd_bus_message* m) {
        CheckBus(sd_bus_message_open_container(m, 'a', "{sv}"), "Calling CreateSession");
        CheckBus(
            sd_bus_message_append(m, "{sv}", "session_handle_token", "s", sessionToken.c_str()),
            "Calling CreateSession");
      },
      keepWaiting);
  if (!created) return std::nullopt;
  ForEachOption(created->get(), [&](const std::string& key, sd_bus_message* m, const char* sig) {
    // Accepts the session handle as a string or an object path, since sd_bus_message_read reads
    // either into a char pointer.
    if (key != "session_handle" || (std::string_view(sig) != "s" && std::string_view(sig) != "o")) {
      return false;
    }
    const char* path = nullptr;
    CheckBus(sd_bus_message_read(m, sig, &path), "Reading the session");
    session_ = path ? path : "";
    return true;
  });
  if (session_.empty()) throw std::runtime_error("The screen-cast portal gave no session");

  // Only the bus processing in Closed or a wait calls this handler; it sets closed_ through the
  // pointer passed with the match.
  auto onClosed = [](sd_bus_message*, void* data, sd_bus_error*) -> int {
    *static_cast<bool*>(data) = true;
    return 0;
  };
  sd_bus_slot* slot = nullptr;
  CheckBus(sd_bus_match_signal(bus_.get(), &slot, kPortalService, session_.c_str(),
                               "org.freedesktop.portal.Session", "Closed", onClosed, &closed_),
           "Watching the screen-cast session");
  closedSlot_.reset(slot);

  // A window is asked for only when requested and offered; otherwise monitors.
  const std::uint32_t types = request.window && (offer_.sourceTypes & kPortalWindowSource)
                                  ? kPortalWindowSource
                                  : kPortalMonitorSource;
  // Metadata needs the request and the offer; otherwise the cursor is drawn into the picture when
  // offered, else hidden. For example, cursorModes 3 with cursorMetadata set gives embedded (2).
  const std::uint32_t cursorMode =
      request.cursorMetadata && (offer_.cursorModes & kPortalCursorMetadata) ? kPortalCursorMetadata
      : (offer_.cursorModes & kPortalCursorEmbedded)                         ? kPortalCursorEmbedded
                                                                             : kPortalCursorHidden;
  auto selected = CallWithResponse(
      "SelectSources",
      [&](sd_bus_message* m) {
        CheckBus(sd_bus_message_append(m, "o", session_.c_str()), "Calling SelectSources");
        CheckBus(sd_bus_message_open_container(m, 'a', "{sv}"), "Calling SelectSources");
        CheckBus(sd_bus_message_append(m, "{sv}", "types", "u", types), "Calling SelectSources");
        // Several monitors make one desktop.
        CheckBus(sd_bus_message_append(m, "{sv}", "multiple", "b", types == kPortalMonitorSource),
                 "Calling SelectSources");
        // cursor_mode is sent only to portal version 2 or later, and persist_mode and
        // restore_token only to version 4 or later.
        if (offer_.version >= 2) {
          CheckBus(sd_bus_message_append(m, "{sv}", "cursor_mode", "u", cursorMode),
                   "Calling SelectSources");
        }
        if (offer_.version >= 4) {
          CheckBus(sd_bus_message_append(m, "{sv}", "persist_mode", "u", kPersistUntilRevoked),
                   "Calling SelectSources");
          if (!request.restoreToken.empty()) {
            CheckBus(sd_bus_message_append(m, "{sv}", "restore_token", "s",
                                           request.restoreToken.c_str()),
                     "Calling SelectSources");
          }
        }
      },
      keepWaiting);
  if (!selected) return std::nullopt;

  auto started = CallWithResponse(
      "Start",
      [&](sd_bus_message* m) {
        // The empty string is the parent window identifier; the options dictionary is left open
        // for CallWithResponse to finish.
        CheckBus(sd_bus_message_append(m, "os", session_.c_str(), ""), "Calling Start");
        CheckBus(sd_bus_message_open_container(m, 'a', "{sv}"), "Calling Start");
      },
      keepWaiting);
  if (!started) return std::nullopt;
  ScreenCastGrant grant;
  ForEachOption(started->get(), [&](const std::string& key, sd_bus_message* m, const char* sig) {
    if (key == "streams" && std::string_view(sig) == "a(ua{sv})") {
      grant.streams = ReadStreams(m);
      return true;
    }
    if (key == "restore_token" && std::string_view(sig) == "s") {
      const char* token = nullptr;
      CheckBus(sd_bus_message_read(m, "s", &token), "Reading the restore token");
      grant.restoreToken = token ? token : "";
      return true;
    }
    return false;
  });
  // A Start answer without streams, or with an empty list, counts as a failure even with response
  // code 0.
  if (grant.streams.empty()) throw std::runtime_error("The desktop shared no screen");

  BusError error;
  sd_bus_message* reply = nullptr;
  // The trailing 0 is the element count of an empty options dictionary.
  const int opened =
      sd_bus_call_method(bus_.get(), kPortalService, kPortalPath, kScreenCast, "OpenPipeWireRemote",
                         error.Get(), &reply, "oa{sv}", session_.c_str(), 0);
  const BusMessagePointer replyOwner(reply);
  if (opened < 0) {
    throw std::runtime_error("Cannot open the screen-cast stream: " + error.Text(opened));
  }
  int fd = -1;
  CheckBus(sd_bus_message_read(reply, "h", &fd), "Reading the PipeWire connection");
  // The message owns its descriptor; the stream needs one of its own.
  grant.pipeWire = UniqueFd(fcntl(fd, F_DUPFD_CLOEXEC, 3));
  if (!grant.pipeWire) throw std::runtime_error("Cannot keep the PipeWire connection");
  return grant;
}

bool ScreenCastPortal::Closed() {
  // Pending signals are handled only while a session exists and is still open; the "Closed"
  // handler may set closed_ during this call.
  if (!closed_ && !session_.empty()) ProcessPendingMessages(bus_.get());
  return closed_;
}

void ScreenCastPortal::Close() {
  // Does nothing before a session exists or after it closed, so a second call and the destructor's
  // call are harmless.
  if (session_.empty() || closed_) return;
  closed_ = true;
  // The match is dropped first, so the desktop's own Closed signal that may follow is not handled.
  closedSlot_.reset();
  sd_bus_call_method(bus_.get(), kPortalService, session_.c_str(), "org.freedesktop.portal.Session",
                     "Close", nullptr, nullptr, "");
}

}  // namespace tesselink
