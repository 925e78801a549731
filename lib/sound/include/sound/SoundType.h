/*
 * Names the channel that the volume and switch calls act on.
 */
#pragma once
#include <cstdint>

namespace tl {

enum class SoundType : std::int32_t { BGM = 0, SE = 1, Voice = 2 };

}  // namespace tl
