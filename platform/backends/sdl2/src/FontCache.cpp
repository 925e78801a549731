#include "FontCache.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "GlRenderer.h"
#include "platform/core/Debug.h"

namespace tl::sdl2 {

const char* FontCache::kSansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* FontCache::kSansBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char* FontCache::kJapanesePath = "/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf";

namespace {

// The head of a cache key ("<size><b|r>" and, for drawn lines, "<outline><rrggbb>"), written
// without printf: keys are built for every text drawn in every frame.
void AppendNumber(std::string& out, int value) {
  long long v = value;
  if (v < 0) out += '-', v = -v;
  char digits[20];
  int n = 0;
  do digits[n++] = static_cast<char>('0' + v % 10), v /= 10;
  while (v > 0);
  while (n > 0) out += digits[--n];
}

void AppendHex2(std::string& out, unsigned v) {
  static const char kHex[] = "0123456789abcdef";
  out += kHex[(v >> 4) & 15];
  out += kHex[v & 15];
}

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

constexpr int kPageSize = 1024;
constexpr std::size_t kMaxPages = 4;
constexpr int kPad = 1;  // transparent pixels between lines

}  // namespace

FontCache::FontCache() {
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
  DropAll();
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
  // The key is built in a buffer kept between calls: a hit allocates nothing.
  key_.clear();
  AppendNumber(key_, pixelSize);
  key_ += bold ? 'b' : 'r';
  key_ += ':';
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
  key_.clear();
  AppendNumber(key_, pixelSize);
  key_ += bold ? 'b' : 'r';
  AppendNumber(key_, outline);
  AppendHex2(key_, color.r);
  AppendHex2(key_, color.g);
  AppendHex2(key_, color.b);
  key_ += ':';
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
  line.width = surface->w;
  line.height = surface->h;
  line.lastUsed = frame_;
  SDL_Surface* bytes = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(surface);
  if (!bytes) return nullptr;
  GLuint texture = 0;
  int x = 0, y = 0, pw = 1, ph = 1;
  if (!Place(line.width, line.height, texture, x, y, pw, ph)) {
    SDL_FreeSurface(bytes);
    return nullptr;
  }
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, bytes->pitch / 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, bytes->w, bytes->h, GL_RGBA, GL_UNSIGNED_BYTE,
                  bytes->pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  SDL_FreeSurface(bytes);
  // The page is not cleared when made: the transparent gap to the right and below is written
  // with the line, so that nothing of a neighbour or of the page's unset memory borders it.
  const std::vector<std::uint32_t> gap(static_cast<std::size_t>(std::max(line.width, line.height) + kPad), 0);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x + line.width, y, kPad, line.height + kPad, GL_RGBA,
                  GL_UNSIGNED_BYTE, gap.data());
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y + line.height, line.width, kPad, GL_RGBA,
                  GL_UNSIGNED_BYTE, gap.data());
  line.texture = texture;
  line.u0 = static_cast<float>(x) / pw;
  line.v0 = static_cast<float>(y) / ph;
  line.u1 = static_cast<float>(x + line.width) / pw;
  line.v1 = static_cast<float>(y + line.height) / ph;
  return &lines_.emplace(std::move(key), line).first->second;
}

bool FontCache::Place(int w, int h, GLuint& texture, int& x, int& y, int& pageW, int& pageH) {
  const int pw = w + kPad, ph = h + kPad;
  auto fits = [&](Page& p) {
    for (Shelf& s : p.shelves)
      if (s.height >= ph && s.height <= ph + ph / 3 + 2 && s.x + pw <= p.width) {
        x = s.x, y = s.y;
        s.x += pw;
        return true;
      }
    if (p.top + ph <= p.height && pw <= p.width) {
      p.shelves.push_back({p.top, ph, pw});
      x = 0, y = p.top;
      p.top += ph;
      return true;
    }
    return false;
  };
  Page* page = nullptr;
  for (Page& p : pages_)
    if (fits(p)) {
      page = &p;
      break;
    }
  if (!page) {
    Page p;
    p.width = std::max(kPageSize, pw), p.height = std::max(kPageSize, ph);
    glGenTextures(1, &p.texture);
    glBindTexture(GL_TEXTURE_2D, p.texture);
    // Storage only (no 4 MB of zeros to make and copy at the first text): each line writes
    // its own gap, and nothing outside the lines is ever sampled.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, p.width, p.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    pages_.push_back(std::move(p));
    page = &pages_.back();
    if (!fits(*page)) return false;
  }
  texture = page->texture;
  pageW = page->width, pageH = page->height;
  return true;
}

void FontCache::DropAll() {
  for (Page& p : pages_) glDeleteTextures(1, &p.texture);
  pages_.clear();
  lines_.clear();
}

void FontCache::Draw(QuadBatch& quads, const Line& line, float x, float y, std::uint8_t alpha) {
  quads.Textured(line.texture, std::floor(x), std::floor(y), static_cast<float>(line.width),
                 static_cast<float>(line.height), line.u0, line.v0, line.u1, line.v1,
                 {255, 255, 255, alpha});
}

void FontCache::EndFrame() {
  ++frame_;
  // Lines of text shown a while ago take room no longer freed one by one: once the atlas has
  // grown to its limit, it starts afresh and the lines still shown are rendered again.
  if (pages_.size() >= kMaxPages && frame_ % 60 == 0) DropAll();
}

}  // namespace tl::sdl2
