#include "UIRenderer.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Image.h"
#include "platform/RawImage.h"
#include "platform/Text.h"
#include "platform/UI.h"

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

void UIRenderer::FillRoundedRect(SDL_Renderer* r, SDL_FRect rc, float radius, SDL_Color color,
                                 float shade) {
  if (rc.w <= 0.0f || rc.h <= 0.0f) return;
  if (shade > 0.0f) {
    // A darker lip along the bottom edge gives the face some depth (flat fills stay cheap).
    float lip = std::max(2.0f, std::round(rc.h * 0.06f));
    FillRoundedRect(r, rc, radius, Shade(color, 1.0f - shade), 0.0f);
    rc.h -= lip;
  }
  radius = std::clamp(radius, 0.0f, std::min(rc.w, rc.h) * 0.5f);
  // Outline of the rounded rectangle, corners in 6 steps, as a fan around the centre.
  std::vector<SDL_FPoint> ring;
  const int steps = radius >= 2.0f ? 6 : 0;
  struct Corner {
    float cx, cy, a0;
  } corners[4] = {{rc.x + rc.w - radius, rc.y + radius, -90.0f},
                  {rc.x + rc.w - radius, rc.y + rc.h - radius, 0.0f},
                  {rc.x + radius, rc.y + rc.h - radius, 90.0f},
                  {rc.x + radius, rc.y + radius, 180.0f}};
  for (const Corner& c : corners) {
    if (steps == 0) {
      ring.push_back({c.cx + (c.a0 == -90.0f || c.a0 == 0.0f ? radius : -radius),
                      c.cy + (c.a0 == 0.0f || c.a0 == 90.0f ? radius : -radius)});
      continue;
    }
    for (int i = 0; i <= steps; ++i) {
      float a = (c.a0 + 90.0f * i / steps) * 3.14159265f / 180.0f;
      ring.push_back({c.cx + std::cos(a) * radius, c.cy + std::sin(a) * radius});
    }
  }
  // The middle as one rectangle, the rounded rim as a thin fan (the rasteriser walks each
  // triangle's bounding box, so big triangles cost more than their area).
  SDL_BlendMode mode = color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
  SDL_SetRenderDrawBlendMode(r, mode);
  SDL_SetRenderDrawColor(r, color.r, color.g, color.b, color.a);
  SDL_FRect inner{rc.x + radius, rc.y + radius, rc.w - 2 * radius, rc.h - 2 * radius};
  std::vector<SDL_Vertex> v;
  if (color.a == 255 && inner.w > 0 && inner.h > 0) {
    SDL_RenderFillRectF(r, &inner);
    SDL_FRect bands[4] = {{rc.x + radius, rc.y, rc.w - 2 * radius, radius},
                          {rc.x + radius, rc.y + rc.h - radius, rc.w - 2 * radius, radius},
                          {rc.x, rc.y + radius, radius, rc.h - 2 * radius},
                          {rc.x + rc.w - radius, rc.y + radius, radius, rc.h - 2 * radius}};
    SDL_RenderFillRectsF(r, bands, 4);
    // Corner fans only.
    for (const Corner& c : corners) {
      if (steps == 0) break;
      for (int i = 0; i < steps; ++i) {
        float a0 = (c.a0 + 90.0f * i / steps) * 3.14159265f / 180.0f;
        float a1 = (c.a0 + 90.0f * (i + 1) / steps) * 3.14159265f / 180.0f;
        v.push_back({{c.cx, c.cy}, color, {0, 0}});
        v.push_back({{c.cx + std::cos(a0) * radius, c.cy + std::sin(a0) * radius}, color, {0, 0}});
        v.push_back({{c.cx + std::cos(a1) * radius, c.cy + std::sin(a1) * radius}, color, {0, 0}});
      }
    }
  } else {
    SDL_FPoint centre{rc.x + rc.w * 0.5f, rc.y + rc.h * 0.5f};
    for (std::size_t i = 0; i < ring.size(); ++i) {
      v.push_back({centre, color, {0, 0}});
      v.push_back({ring[i], color, {0, 0}});
      v.push_back({ring[(i + 1) % ring.size()], color, {0, 0}});
    }
  }
  if (!v.empty()) SDL_RenderGeometry(r, nullptr, v.data(), static_cast<int>(v.size()), nullptr, 0);
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
}

void UIRenderer::Draw(FontCache& fonts, int outW, int outH, float kx, float ky) {
  auto toOut = [&](const Rect& r) {
    return SDL_FRect{r.x * kx, static_cast<float>(outH) - (r.y + r.height) * ky, r.width * kx,
                     r.height * ky};
  };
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
    Ref<Canvas> canvas = g->canvas();
    float scale = canvas ? canvas->scaleFactor() : 1.0f;
    if (auto* text = dynamic_cast<Text*>(g)) {
      std::string s = text->supportRichText ? StripTags(text->text) : text->text;
      if (s.empty()) continue;
      std::vector<std::string> lines;
      std::stringstream ss(s);
      for (std::string l; std::getline(ss, l);) lines.push_back(l);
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
        SDL_RenderCopyF(renderer_, line->texture, nullptr, &dst);
      }
      continue;
    }
    SDL_Color c = ToSdl(color);
    if (auto* image = dynamic_cast<Image*>(g)) {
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
      FillRoundedRect(renderer_, rc, radius, c, rc.h > 24.0f ? 0.25f : 0.0f);
      continue;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderFillRectF(renderer_, &rc);
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
}

}  // namespace tl::sdl2
