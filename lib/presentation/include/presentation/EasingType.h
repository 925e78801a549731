#pragma once
// How a tweened change shapes its progress.
namespace tl {

enum class EasingType {
  Linear = 0,  // progress used as it comes
  Smooth = 1,  // progress through the ease-in-out curve 3p² − 2p³
};

}  // namespace tl
