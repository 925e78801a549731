#pragma once
#include "platform/ui/RichText.h"
// Draws the UI model over the world through the quad batch: images and panels as rounded
// rectangles with a darker lip (filled images cut to their fill), images with a sprite and raw
// images with a texture as textured quads (a "Sprites/TexLerp" material cross-fades its
// "_MainTex" into its "_SubTex" by "_TexLerp"), texts from the font atlas, each clipped to its
// scroll viewports. The canvases drawn by a camera go behind that camera's world (DrawCamera,
// called by the world renderer after the camera's clear); the rest over everything (Draw).
#include <string>
#include <vector>

#include "FontCache.h"
#include "GlRenderer.h"
#include "TextureUpload.h"
#include "platform/ui/Image.h"
#include "platform/ui/UI.h"

namespace tl::sdl2 {

class UIRenderer {
 public:
  explicit UIRenderer(GlRenderer& gl) : gl_(gl) {}
  // Gathers the frame's graphics, once a frame before the world is drawn.
  void Collect();
  // The overlays (after the world). `scale` maps screen pixels to target pixels (above 1 when
  // the frame is drawn larger than the screen, below 1 at a lower render scale).
  void Draw(FontCache& fonts, int targetWidth, int targetHeight, float scaleX, float scaleY) {
    DrawCanvases(fonts, targetWidth, targetHeight, scaleX, scaleY, nullptr);
    items_.clear();
  }
  // The canvases `camera` draws behind its world, into a target of `targetWidth` × `targetHeight`.
  void DrawCamera(FontCache& fonts, const Camera& camera, int targetWidth, int targetHeight);
  // Where images, raw images and sprites get their GL textures (none: drawn as panels).
  void SetTextureUploads(TextureUploads* uploads) { uploads_ = uploads; }

 private:
  void DrawCanvases(FontCache& fonts, int targetWidth, int targetHeight, float scaleX,
                    float scaleY, const Camera* camera);
  void DrawSprite(const Image& image, float x, float y, float w, float h, Color color);

  GlRenderer& gl_;
  TextureUploads* uploads_ = nullptr;
  std::vector<UI::DrawItem> items_;  // this frame's, from Collect
  bool hasCameraCanvases_ = false;
  // Scratch for the text being drawn, kept between frames to save allocations.
  std::string stripped_;
  std::vector<std::string> lines_;
  // Coloured runs of each line of a text with colour markup (empty for plain texts).
  std::vector<std::vector<RichTextRun>> lineRuns_;
};

}  // namespace tl::sdl2
