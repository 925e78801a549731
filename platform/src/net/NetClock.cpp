/*
 * Supplies the process-wide system clock: ticks from the steady clock, which setting the time does
 * not move, and dates from the system clock.
 */
#include "platform/net/NetClock.h"

#include <chrono>

namespace tl {
namespace {

class SystemClock final : public NetClock {
 public:
  std::uint32_t TickCount() override {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // Keeps the low 32 bits, so the count wraps about every 49.7 days.
    return static_cast<std::uint32_t>(ms.count());
  }
  DateTime UtcNow() override {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return DateTime::FromUnixMilliseconds(ms.count());
  }
};

}  // namespace

NetClock& NetClock::System() {
  static SystemClock clock;
  return clock;
}

}  // namespace tl
