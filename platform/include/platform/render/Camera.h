#pragma once
// A camera looks along its transform's forward (+z) with y up. Screen points are in pixels
// with (0, 0) at the bottom-left of the screen and z the distance in front of the camera;
// viewport points are 0 ... 1 across the camera's `rect`.
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/math/Color.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector3.h"
#include "platform/physics/Physics.h"

namespace tl {

class Camera : public Behaviour {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  Rect rect{0.0f, 0.0f, 1.0f, 1.0f};
  float depth = 0.0f;  // drawing order: lower first
  bool orthographic = false;
  float orthographicSize = 5.0f;  // half the view height in world units
  Color backgroundColor{0.19215687f, 0.3019608f, 0.4745098f, 0.0f};
  int cullingMask = ~0;
  // Target size in pixels when rendering into a texture; 0 × 0 renders to the screen.
  int targetWidth = 0, targetHeight = 0;

  Camera();
  Camera(const Camera& other);
  ~Camera() override;

  // The first enabled camera on an active object tagged "MainCamera" (null when none).
  static Ref<Camera> main();
  // Enabled cameras on active objects, by depth (then creation order).
  static std::vector<Ref<Camera>> allCameras();

  int pixelWidth() const;
  int pixelHeight() const;
  Rect pixelRect() const;
  float aspect() const;

  Ray ScreenPointToRay(Vector3 screenPoint) const;
  Ray ViewportPointToRay(Vector3 viewportPoint) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screenPoint) const;
  Vector3 ViewportToWorldPoint(Vector3 viewportPoint) const;
  Vector3 ScreenToViewportPoint(Vector3 screenPoint) const;
  Vector3 ViewportToScreenPoint(Vector3 viewportPoint) const;

 private:
  std::uint64_t serial_;
};

}  // namespace tl
