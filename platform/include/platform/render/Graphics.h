#pragma once
// Module render: cameras, virtual cameras, meshes, materials, shaders, renderers, the screen and
// screen capture, the render hook the backends draw from. Uses core, math, physics (rays and
// primitive colliders) and storage (capture files).
// The render hook. Every frame, after LateUpdate and the camera brain, the engine gathers the
// live cameras (by depth) and the visible renderers and hands them to each registered render
// callback; the window backend draws from there, tests inspect it. Callbacks stay registered
// across engine resets.
#include <functional>
#include <memory>
#include <vector>

#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/RenderTexture.h"

namespace tl {

class Texture2D;

struct RenderFrame {
  int frameCount = 0;
  std::vector<Ref<Camera>> cameras;      // enabled cameras on active objects, by depth
  std::vector<Ref<Renderer>> renderers;  // enabled renderers on active objects, creation order
};

class Graphics {
 public:
  using RenderCallback = std::function<void(const RenderFrame&)>;

  static int AddRenderCallback(RenderCallback callback);
  static void RemoveRenderCallback(int id);
  // What the render hook would hand out now. Pre-draw hooks run first.
  static RenderFrame CollectFrame();
  // Work that only matters for what is drawn (motion of drawn parts that nothing else reads)
  // runs here, once per collected frame, instead of every frame: a run that draws nothing pays
  // nothing for it. Hooks stay registered across engine resets.
  static int AddPreDrawHook(std::function<void()> hook);
  static void RemovePreDrawHook(int id);
  // Renderers (visible or not) that exist now.
  static int rendererCount();

  // Draws `source` over the whole of `destination` through `material` (null: a plain copy),
  // on the current drawing device (platform/render/RenderDevice.h).
  static void Blit(const std::shared_ptr<RenderTexture>& source,
                   const std::shared_ptr<RenderTexture>& destination,
                   const Material* material = nullptr);
  // Copies the `source` rectangle (pixels, from the bottom-left) of the active render target
  // into `into` at destX, destY (bottom-left), clipped to both; call Apply to show it. False
  // without an active target.
  static bool ReadPixels(Texture2D& into, Rect source, int destX, int destY);
};

}  // namespace tl
