#include "UIRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/render/Material.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"
#include "platform/render/Screen.h"
#include "platform/ui/UI.h"

namespace tl::sdl2 {
namespace {

SDL_Color ToSdl(Color c) {
  Rgba8 b = Rgba8::From(c);
  return {b.r, b.g, b.b, b.a};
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

// A rectangle filled by `fill` of a turn about a pivot: a full turn about its centre starting at
// the middle of the bottom, right, top or left edge (`origin` 0 … 3); half a turn about the
// middle of its bottom, left, top or right edge; a quarter turn about its bottom-left, top-left,
// top-right or bottom-right corner. Clockwise or not on screen; the half and quarter turns start
// from the edge that lies that way round. The filled part is a fan of triangles from the pivot
// to the rectangle's edge, split at its corners.
void RadialFill(QuadBatch& quads, const SDL_FRect& rc, float fill, Image::FillMethod method,
                int origin, bool clockwise, Rgba8 color) {
  if (fill <= 0.0f || rc.w <= 0.0f || rc.h <= 0.0f) return;
  constexpr float kPi = 3.14159265358979f;
  const int o = std::clamp(origin, 0, 3);
  const float left = rc.x, right = rc.x + rc.w, top = rc.y, bottom = rc.y + rc.h;
  const float cx = rc.x + rc.w * 0.5f, cy = rc.y + rc.h * 0.5f;
  // Angles in screen pixels (y down): 0 points right, +pi/2 points down, growing clockwise.
  float px = cx, py = cy, start = 0.0f, turn = 2.0f * kPi;
  const float side = clockwise ? -1.0f : 1.0f;
  if (method == Image::FillMethod::Radial180) {
    const float pxs[4] = {cx, left, cx, right}, pys[4] = {bottom, cy, top, cy};
    const float into[4] = {-kPi * 0.5f, 0.0f, kPi * 0.5f, kPi};
    px = pxs[o], py = pys[o], turn = kPi;
    start = into[o] + side * kPi * 0.5f;
  } else if (method == Image::FillMethod::Radial90) {
    const float pxs[4] = {left, left, right, right}, pys[4] = {bottom, top, top, bottom};
    const float into[4] = {-kPi * 0.25f, kPi * 0.25f, kPi * 0.75f, -kPi * 0.75f};
    px = pxs[o], py = pys[o], turn = kPi * 0.5f;
    start = into[o] + side * kPi * 0.25f;
  } else {
    const float starts[4] = {kPi * 0.5f, 0.0f, -kPi * 0.5f, kPi};
    start = starts[o];
  }
  const float sweep = turn * std::min(fill, 1.0f) * (clockwise ? 1.0f : -1.0f);
  // Where the ray from the pivot at angle a leaves the rectangle.
  auto edge = [&](float a) {
    const float c = std::cos(a), sn = std::sin(a);
    const float tx = std::abs(c) > 1e-6f ? ((c > 0 ? right : left) - px) / c : 1e30f;
    const float ty = std::abs(sn) > 1e-6f ? ((sn > 0 ? bottom : top) - py) / sn : 1e30f;
    const float t = std::max(0.0f, std::min(tx, ty));
    return QuadBatch::Corner{px + c * t, py + sn * t, 0.0f, 0.0f};
  };
  // Steps of at most an eighth of the sweep, with the corners' angles among them.
  std::vector<float> cuts{0.0f};
  const float cornersX[4] = {right, left, left, right}, cornersY[4] = {bottom, bottom, top, top};
  for (int i = 0; i < 4; ++i) {
    const float dx = cornersX[i] - px, dy = cornersY[i] - py;
    if (std::abs(dx) < 0.5f && std::abs(dy) < 0.5f) continue;  // the pivot itself
    const float a = std::atan2(dy, dx);
    for (int k = -2; k <= 2; ++k) {
      float d = a + 2.0f * kPi * static_cast<float>(k) - start;
      if (sweep > 0 ? (d > 0 && d < sweep) : (d < 0 && d > sweep)) cuts.push_back(d);
    }
  }
  for (int i = 1; i < 8; ++i) cuts.push_back(sweep * static_cast<float>(i) / 8.0f);
  cuts.push_back(sweep);
  std::sort(cuts.begin(), cuts.end(), [&](float a, float b) { return sweep > 0 ? a < b : a > b; });
  const QuadBatch::Corner pivot{px, py, 0.0f, 0.0f};
  for (std::size_t i = 1; i < cuts.size(); ++i) {
    if (cuts[i] == cuts[i - 1]) continue;
    QuadBatch::Corner q[4] = {pivot, edge(start + cuts[i - 1]), edge(start + cuts[i]), pivot};
    quads.Quad(0, q, color);
  }
}

}  // namespace

void UIRenderer::Collect() {
  items_ = UI::CollectGraphics();
  hasCameraCanvases_ = std::any_of(items_.begin(), items_.end(),
                                   [](const UI::DrawItem& i) { return i.camera != nullptr; });
}

void UIRenderer::DrawCamera(FontCache& fonts, const Camera& camera, int outW, int outH) {
  if (!hasCameraCanvases_) return;
  const float kx = static_cast<float>(outW) / std::max(Screen::width(), 1);
  const float ky = static_cast<float>(outH) / std::max(Screen::height(), 1);
  DrawCanvases(fonts, outW, outH, kx, ky, &camera);
}

void UIRenderer::DrawCanvases(FontCache& fonts, int outW, int outH, float kx, float ky,
                              const Camera* camera) {
  auto toOut = [&](const Rect& r) {
    return SDL_FRect{r.x * kx, static_cast<float>(outH) - (r.y + r.height) * ky, r.width * kx,
                     r.height * ky};
  };
  QuadBatch& quads = gl_.quads();
  for (const UI::DrawItem& item : items_) {
    if (item.camera != camera) continue;
    Graphic* g = item.graphic.Get();
    if (!g) continue;
    Color color = g->drawColor();
    if (color.a <= 0.0f) continue;
    SDL_FRect clip = toOut(item.clipRect);
    SDL_Rect clipI{static_cast<int>(std::floor(clip.x)), static_cast<int>(std::floor(clip.y)),
                   static_cast<int>(std::ceil(clip.w)), static_cast<int>(std::ceil(clip.h))};
    bool clipped = clip.x > 0.5f || clip.y > 0.5f || clip.w < outW - 1.0f || clip.h < outH - 1.0f;
    const int clipBox[4] = {clipI.x, clipI.y, clipI.w, clipI.h};
    quads.SetClip(clipped ? clipBox : nullptr);
    SDL_FRect rc = toOut(item.screenRect);
    if (auto* text = detail::ComponentCast<Text>(g)) {
      const bool colored = text->supportRichText && text->text.find("<color") != std::string::npos;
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
      // Colour markup: the runs of each line, each in its colour (the text's alpha over it).
      lineRuns_.clear();
      if (colored) {
        lineRuns_.emplace_back();
        for (RichTextRun& run : RichText::Parse(text->text, color)) {
          run.text = StripTags(run.text);  // other markup inside a run
          if (run.color != color) run.color.a *= color.a;
          for (std::size_t at = 0;;) {
            std::size_t end = run.text.find('\n', at);
            std::string piece = run.text.substr(at, end == std::string::npos ? end : end - at);
            if (!piece.empty()) lineRuns_.back().push_back(RichTextRun{piece, run.color});
            if (end == std::string::npos) break;
            lineRuns_.emplace_back();
            at = end + 1;
          }
        }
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
        if (colored && i < lineRuns_.size()) {
          // Run after run along the line; a transparent run is not drawn but keeps its width.
          float inner = static_cast<float>(fonts.Measure(lines[i], px, bold));
          float x = rc.x + (rc.w - inner) * ax - outline;
          for (const RichTextRun& run : lineRuns_[i]) {
            SDL_Color rcol = ToSdl(run.color);
            if (rcol.a > 0) {
              if (const FontCache::Line* piece = fonts.Get(run.text, px, bold, outline, rcol))
                FontCache::Draw(quads, *piece, x, top + skip * i - outline, rcol.a);
            }
            x += static_cast<float>(fonts.Measure(run.text, px, bold));
          }
          continue;
        }
        const FontCache::Line* line = fonts.Get(lines[i], px, bold, outline, c);
        if (!line) continue;
        float inner = static_cast<float>(line->width - 2 * outline);
        FontCache::Draw(quads, *line, rc.x + (rc.w - inner) * ax - outline,
                        top + skip * i - outline, c.a);
      }
      continue;
    }
    const Rgba8 c = Rgba8::From(color);
    if (auto* raw = detail::ComponentCast<RawImage>(g); raw && raw->texture && uploads_) {
      if (GLuint tex = uploads_->Get(*raw->texture)) {
        const Rect& uv = raw->uvRect;
        quads.Textured(tex, rc.x, rc.y, rc.w, rc.h, uv.x, 1.0f - (uv.y + uv.height),
                       uv.x + uv.width, 1.0f - uv.y, c);
        continue;
      }
    }
    if (auto* image = detail::ComponentCast<Image>(g);
        image && image->sprite && image->type != Image::Type::Filled && uploads_) {
      DrawSprite(*image, rc.x, rc.y, rc.w, rc.h, color);
      continue;
    }
    if (auto* image = detail::ComponentCast<Image>(g)) {
      if (image->type == Image::Type::Filled) {
        float f = image->fill();
        if (image->fillMethod == Image::FillMethod::Radial360 ||
            image->fillMethod == Image::FillMethod::Radial180 ||
            image->fillMethod == Image::FillMethod::Radial90) {
          RadialFill(quads, rc, f, image->fillMethod, image->fillOrigin, image->fillClockwise, c);
          continue;
        }
        if (image->fillMethod == Image::FillMethod::Vertical) {
          float h = rc.h * f;
          if (image->fillOrigin == 0) rc.y += rc.h - h;
          rc.h = h;
        } else {
          float w = rc.w * f;
          if (image->fillOrigin == 1) rc.x += rc.w - w;
          rc.w = w;
        }
        quads.Solid(rc.x, rc.y, rc.w, rc.h, c);
        continue;
      }
      // Panels and buttons: rounded, with a darker lip along the bottom when tall enough. Whole
      // pixels and a whole radius, so that the shape's rows meet without gaps.
      float radius = std::min(18.0f * kx, std::min(rc.w, rc.h) * 0.25f);
      int x = static_cast<int>(std::lround(rc.x)), y = static_cast<int>(std::lround(rc.y));
      int w = static_cast<int>(std::lround(rc.x + rc.w)) - x;
      int h = static_cast<int>(std::lround(rc.y + rc.h)) - y;
      int rad = static_cast<int>(std::lround(std::clamp(radius, 0.0f, 4095.0f)));
      quads.Panel(x, y, w, h, rad, rc.h > 24.0f ? 0.25f : 0.0f, c);
      continue;
    }
    quads.Solid(rc.x, rc.y, rc.w, rc.h, c);
  }
  quads.SetClip(nullptr);
}

void UIRenderer::DrawSprite(const Image& image, float x, float y, float w, float h, Color color) {
  QuadBatch& quads = gl_.quads();
  const Sprite& sprite = *image.sprite;
  const Rect uv = sprite.uvRect();
  const float u0 = uv.x, u1 = uv.x + uv.width, v0 = 1.0f - (uv.y + uv.height), v1 = 1.0f - uv.y;
  // A blend material shows "_MainTex" and, over it, "_SubTex" at the strength of "_TexLerp".
  const Material* m = image.material.get();
  static const std::string kTexLerp = "Sprites/TexLerp";
  if (m && m->shader() && m->shader()->name() == kTexLerp) {
    std::shared_ptr<Texture> main = m->GetTexture("_MainTex");
    std::shared_ptr<Texture> sub = m->GetTexture("_SubTex");
    const float l = std::clamp(m->GetFloat("_TexLerp"), 0.0f, 1.0f);
    if (!main) main = sprite.texture();
    const GLuint a = l < 1.0f || !sub ? uploads_->Get(*main) : 0;
    const GLuint b = sub && l > 0.0f ? uploads_->Get(*sub) : 0;
    if (a && b) {
      const QuadBatch::Corner q[4] = {
          {x, y, u0, v0}, {x + w, y, u1, v0}, {x + w, y + h, u1, v1}, {x, y + h, u0, v1}};
      quads.Blend(a, b, l, q, Rgba8::From(color));
    } else if (GLuint t = a ? a : b) {
      quads.Textured(t, x, y, w, h, u0, v0, u1, v1, Rgba8::From(color));
    }
    return;
  }
  if (GLuint t = uploads_->Get(*sprite.texture()))
    quads.Textured(t, x, y, w, h, u0, v0, u1, v1, Rgba8::From(color));
}

}  // namespace tl::sdl2
