#pragma once
// The render hook. Every frame, after LateUpdate and the camera brain, the engine gathers the
// live cameras (by depth) and the visible renderers and hands them to each registered render
// callback; the window backend draws from there, tests inspect it. Callbacks stay registered
// across engine resets.
#include <functional>
#include <vector>

#include "platform/Camera.h"
#include "platform/Renderer.h"

namespace tl {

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
  // What the render hook would hand out now.
  static RenderFrame CollectFrame();
  // Renderers (visible or not) that exist now.
  static int rendererCount();
};

}  // namespace tl
