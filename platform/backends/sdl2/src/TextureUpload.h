#pragma once
// Engine textures on the GPU: converts a Texture2D's pixels (rows from the bottom, RGB or RGBA)
// into the RGBA rows from the top that the texture cache takes, once per texture version, and
// hands back its GL texture. A texture the window cannot draw (not held in memory, or empty)
// gives 0.
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "GlRenderer.h"
#include "platform/texture/Texture.h"

namespace tl::sdl2 {

class TextureUploads {
 public:
  explicit TextureUploads(GlRenderer& gl) : gl_(gl) {}
  GLuint Get(const Texture& texture);
  // The one colour of every texel of a texture uploaded by Get (a fade's plain texture, say),
  // or null when its texels differ: such a texture can be drawn as a plain-coloured quad,
  // which costs the rasterizer far less than sampling.
  const Rgba8* SolidColor(const Texture& texture) const;
  // Textures that are not in memory (render targets): their GL texture comes from here.
  std::function<GLuint(const Texture&)> renderTextures;
  // Forgets conversions not used for a while (call once per frame).
  void EndFrame();

 private:
  struct Converted {
    std::uint64_t key = 0;  // texture id and version
    std::uint64_t lastUsed = 0;
    std::vector<std::uint8_t> rgba;
    bool solid = false;
    Rgba8 color;
  };
  GlRenderer& gl_;
  std::unordered_map<const Texture*, Converted> converted_;
  std::uint64_t frame_ = 0;
};

}  // namespace tl::sdl2
