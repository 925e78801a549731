#pragma once
// Follows the device between portrait and landscape: judges the orientation from the reported
// one and the screen's shape, reshapes the cameras' viewports and the canvases' scaling on narrow
// screens, raises designer-wired events at start and on every change (at most once per frame),
// and forces the host's orientation when the native display disagrees with the screen.
#include <vector>

#include "platform/core/MonoBehaviour.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/UIEvent.h"

namespace tl {

using ChangeDeviceOrientationEvent = UIEvent<tl::DeviceOrientation>;

class DeviceOrientationChecker : public MonoBehaviour {
 public:
  static constexpr float kDefaultMatch = 0.8214286f;  // 23 / 28

  std::vector<Ref<CanvasScaler>> canvasScalerArray;
  std::vector<float> autoMatchArray{-1.0f, 0.0f};  // a negative entry means kDefaultMatch
  std::vector<Ref<Camera>> cameraArray;
  ChangeDeviceOrientationEvent onChangeDeviceOrientation;
  ChangeDeviceOrientationEvent onChangeToDeviceOrientationPortrait;
  ChangeDeviceOrientationEvent onChangeToDeviceOrientationLandscape;
  tl::DeviceOrientation deviceOrientation = tl::DeviceOrientation::Unknown;
  int screenWidth = 0;
  int screenHeight = 0;

  ChangeDeviceOrientationEvent& OnChangeDeviceOrientation() { return onChangeDeviceOrientation; }
  ChangeDeviceOrientationEvent& OnChangeToDeviceOrientationPortrait() {
    return onChangeToDeviceOrientationPortrait;
  }
  ChangeDeviceOrientationEvent& OnChangeToDeviceOrientationLandscape() {
    return onChangeToDeviceOrientationLandscape;
  }
  tl::DeviceOrientation DeviceOrientation() const { return deviceOrientation; }

  void Start() override;
  void Update() override;

  // The judgement for a screen of w × h given the device's report (see the table in the
  // source): the report decides the side, the shape decides portrait or landscape.
  tl::DeviceOrientation Judge(tl::DeviceOrientation reported, int w, int h) const;

 private:
  void RaiseEvents();
};

}  // namespace tl
