#pragma once

namespace tl {

// Portrait or landscape, as ScreenExtensions::DeviceOrientationToSimpleDeviceOrientation judges.
enum class SimpleDeviceOrientation { Unkown = 0, Portrait = 1, Landscape = 2 };

}  // namespace tl
