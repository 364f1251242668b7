#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "capture/wayland/session_bus.hpp"
#include "model/drawing.hpp"
#include "model/unique_fd.hpp"

namespace tesselink {

// Source types and cursor modes of the ScreenCast portal (bit values of its interface).
inline constexpr std::uint32_t kPortalMonitorSource = 1;
inline constexpr std::uint32_t kPortalWindowSource = 2;
inline constexpr std::uint32_t kPortalCursorHidden = 1;
inline constexpr std::uint32_t kPortalCursorEmbedded = 2;
inline constexpr std::uint32_t kPortalCursorMetadata = 4;

// What the desktop's screen-cast portal offers.
struct ScreenCastOffer {
  std::uint32_t version = 0;
  std::uint32_t sourceTypes = 0;
  std::uint32_t cursorModes = 0;
};

// One PipeWire stream the user shared: a monitor (with its place on the desktop) or a window.
struct SharedStream {
  std::uint32_t node = 0;
  // Place and size in desktop pixels; a stream whose place the portal does not tell is at 0,0.
  Rect rect;
  std::uint32_t sourceType = kPortalMonitorSource;
};

// What the portal granted: the streams, the PipeWire connection that carries them, and the token
// that shares the same sources next time without asking.
struct ScreenCastGrant {
  std::vector<SharedStream> streams;
  std::string restoreToken;
  UniqueFd pipeWire;
};

// The xdg-desktop-portal ScreenCast interface on the session bus: one screen-cast session from
// the request to the desktop's dialog to the granted streams. The session ends when this object
// goes (Close) or when the desktop ends it (Closed). All calls come from one thread.
class ScreenCastPortal {
 public:
  // Connects and reads what the portal offers. Raises std::runtime_error when the bus or the
  // portal's ScreenCast interface is not there.
  explicit ScreenCastPortal(BusPointer bus);
  ~ScreenCastPortal();
  ScreenCastPortal(const ScreenCastPortal&) = delete;
  ScreenCastPortal& operator=(const ScreenCastPortal&) = delete;

  const ScreenCastOffer& Offer() const { return offer_; }

  struct Request {
    bool window = false;          // a window source rather than monitors
    bool cursorMetadata = false;  // the cursor as data beside the picture, not in it
    std::string restoreToken;     // from an earlier grant; empty asks the user
  };
  // Creates the session, selects the sources and starts it: the desktop shows its dialog unless
  // the token still holds. Nothing when the user cancelled or `keepWaiting` gave up; raises
  // std::runtime_error when the portal fails. Call once.
  std::optional<ScreenCastGrant> Start(const Request& request,
                                       const std::function<bool()>& keepWaiting);

  // Handles what the bus delivered; true once the desktop has ended the session.
  bool Closed();
  // Ends the session (the desktop stops its "sharing" indicator).
  void Close();

  sd_bus* Bus() const { return bus_.get(); }

 private:
  struct Response;
  // Calls a portal method that answers through a Request object, and waits for the answer.
  std::optional<BusMessagePointer> CallWithResponse(
      const char* method, const std::function<void(sd_bus_message*)>& appendArguments,
      const std::function<bool()>& keepWaiting);
  std::string NextToken();

  BusPointer bus_;
  ScreenCastOffer offer_;
  std::string senderPath_;
  std::string session_;
  unsigned tokens_ = 0;
  BusSlotPointer closedSlot_;
  bool closed_ = false;
};

}  // namespace tesselink
