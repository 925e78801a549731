#pragma once
// Draws the UI model over the world through the quad batch: images and panels as rounded
// rectangles with a darker lip (filled images cut to their fill), raw images as rectangles,
// texts from the font atlas, each clipped to its scroll viewports.
#include <string>
#include <vector>

#include "FontCache.h"
#include "GlRenderer.h"

namespace tl::sdl2 {

class UIRenderer {
 public:
  explicit UIRenderer(GlRenderer& gl) : gl_(gl) {}
  // `scale` maps screen pixels to target pixels (above 1 when the frame is drawn larger than the
  // screen, below 1 at a lower render scale).
  void Draw(FontCache& fonts, int targetWidth, int targetHeight, float scaleX, float scaleY);

 private:
  GlRenderer& gl_;
  // Scratch for the text being drawn, kept between frames to save allocations.
  std::string stripped_;
  std::vector<std::string> lines_;
};

}  // namespace tl::sdl2
