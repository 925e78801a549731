#pragma once
// Fonts and rendered text for the window backend: DejaVu Sans for Latin text, IPAex Gothic for
// text with glyphs DejaVu lacks (Japanese). Rendered lines are kept as white textures (tinted when
// drawn) and dropped once unused for a while.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace tl::sdl2 {

class FontCache {
 public:
  struct Line {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    SDL_Rect ink{0, 0, 0, 0};  // the part with any coverage (the rest is fully transparent)
    std::uint64_t lastUsed = 0;
  };

  // Copies `line` to `dst` (its whole size) with the renderer's current settings; only its ink
  // is copied, which leaves the same pixels for less blending.
  static void Draw(SDL_Renderer* renderer, const Line& line, SDL_FRect dst);

  explicit FontCache(SDL_Renderer* renderer);
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  // False when no font file could be opened (text is then not drawn).
  bool ok() const { return regular_ != nullptr; }

  // One line of UTF-8 text at `pixelSize` in `color` (its alpha ignored), with a dark rim of
  // `outline` pixels when above 0. The colour is part of the texture so that drawing it needs no
  // tinting (the renderer's fast blending path). Null for empty text, a size below 2 or no font.
  const Line* Get(const std::string& text, int pixelSize, bool bold, int outline = 0,
                  SDL_Color color = {255, 255, 255, 255});
  // Width of the line in pixels without rendering it.
  int Measure(const std::string& text, int pixelSize, bool bold);
  int LineSkip(int pixelSize, bool bold);

  // Drops lines unused for `maxAge` frames; called once per frame.
  void EndFrame(std::uint64_t maxAge = 240);
  std::size_t size() const { return lines_.size(); }

  // Where the fonts are looked for.
  static const char* kSansPath;
  static const char* kSansBoldPath;
  static const char* kJapanesePath;

 private:
  TTF_Font* FontFor(const std::string& text, int pixelSize, bool bold);

  SDL_Renderer* renderer_;
  TTF_Font* regular_ = nullptr;
  TTF_Font* bold_ = nullptr;
  TTF_Font* japanese_ = nullptr;
  std::unordered_map<std::string, Line> lines_;
  std::unordered_map<std::string, int> widths_;  // measured lines, by the same key
  std::string key_;  // scratch for building keys
  std::unordered_map<int, int> skips_;           // line skip by size and weight
  std::unordered_map<TTF_Font*, int> sizes_;     // the size each font is set to now
  std::uint64_t frame_ = 0;
  bool ttfInited_ = false;
};

}  // namespace tl::sdl2
