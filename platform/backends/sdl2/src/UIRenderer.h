#pragma once
#include "platform/ui/RichText.h"
// Draws the UI model over the world through the quad batch: images and panels as rounded
// rectangles with a darker lip (filled images cut to their fill), images with a sprite and raw
// images with a texture as textured quads (a "Sprites/TexLerp" material cross-fades its
// "_MainTex" into its "_SubTex" by "_TexLerp"), texts from the font atlas, each clipped to its
// scroll viewports.
#include <string>
#include <vector>

#include "FontCache.h"
#include "GlRenderer.h"
#include "TextureUpload.h"
#include "platform/ui/Image.h"

namespace tl::sdl2 {

class UIRenderer {
 public:
  explicit UIRenderer(GlRenderer& gl) : gl_(gl) {}
  // `scale` maps screen pixels to target pixels (above 1 when the frame is drawn larger than the
  // screen, below 1 at a lower render scale).
  void Draw(FontCache& fonts, int targetWidth, int targetHeight, float scaleX, float scaleY);
  // Where images, raw images and sprites get their GL textures (none: drawn as panels).
  void SetTextureUploads(TextureUploads* uploads) { uploads_ = uploads; }

 private:
  void DrawSprite(const Image& image, float x, float y, float w, float h, Color color);

  GlRenderer& gl_;
  TextureUploads* uploads_ = nullptr;
  // Scratch for the text being drawn, kept between frames to save allocations.
  std::string stripped_;
  std::vector<std::string> lines_;
  // Coloured runs of each line of a text with colour markup (empty for plain texts).
  std::vector<std::vector<RichTextRun>> lineRuns_;
};

}  // namespace tl::sdl2
