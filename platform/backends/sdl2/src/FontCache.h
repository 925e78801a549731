#pragma once
// Fonts and rendered text for the window backend: DejaVu Sans for Latin text, IPAex Gothic for
// text with glyphs DejaVu lacks (Japanese). Each line is rendered once by SDL_ttf (its glyphs
// with their kerning, in its colour over a dark rim) and packed into an atlas texture, so that
// all text of a frame draws from a few textures in a few draw calls. The atlas starts afresh
// when it has grown past a few pages (lines are rendered again as they are asked for).
#include <SDL.h>
#include <SDL_ttf.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tl::sdl2 {

class QuadBatch;

class FontCache {
 public:
  struct Line {
    GLuint texture = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // where it lies in the texture
    int width = 0;
    int height = 0;
    std::uint64_t lastUsed = 0;
  };

  // Adds `line` to the batch at (x, y) in target pixels (its top-left, cut to whole pixels so
  // that it is copied one to one), with `alpha` (0 ... 255) as its opacity.
  static void Draw(QuadBatch& quads, const Line& line, float x, float y, std::uint8_t alpha = 255);

  FontCache();
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  // False when no font file could be opened (text is then not drawn).
  bool ok() const { return regular_ != nullptr; }

  // One line of UTF-8 text at `pixelSize` in `color` (its alpha ignored), with a dark rim of
  // `outline` pixels when above 0. Null for empty text, a size below 2 or no font. The line
  // stays valid until EndFrame.
  const Line* Get(const std::string& text, int pixelSize, bool bold, int outline = 0,
                  SDL_Color color = {255, 255, 255, 255});
  // Width of the line in pixels without rendering it.
  int Measure(const std::string& text, int pixelSize, bool bold);
  int LineSkip(int pixelSize, bool bold);

  // Called once per frame, after the frame's text is drawn.
  void EndFrame();
  std::size_t size() const { return lines_.size(); }
  std::size_t pageCount() const { return pages_.size(); }

  // Where the fonts are looked for.
  static const char* kSansPath;
  static const char* kSansBoldPath;
  static const char* kJapanesePath;

 private:
  TTF_Font* FontFor(const std::string& text, int pixelSize, bool bold);
  // Room for w × h pixels in a page; false when none can be made.
  bool Place(int w, int h, GLuint& texture, int& x, int& y, int& pageW, int& pageH);
  void DropAll();

  struct Shelf {
    int y, height, x;
  };
  struct Page {
    GLuint texture = 0;
    int width = 0, height = 0;
    std::vector<Shelf> shelves;
    int top = 0;  // first free row below the shelves
  };
  std::vector<Page> pages_;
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
