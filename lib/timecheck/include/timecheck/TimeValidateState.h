#pragma once
#include <cstdint>

namespace tl {

// Where the current time validation stands.
enum class TimeValidateState : std::int32_t { Requesting = 0, Succeeded = 1, Failed = 2 };

}  // namespace tl
