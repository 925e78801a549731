#pragma once

namespace tl {

// Which rotations ScreenExtensions::ChangeScreenRotateState allows.
enum class ScreenRotateState { Free = 0, LandscapeOnly = 1, PortraitOnly = 2 };

}  // namespace tl
