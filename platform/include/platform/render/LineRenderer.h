#pragma once
// A line through a list of points, drawn as a strip that faces the camera. Its width and colour
// vary along the line (0 at the first point, 1 at the last): width = widthMultiplier × widthCurve,
// colour = colorGradient × the material's "_Color" (white without a material). Points are in
// world space, or in the object's space when `useWorldSpace` is off.
#include <vector>

#include "platform/math/AnimationCurve.h"
#include "platform/math/Gradient.h"
#include "platform/math/Vector3.h"
#include "platform/render/Renderer.h"

namespace tl {

class LineRenderer : public Renderer {
 public:
  bool useWorldSpace = true;
  bool loop = false;  // joins the last point back to the first
  float widthMultiplier = 1.0f;
  AnimationCurve widthCurve = AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.0f);
  Gradient colorGradient;

  int positionCount() const noexcept { return static_cast<int>(positions_.size()); }
  // New points start at the origin; a negative count reads as 0.
  void set_positionCount(int count);
  // Out-of-range indices are refused (std::out_of_range).
  void SetPosition(int index, Vector3 position);
  Vector3 GetPosition(int index) const;
  // Replaces every point (the count follows the list).
  void SetPositions(std::vector<Vector3> positions) { positions_ = std::move(positions); }
  const std::vector<Vector3>& positions() const noexcept { return positions_; }

  // Width and colour at both ends: setting one makes the curve / gradient a straight blend.
  float startWidth() const { return widthCurve.Evaluate(0.0f); }
  float endWidth() const { return widthCurve.Evaluate(1.0f); }
  void set_startWidth(float w) { widthCurve = AnimationCurve::Linear(0.0f, w, 1.0f, endWidth()); }
  void set_endWidth(float w) { widthCurve = AnimationCurve::Linear(0.0f, startWidth(), 1.0f, w); }
  Color startColor() const { return colorGradient.Evaluate(0.0f); }
  Color endColor() const { return colorGradient.Evaluate(1.0f); }
  void set_startColor(Color c) { colorGradient = Gradient::Between(c, endColor()); }
  void set_endColor(Color c) { colorGradient = Gradient::Between(startColor(), c); }

  float WidthAt(float t) const { return widthMultiplier * widthCurve.Evaluate(t); }
  Color ColorAt(float t) const { return colorGradient.Evaluate(t); }
  // Point `index` in world space.
  Vector3 WorldPosition(int index) const;

  // The box around the points, widened by half the largest width.
  Bounds bounds() const override;

 private:
  std::vector<Vector3> positions_;
};

}  // namespace tl
