#pragma once
#include <cstdint>

namespace tl {

// Outcome of comparing the device clock with network time.
enum class TimeValidationResult : std::int32_t {
  Success = 0,                  // the clocks agree within the boundary
  OffLine = 1,                  // no network reachability; nothing was asked
  TimeOut = 2,                  // no time server answered
  HardwareTimeShiftFaster = 3,  // beyond the boundary, the device clock is behind
  HardwareTimeShiftLater = 4,   // beyond the boundary, the device clock is ahead
};

const char* ToString(TimeValidationResult result);

}  // namespace tl
