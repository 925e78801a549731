#pragma once
// The 32-bit millisecond tick counter and the UTC wall clock.
#include <cstdint>

#include "platform/net/DateTime.h"
#include "platform/net/NetService.h"

namespace tl {

class NetClock : public NetService<NetClock> {
 public:
  virtual ~NetClock() = default;
  // Milliseconds from an arbitrary origin; wraps around every 2^32 ms. Elapsed time is the
  // unsigned 32-bit difference of two readings.
  virtual std::uint32_t TickCount() = 0;
  // The device's current UTC time.
  virtual DateTime UtcNow() = 0;

  static NetClock& System();
};

}  // namespace tl
