/*
 * Fits the cameras' field of view, the canvas scaling and the stage badge to the screen's shape on
 * each update.
 */
#include "scene/ScreenFit.h"

#include <algorithm>
#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/render/Screen.h"

namespace tl {

float ScreenFit::FovFor(float aspect, float designAspect, float designFov) {
  if (!(aspect > 0.0f) || aspect >= designAspect) return designFov;
  // Keeps the design's horizontal view on narrower screens: at half the design aspect the tangent
  // doubles, so 60 degrees becomes about 98.
  const float half = std::tan(designFov * 0.5f * Mathf::Deg2Rad) * designAspect / aspect;
  return std::min(150.0f, 2.0f * std::atan(half) * Mathf::Rad2Deg);
}

void ScreenFit::Update() {
  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  if (w <= 0.0f || h <= 0.0f) return;
  const float aspect = w / h;
  // Screens wider than the design scale by height, others by width.
  if (scaler) scaler->matchWidthOrHeight = aspect > designAspect ? 1.0f : 0.0f;
  const float fov = FovFor(aspect, designAspect, designFov);
  for (const Ref<VirtualCamera>& v : cameras)
    if (v) v->fieldOfView = fov;
  if (stageBadge && stageText) {
    // Bold digits and letters of this font are about 0.62 of the font size wide.
    std::size_t glyphs = 0;
    // Counts UTF-8 characters by skipping continuation bytes, so a two-byte letter adds one glyph.
    for (unsigned char c : stageText->text) glyphs += (c & 0xC0) != 0x80 ? 1 : 0;
    const float wide = 0.62f * static_cast<float>(stageText->fontSize) * static_cast<float>(glyphs) + 70.0f;
    const float width = std::max(badgeMinWidth, wide);
    stageBadge->sizeDelta = Vector2(width, stageBadge->sizeDelta.y);
    if (Ref<RectTransform> rt = stageText->rectTransform()) rt->sizeDelta = Vector2(width + 40.0f, rt->sizeDelta.y);
  }
}

}  // namespace tl
