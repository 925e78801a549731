#pragma once
#include <cstdint>

namespace tl {

// What the small label above a fighter or an enemy shows.
enum class TextType : std::int32_t { HP = 0, Lv = 1 };

}  // namespace tl
