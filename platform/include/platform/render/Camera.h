#pragma once
// A camera looks along its transform's forward (+z) with y up. Screen points are in pixels
// with (0, 0) at the bottom-left of the screen and z the distance in front of the camera;
// viewport points are 0 ... 1 across the camera's `rect`.
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/LiveList.h"
#include "platform/math/Color.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector3.h"
#include "platform/physics/Physics.h"

namespace tl {

class RenderTexture;
class Shader;

class Camera : public Behaviour, public detail::LiveList<Camera> {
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
  // A render target the camera draws into (every frame while enabled, and on Render) instead of
  // the screen; its size is the camera's pixel size.
  std::shared_ptr<RenderTexture> targetTexture;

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

  // Draws the camera's view once, now, into `targetTexture` (nothing without one), enabled or
  // not. RenderWithShader draws objects by `shader` instead of their own: with an empty
  // `replacementTag` every object the culling mask lets through; with a tag only those whose
  // own shader has that tag with a value one of `shader`'s passes has too (drawn by that pass),
  // the others not at all (Shader::ReplacementPass).
  void Render();
  void RenderWithShader(const std::shared_ptr<Shader>& shader, std::string_view replacementTag = {});
  // Takes every setting of `other` (projection, viewport, depth, clear colour, culling mask,
  // targets) and its place and rotation in the world.
  void CopyFrom(const Camera& other);

  // Image effects: after the camera has drawn its picture (`source`), each effect draws into
  // `destination` (what is shown); several are chained through temporary targets, in the order
  // added. The window calls them; the headless backend draws nothing and calls none.
  // An effect may come with `needed`, asked each time the effects would run: while it answers
  // false the effect is passed over, and a camera none of whose effects is needed draws as if it
  // had none (no picture aside, no passes).
  using ImageEffect = std::function<void(const std::shared_ptr<RenderTexture>& source,
                                         const std::shared_ptr<RenderTexture>& destination)>;
  // `prepare`, when given, runs in the frame before the camera draws the picture the effect will
  // get, with the picture's size: work that does not read the picture (e.g. a mask of some
  // layers), so that a window need not leave the frame while drawing it.
  int AddImageEffect(ImageEffect effect, std::function<bool()> needed = {},
                     std::function<void(int width, int height)> prepare = {});
  void RemoveImageEffect(int id);
  bool hasImageEffects() const noexcept { return !effects_.empty(); }
  // Whether at least one effect is needed now.
  bool needsImageEffects() const;
  // Runs `prepare` of the needed effects that have one.
  void PrepareImageEffects(int width, int height) const;
  // Runs the needed effects (a plain copy when none is).
  void RunImageEffects(const std::shared_ptr<RenderTexture>& source,
                       const std::shared_ptr<RenderTexture>& destination) const;

  // Whether an enabled renderer on an active object of a layer in `layerMask` (and in the
  // culling mask) lies, by its bounds, at least partly inside the camera's view.
  bool SeesRendererOn(int layerMask) const;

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
  struct Effect {
    int id;
    ImageEffect run;
    std::function<bool()> needed;
    std::function<void(int, int)> prepare;
  };
  std::vector<Effect> effects_;
  int nextEffect_ = 1;
};

}  // namespace tl
