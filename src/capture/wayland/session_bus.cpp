/*
 * Wraps the sd-bus calls with owners that release references, error text, and message pumping.
 * WaitOnBus is the blocking step: it handles queued messages, checks `done` and then
 * `keepWaiting`, and sleeps on the bus one slice at a time.
 */
#include "capture/wayland/session_bus.hpp"

#include <cstring>
#include <stdexcept>

namespace tesselink {

// Prefers the bus's message, then its error name, and otherwise the strerror text; the sign of
// result does not matter.
std::string BusError::Text(int result) const {
  if (error_.message && *error_.message) return error_.message;
  if (error_.name && *error_.name) return error_.name;
  return std::strerror(result < 0 ? -result : result);
}

void CheckBus(int result, const std::string& what) {
  if (result < 0) throw std::runtime_error(what + ": " + std::strerror(-result));
}

BusPointer OpenSessionBus() {
  sd_bus* bus = nullptr;
  const int result = sd_bus_open_user(&bus);
  if (result < 0) {
    throw std::runtime_error(std::string("Cannot connect to the session bus: ") +
                             std::strerror(-result));
  }
  return BusPointer(bus);
}

void ProcessPendingMessages(sd_bus* bus) {
  // Each call handles at most one message; a positive result means there may be more.
  while (sd_bus_process(bus, nullptr) > 0) {
  }
}

bool WaitOnBus(sd_bus* bus, const std::function<bool()>& done,
               const std::function<bool()>& keepWaiting, std::chrono::milliseconds slice) {
  for (;;) {
    ProcessPendingMessages(bus);
    if (done()) return true;
    // An empty keepWaiting never gives up, so only `done` or a lost connection ends the wait.
    if (keepWaiting && !keepWaiting()) return false;
    const int waited =
        sd_bus_wait(bus, static_cast<std::uint64_t>(
                             std::chrono::duration_cast<std::chrono::microseconds>(slice).count()));
    // The connection is gone: nothing more will come.
    if (waited < 0 && waited != -EINTR) {
      ProcessPendingMessages(bus);
      return done();
    }
  }
}

}  // namespace tesselink
