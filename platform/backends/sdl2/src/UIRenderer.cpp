#include "UIRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"
#include "platform/ui/UI.h"

namespace tl::sdl2 {
namespace {

Uint8 Byte(float v) {
  return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
SDL_Color ToSdl(Color c) {
  return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)};
}

SDL_Color Shade(SDL_Color c, float k) {
  auto f = [k](Uint8 v) { return static_cast<Uint8>(std::clamp(v * k, 0.0f, 255.0f)); };
  return {f(c.r), f(c.g), f(c.b), c.a};
}

// Removes rich-text tags (<b>, <color=...>, <size=...> and their ends).
std::string StripTags(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '<') {
      std::size_t end = s.find('>', i);
      std::string tag = end == std::string::npos ? "" : s.substr(i + 1, end - i - 1);
      if (!tag.empty() && tag[0] == '/') tag.erase(0, 1);
      auto known = [&](const char* t) { return tag.rfind(t, 0) == 0; };
      if (end != std::string::npos &&
          (known("b") || known("i") || known("color") || known("size"))) {
        i = end;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

}  // namespace

namespace {

// The rounded rectangle `rc` as one filled rectangle per row of pixels (they neither overlap
// nor leave gaps), written with the renderer's current blend mode. Rows are cheap here: panels
// are drawn once into their texture.
void RoundedShape(SDL_Renderer* r, SDL_FRect rc, float radius, SDL_Color color) {
  int x0 = static_cast<int>(std::lround(rc.x)), y0 = static_cast<int>(std::lround(rc.y));
  int x1 = static_cast<int>(std::lround(rc.x + rc.w)), y1 = static_cast<int>(std::lround(rc.y + rc.h));
  if (x1 <= x0 || y1 <= y0) return;
  float rad = std::clamp(radius, 0.0f, std::min(x1 - x0, y1 - y0) * 0.5f);
  if (rad < 2.0f) rad = 0.0f;
  std::vector<SDL_Rect> rows;
  rows.reserve(static_cast<std::size_t>(y1 - y0));
  for (int y = y0; y < y1; ++y) {
    // Distance of the row's centre into the corner band, from the band's inner edge.
    float c = y + 0.5f;
    float d = std::max({0.0f, (y0 + rad) - c, c - (y1 - rad)});
    float inset = d > 0.0f ? rad - std::sqrt(std::max(0.0f, rad * rad - d * d)) : 0.0f;
    int in = static_cast<int>(std::lround(inset));
    if (x1 - x0 - 2 * in > 0) rows.push_back({x0 + in, y, x1 - x0 - 2 * in, 1});
  }
  SDL_SetRenderDrawColor(r, color.r, color.g, color.b, color.a);
  SDL_RenderFillRects(r, rows.data(), static_cast<int>(rows.size()));
}

// How high the darker lip along the bottom edge of a shaded face is.
float LipHeight(float h) { return std::max(2.0f, std::round(h * 0.06f)); }

}  // namespace

void UIRenderer::FillRoundedRect(SDL_Renderer* r, SDL_FRect rc, float radius, SDL_Color color,
                                 float shade) {
  if (rc.w <= 0.0f || rc.h <= 0.0f) return;
  // Blended pieces must not overlap, or their overlap would be blended twice.
  SDL_SetRenderDrawBlendMode(r, color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  if (shade > 0.0f) {
    // A darker lip along the bottom edge gives the face some depth (flat fills stay cheap).
    RoundedShape(r, rc, radius, Shade(color, 1.0f - shade));
    rc.h -= LipHeight(rc.h);
  }
  RoundedShape(r, rc, radius, color);
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
}

UIRenderer::~UIRenderer() {
  for (auto& [key, panel] : panels_) SDL_DestroyTexture(panel.texture);
}

void UIRenderer::DrawPanel(SDL_FRect rc, float radius, SDL_Color color, float shade,
                           const SDL_Rect* clip) {
  // Whole pixels: the texture is copied one to one.
  int x = static_cast<int>(std::lround(rc.x)), y = static_cast<int>(std::lround(rc.y));
  int w = static_cast<int>(std::lround(rc.x + rc.w)) - x;
  int h = static_cast<int>(std::lround(rc.y + rc.h)) - y;
  if (w <= 0 || h <= 0) return;
  // A whole radius too, so that the pieces of the shape meet without gaps.
  int rad = static_cast<int>(std::lround(std::clamp(radius, 0.0f, 4095.0f)));
  radius = static_cast<float>(rad);
  int shadeKey = static_cast<int>(std::lround(std::clamp(shade, 0.0f, 1.0f) * 255.0f));
  const PanelKey key{w, h, rad, shadeKey,
                     (static_cast<std::uint32_t>(color.r) << 24) |
                         (static_cast<std::uint32_t>(color.g) << 16) |
                         (static_cast<std::uint32_t>(color.b) << 8) | color.a};
  auto it = panels_.find(key);
  if (it == panels_.end()) {
    SDL_Texture* tex =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!tex || SDL_SetRenderTarget(renderer_, tex) != 0) {
      if (tex) SDL_DestroyTexture(tex);
      // No texture to draw into: draw the shape straight onto the frame.
      SDL_RenderSetClipRect(renderer_, clip);
      FillRoundedRect(renderer_, rc, radius, color, shade);
      return;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    SDL_FRect local{0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)};
    SDL_Color face = color;
    if (shade > 0.0f) {
      SDL_Color lip = Shade(color, 1.0f - shade);
      RoundedShape(renderer_, local, radius, lip);
      local.h -= LipHeight(local.h);
      if (color.a < 255) {
        // On the frame the face lies over the lip, both blended: the colour and coverage the
        // two give together, so that one copy of the texture looks the same.
        float a = color.a / 255.0f, both = 1.0f - (1.0f - a) * (1.0f - a);
        auto mix = [&](Uint8 f, Uint8 l) {
          return static_cast<Uint8>(std::lround(std::clamp((f * a + l * a * (1.0f - a)) / both, 0.0f, 255.0f)));
        };
        face = {mix(color.r, lip.r), mix(color.g, lip.g), mix(color.b, lip.b),
                static_cast<Uint8>(std::lround(both * 255.0f))};
      }
    }
    RoundedShape(renderer_, local, radius, face);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    it = panels_.emplace(key, Panel{tex, frame_}).first;
  }
  it->second.lastUsed = frame_;
  SDL_RenderSetClipRect(renderer_, clip);
  SDL_Rect dst{x, y, w, h};
  SDL_RenderCopy(renderer_, it->second.texture, nullptr, &dst);
}

void UIRenderer::Draw(FontCache& fonts, int outW, int outH, float kx, float ky) {
  auto toOut = [&](const Rect& r) {
    return SDL_FRect{r.x * kx, static_cast<float>(outH) - (r.y + r.height) * ky, r.width * kx,
                     r.height * ky};
  };
  // Panels unused for a few seconds are let go.
  if (++frame_ % 60 == 0) {
    for (auto it = panels_.begin(); it != panels_.end();) {
      if (frame_ - it->second.lastUsed > 240) {
        SDL_DestroyTexture(it->second.texture);
        it = panels_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const UI::DrawItem& item : UI::CollectGraphics()) {
    Graphic* g = item.graphic.Get();
    if (!g) continue;
    Color color = g->drawColor();
    if (color.a <= 0.0f) continue;
    SDL_FRect clip = toOut(item.clipRect);
    SDL_Rect clipI{static_cast<int>(std::floor(clip.x)), static_cast<int>(std::floor(clip.y)),
                   static_cast<int>(std::ceil(clip.w)), static_cast<int>(std::ceil(clip.h))};
    bool clipped = clip.x > 0.5f || clip.y > 0.5f || clip.w < outW - 1.0f || clip.h < outH - 1.0f;
    SDL_RenderSetClipRect(renderer_, clipped ? &clipI : nullptr);
    SDL_FRect rc = toOut(item.screenRect);
    if (auto* text = detail::ComponentCast<Text>(g)) {
      const std::string& s = text->supportRichText ? (stripped_ = StripTags(text->text)) : text->text;
      if (s.empty()) continue;
      // Lines split at '\n'; a final '\n' ends the last line and starts none.
      std::vector<std::string>& lines = lines_;
      lines.clear();
      for (std::size_t at = 0; at < s.size();) {
        std::size_t end = s.find('\n', at);
        if (end == std::string::npos) end = s.size();
        lines.emplace_back(s, at, end - at);
        at = end + 1;
      }
      // Only texts need the canvas scale (the lookup walks up the hierarchy).
      Ref<Canvas> canvas = g->canvas();
      float scale = canvas ? canvas->scaleFactor() : 1.0f;
      bool bold = text->fontStyle == FontStyle::Bold || text->fontStyle == FontStyle::BoldAndItalic;
      int size = text->fontSize;
      auto pixels = [&](int fs) { return static_cast<int>(std::lround(fs * scale * ky)); };
      auto fits = [&](int fs) {
        int px = pixels(fs);
        float h = static_cast<float>(fonts.LineSkip(px, bold)) * text->lineSpacing * lines.size();
        if (h > rc.h + 0.5f) return false;
        for (const auto& l : lines)
          if (fonts.Measure(l, px, bold) > rc.w + 0.5f) return false;
        return true;
      };
      if (text->resizeTextForBestFit) {
        size = text->resizeTextMaxSize;
        while (size > text->resizeTextMinSize && !fits(size)) --size;
      }
      int px = pixels(size);
      if (px < 2) continue;
      int outline = std::max(1, px / 16);
      float skip = static_cast<float>(fonts.LineSkip(px, bold)) * text->lineSpacing;
      float total = skip * lines.size();
      float ax = TextAnchorX(text->alignment), ay = TextAnchorY(text->alignment);
      float top = rc.y + (rc.h - total) * (1.0f - ay);
      SDL_Color c = ToSdl(color);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const FontCache::Line* line = fonts.Get(lines[i], px, bold, outline, c);
        if (!line) continue;
        float inner = static_cast<float>(line->width - 2 * outline);
        SDL_FRect dst{rc.x + (rc.w - inner) * ax - outline, top + skip * i - outline,
                      static_cast<float>(line->width), static_cast<float>(line->height)};
        SDL_SetTextureAlphaMod(line->texture, c.a);
        FontCache::Draw(renderer_, *line, dst);
      }
      continue;
    }
    SDL_Color c = ToSdl(color);
    if (auto* image = detail::ComponentCast<Image>(g)) {
      if (image->type == Image::Type::Filled) {
        float f = image->fill();
        if (image->fillMethod == Image::FillMethod::Vertical) {
          float h = rc.h * f;
          if (image->fillOrigin == 0) rc.y += rc.h - h;
          rc.h = h;
        } else {
          float w = rc.w * f;
          if (image->fillOrigin == 1) rc.x += rc.w - w;
          rc.w = w;
        }
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
        SDL_RenderFillRectF(renderer_, &rc);
        continue;
      }
      // Panels and buttons: rounded, lightly shaded from the top.
      float radius = std::min(18.0f * kx, std::min(rc.w, rc.h) * 0.25f);
      DrawPanel(rc, radius, c, rc.h > 24.0f ? 0.25f : 0.0f, clipped ? &clipI : nullptr);
      continue;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderFillRectF(renderer_, &rc);
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
}

}  // namespace tl::sdl2
