#pragma once
// The immediate-mode overlay pass. Each frame, after the world and the UI are drawn, the engine
// calls OnGUI of every live behaviour (once per frame); what they draw with GUI::DrawTexture is
// collected in call order and drawn over everything by the window (an overlay callback reads the
// list right after the pass). Headless the pass runs the same way and DrawList() shows what
// would be drawn, so logic that advances inside OnGUI behaves alike in both.
//
// GUI positions are pixels with (0, 0) at the top-left of the screen and y growing downwards.
// The drawing colour starts every pass as opaque white and tints each texture drawn after it
// is set (texture colour × GUI colour, alpha included).
#include <functional>
#include <memory>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Rect.h"
#include "platform/texture/Texture.h"

namespace tl {

struct GuiDrawCommand {
  Rect position;  // pixels, top-left origin
  Color color;    // the drawing colour when the command was given
  std::shared_ptr<Texture> texture;
};

class GUI {
 public:
  using OverlayCallback = std::function<void(const std::vector<GuiDrawCommand>&)>;

  static Color color();
  static void SetColor(Color color);
  // Stretches `image` over `position`. A missing texture or an empty rectangle draws nothing.
  static void DrawTexture(Rect position, std::shared_ptr<Texture> image);

  // The commands given in the current frame's pass (empty before it, or when nothing drew).
  static const std::vector<GuiDrawCommand>& DrawList();
  // Frames whose pass drew something, since start (a count for tests and state reports).
  static int framesDrawn();

  // Backends: called after every pass with its commands (also when there are none). Callbacks
  // stay registered across engine resets.
  static int AddOverlayCallback(OverlayCallback callback);
  static void RemoveOverlayCallback(int id);
};

}  // namespace tl
