#pragma once
// A colour gradient over 0 ... 1: colour keys and alpha keys, each interpolated linearly between
// neighbouring keys and held beyond the first and last key.
#include <vector>

#include "platform/math/Color.h"

namespace tl {

struct GradientColorKey {
  Color color;
  float time = 0.0f;
};

struct GradientAlphaKey {
  float alpha = 1.0f;
  float time = 0.0f;
};

class Gradient {
 public:
  // Opaque white over the whole range.
  Gradient();
  // From `start` at 0 to `end` at 1 (colour and alpha).
  static Gradient Between(Color start, Color end);

  // Keys are sorted by time; an empty list of either kind reads as white / opaque.
  void SetKeys(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas);
  const std::vector<GradientColorKey>& colorKeys() const { return colors_; }
  const std::vector<GradientAlphaKey>& alphaKeys() const { return alphas_; }

  Color Evaluate(float time) const;

 private:
  std::vector<GradientColorKey> colors_;
  std::vector<GradientAlphaKey> alphas_;
};

}  // namespace tl
