#pragma once

#include <systemd/sd-bus.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace tesselink {

// Owners of sd-bus objects: each releases its reference on every path.
struct BusReleaser {
  void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct BusMessageReleaser {
  void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
struct BusSlotReleaser {
  void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};
using BusPointer = std::unique_ptr<sd_bus, BusReleaser>;
using BusMessagePointer = std::unique_ptr<sd_bus_message, BusMessageReleaser>;
using BusSlotPointer = std::unique_ptr<sd_bus_slot, BusSlotReleaser>;

// An sd_bus_error that is freed on every path.
class BusError {
 public:
  BusError() = default;
  ~BusError() { sd_bus_error_free(&error_); }
  BusError(const BusError&) = delete;
  BusError& operator=(const BusError&) = delete;
  sd_bus_error* Get() { return &error_; }
  // The bus's message when there is one, else the text of the error number.
  std::string Text(int result) const;
  bool HasName(const char* name) const { return sd_bus_error_has_name(&error_, name); }

 private:
  sd_bus_error error_ = SD_BUS_ERROR_NULL;
};

// Raises std::runtime_error("`what`: reason") when an sd-bus call returned a negative result.
void CheckBus(int result, const std::string& what);

// The user's session bus (DBUS_SESSION_BUS_ADDRESS). Raises std::runtime_error when there is
// none.
BusPointer OpenSessionBus();

// Handles the messages waiting on the bus without blocking.
void ProcessPendingMessages(sd_bus* bus);

// Handles messages until `done` is true, waiting at most `slice` at a time between checks of
// `keepWaiting` (which returns false to give up). True when `done` became true.
bool WaitOnBus(sd_bus* bus, const std::function<bool()>& done,
               const std::function<bool()>& keepWaiting,
               std::chrono::milliseconds slice = std::chrono::milliseconds(100));

}  // namespace tesselink
