#pragma once
// Draws the UI model over the world: images and panels as rounded rectangles (filled images cut
// to their fill), raw images as rectangles, texts with the font cache, each clipped to its scroll
// viewports.
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "FontCache.h"

namespace tl::sdl2 {

class UIRenderer {
 public:
  explicit UIRenderer(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~UIRenderer();
  UIRenderer(const UIRenderer&) = delete;
  UIRenderer& operator=(const UIRenderer&) = delete;
  // `scale` maps screen pixels to output pixels (above 1 on high-dpi outputs).
  void Draw(FontCache& fonts, int outputWidth, int outputHeight, float scaleX, float scaleY);

  // A filled rectangle with rounded corners and a soft vertical shade, in output pixels.
  static void FillRoundedRect(SDL_Renderer* renderer, SDL_FRect rect, float radius, SDL_Color color,
                              float shade = 0.0f);

  // Panels drawn so far and kept as textures (for tests).
  std::size_t panelCount() const { return panels_.size(); }

 private:
  // A rounded rectangle is drawn once into a texture of its size and copied from then on: one
  // blended copy instead of a fan of blended triangles each frame.
  struct Panel {
    SDL_Texture* texture = nullptr;
    std::uint64_t lastUsed = 0;
  };
  void DrawPanel(SDL_FRect rect, float radius, SDL_Color color, float shade,
                 const SDL_Rect* clip);

  struct PanelKey {
    int w, h, radius, shade;
    std::uint32_t rgba;
    bool operator==(const PanelKey&) const = default;
  };
  struct PanelKeyHash {
    std::size_t operator()(const PanelKey& k) const noexcept {
      std::uint64_t a = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.w)) << 32) ^
                        static_cast<std::uint32_t>(k.h);
      std::uint64_t b = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.radius)) << 40) ^
                        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.shade)) << 32) ^
                        k.rgba;
      return std::hash<std::uint64_t>{}(a * 0x9E3779B97F4A7C15ull ^ b);
    }
  };

  SDL_Renderer* renderer_;
  std::unordered_map<PanelKey, Panel, PanelKeyHash> panels_;  // by size, radius, shade and colour
  std::uint64_t frame_ = 0;
  // Scratch for the text being drawn, kept between frames to save allocations.
  std::string stripped_;
  std::vector<std::string> lines_;
};

}  // namespace tl::sdl2
