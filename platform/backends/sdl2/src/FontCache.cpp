#include "FontCache.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/Debug.h"

namespace tl::sdl2 {

const char* FontCache::kSansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* FontCache::kSansBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char* FontCache::kJapanesePath = "/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf";

namespace {

// Decodes the next code point of UTF-8 text (U+FFFD for a broken sequence).
std::uint32_t NextCodePoint(const std::string& s, std::size_t& i) {
  auto c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  std::uint32_t cp = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp;
}

}  // namespace

FontCache::FontCache(SDL_Renderer* renderer) : renderer_(renderer) {
  if (!TTF_WasInit()) {
    if (TTF_Init() != 0) {
      Debug::LogError(std::string("Text: cannot start the font library: ") + TTF_GetError());
      return;
    }
    ttfInited_ = true;
  }
  regular_ = TTF_OpenFont(kSansPath, 16);
  bold_ = TTF_OpenFont(kSansBoldPath, 16);
  japanese_ = TTF_OpenFont(kJapanesePath, 16);
  if (!regular_) regular_ = japanese_;
  if (!bold_) bold_ = regular_;
  if (!regular_) Debug::LogError(std::string("Text: no font found at ") + kSansPath);
}

FontCache::~FontCache() {
  for (auto& [key, line] : lines_) SDL_DestroyTexture(line.texture);
  lines_.clear();
  if (japanese_) TTF_CloseFont(japanese_);
  if (bold_ && bold_ != regular_ && bold_ != japanese_) TTF_CloseFont(bold_);
  if (regular_ && regular_ != japanese_) TTF_CloseFont(regular_);
  if (ttfInited_) TTF_Quit();
}

TTF_Font* FontCache::FontFor(const std::string& text, int pixelSize, bool bold) {
  TTF_Font* font = bold ? bold_ : regular_;
  if (!font) return nullptr;
  if (japanese_ && font != japanese_) {
    for (std::size_t i = 0; i < text.size();) {
      std::uint32_t cp = NextCodePoint(text, i);
      if (cp >= 0x80 && !TTF_GlyphIsProvided32(font, cp)) {
        font = japanese_;
        break;
      }
    }
  }
  // Changing the size drops the font's glyph cache: only do it when needed.
  int& current = sizes_[font];
  if (current != pixelSize) {
    TTF_SetFontSize(font, pixelSize);
    current = pixelSize;
  }
  return font;
}

int FontCache::Measure(const std::string& text, int pixelSize, bool bold) {
  if (text.empty() || pixelSize < 2) return 0;
  char head[24];
  std::snprintf(head, sizeof head, "%d%c:", pixelSize, bold ? 'b' : 'r');
  // The key is built in a buffer kept between calls: a hit allocates nothing.
  key_.assign(head);
  key_ += text;
  auto it = widths_.find(key_);
  if (it != widths_.end()) return it->second;
  std::string key = key_;
  TTF_Font* font = FontFor(text, pixelSize, bold);
  int w = 0, h = 0;
  if (!font || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) w = 0;
  if (widths_.size() > 4096) widths_.clear();
  widths_.emplace(std::move(key), w);
  return w;
}

int FontCache::LineSkip(int pixelSize, bool bold) {
  int key = std::max(pixelSize, 2) * 2 + (bold ? 1 : 0);
  auto it = skips_.find(key);
  if (it != skips_.end()) return it->second;
  TTF_Font* font = FontFor("", std::max(pixelSize, 2), bold);
  int skip = font ? TTF_FontLineSkip(font) : pixelSize;
  skips_.emplace(key, skip);
  return skip;
}

const FontCache::Line* FontCache::Get(const std::string& text, int pixelSize, bool bold,
                                      int outline, SDL_Color color) {
  if (text.empty() || pixelSize < 2 || !regular_) return nullptr;
  char head[48];
  std::snprintf(head, sizeof head, "%d%c%d%02x%02x%02x:", pixelSize, bold ? 'b' : 'r', outline,
                color.r, color.g, color.b);
  key_.assign(head);
  key_ += text;
  auto it = lines_.find(key_);
  if (it != lines_.end()) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  std::string key = key_;
  TTF_Font* font = FontFor(text, pixelSize, bold);
  if (!font) return nullptr;
  const SDL_Color opaque{color.r, color.g, color.b, 255};
  SDL_Surface* fill = TTF_RenderUTF8_Blended(font, text.c_str(), opaque);
  if (!fill) return nullptr;
  SDL_Surface* surface = fill;
  if (outline > 0) {
    TTF_SetFontOutline(font, outline);
    const SDL_Color rim{20, 24, 36, 255};
    SDL_Surface* back = TTF_RenderUTF8_Blended(font, text.c_str(), rim);
    TTF_SetFontOutline(font, 0);
    if (back) {
      SDL_SetSurfaceBlendMode(fill, SDL_BLENDMODE_BLEND);
      SDL_Rect at{outline, outline, fill->w, fill->h};
      SDL_BlitSurface(fill, nullptr, back, &at);
      SDL_FreeSurface(fill);
      surface = back;
    }
  }
  Line line;
  line.texture = SDL_CreateTextureFromSurface(renderer_, surface);
  line.width = surface->w;
  line.height = surface->h;
  line.ink = {0, 0, surface->w, surface->h};
  if (surface->format->BytesPerPixel == 4 && surface->format->Amask && SDL_LockSurface(surface) == 0) {
    int x0 = surface->w, y0 = surface->h, x1 = -1, y1 = -1;
    const Uint32 amask = surface->format->Amask;
    for (int y = 0; y < surface->h; ++y) {
      const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) +
                                                          static_cast<std::ptrdiff_t>(y) * surface->pitch);
      for (int x = 0; x < surface->w; ++x)
        if (row[x] & amask) {
          x0 = std::min(x0, x), x1 = std::max(x1, x);
          y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    SDL_UnlockSurface(surface);
    line.ink = x1 < 0 ? SDL_Rect{0, 0, 0, 0} : SDL_Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  }
  line.lastUsed = frame_;
  SDL_FreeSurface(surface);
  if (!line.texture) return nullptr;
  SDL_SetTextureBlendMode(line.texture, SDL_BLENDMODE_BLEND);
  return &lines_.emplace(std::move(key), line).first->second;
}

void FontCache::Draw(SDL_Renderer* renderer, const Line& line, SDL_FRect dst) {
  // Where the copy lands is cut to whole pixels towards zero: the ink alone lands on the same
  // pixels only where that means rounding down, away from the top and left edges.
  if (dst.x < 0.0f || dst.y < 0.0f || dst.w != static_cast<float>(line.width) ||
      dst.h != static_cast<float>(line.height)) {
    SDL_RenderCopyF(renderer, line.texture, nullptr, &dst);
    return;
  }
  if (line.ink.w <= 0 || line.ink.h <= 0) return;
  SDL_FRect part{static_cast<float>(static_cast<int>(dst.x) + line.ink.x),
                 static_cast<float>(static_cast<int>(dst.y) + line.ink.y),
                 static_cast<float>(line.ink.w), static_cast<float>(line.ink.h)};
  SDL_RenderCopyF(renderer, line.texture, &line.ink, &part);
}

void FontCache::EndFrame(std::uint64_t maxAge) {
  ++frame_;
  if (frame_ % 60 != 0) return;
  for (auto it = lines_.begin(); it != lines_.end();) {
    if (frame_ - it->second.lastUsed > maxAge) {
      SDL_DestroyTexture(it->second.texture);
      it = lines_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace tl::sdl2
