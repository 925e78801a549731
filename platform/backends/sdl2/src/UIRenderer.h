#pragma once
// Draws the UI model over the world: images and panels as rounded rectangles (filled images cut
// to their fill), raw images as rectangles, texts with the font cache, each clipped to its scroll
// viewports.
#include <SDL.h>

#include "FontCache.h"

namespace tl::sdl2 {

class UIRenderer {
 public:
  explicit UIRenderer(SDL_Renderer* renderer) : renderer_(renderer) {}
  // `scale` maps screen pixels to output pixels (above 1 on high-dpi outputs).
  void Draw(FontCache& fonts, int outputWidth, int outputHeight, float scaleX, float scaleY);

  // A filled rectangle with rounded corners and a soft vertical shade, in output pixels.
  static void FillRoundedRect(SDL_Renderer* renderer, SDL_FRect rect, float radius, SDL_Color color,
                              float shade = 0.0f);

 private:
  SDL_Renderer* renderer_;
};

}  // namespace tl::sdl2
