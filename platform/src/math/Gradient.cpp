/*
 * Evaluates a colour gradient whose colour and alpha have separate key lists. SetKeys sorts both
 * by time; Evaluate searches each with Locate and joins the results.
 */
#include "platform/math/Gradient.h"

#include <algorithm>

namespace tl {

Gradient::Gradient() { SetKeys({{Color::white(), 0.0f}}, {{1.0f, 0.0f}}); }

Gradient Gradient::Between(Color start, Color end) {
  Gradient g;
  // The colour keys are made opaque because Evaluate takes alpha from the alpha keys alone.
  g.SetKeys({{Color(start.r, start.g, start.b, 1.0f), 0.0f}, {Color(end.r, end.g, end.b, 1.0f), 1.0f}},
            {{start.a, 0.0f}, {end.a, 1.0f}});
  return g;
}

void Gradient::SetKeys(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas) {
  std::stable_sort(colors.begin(), colors.end(),
                   [](const auto& a, const auto& b) { return a.time < b.time; });
  std::stable_sort(alphas.begin(), alphas.end(),
                   [](const auto& a, const auto& b) { return a.time < b.time; });
  colors_ = std::move(colors);
  alphas_ = std::move(alphas);
}

namespace {

// Index of the key at or before `t` and the blend towards the next one.
template <class Key>
void Locate(const std::vector<Key>& keys, float t, std::size_t& i, float& f) {
  i = 0;
  f = 0.0f;
  // Written as a negation so that NaN also ends up at the first key.
  if (keys.size() < 2 || !(t > keys.front().time)) return;
  if (t >= keys.back().time) {
    // f stays 0 here, which keeps Evaluate from reading a key past the last.
    i = keys.size() - 1;
    return;
  }
  while (i + 1 < keys.size() && keys[i + 1].time <= t) ++i;
  const float span = keys[i + 1].time - keys[i].time;
  // With keys at 0 and 0.5, t = 0.125 gives i = 0 and f = 0.25.
  f = span > 0.0f ? (t - keys[i].time) / span : 0.0f;
}

}  // namespace

Color Gradient::Evaluate(float time) const {
  // An empty colour list gives white, and an empty alpha list gives opaque.
  Color c = Color::white();
  if (!colors_.empty()) {
    std::size_t i;
    float f;
    Locate(colors_, time, i, f);
    c = f > 0.0f ? Color::Lerp(colors_[i].color, colors_[i + 1].color, f) : colors_[i].color;
  }
  float a = 1.0f;
  if (!alphas_.empty()) {
    std::size_t i;
    float f;
    Locate(alphas_, time, i, f);
    a = f > 0.0f ? alphas_[i].alpha + (alphas_[i + 1].alpha - alphas_[i].alpha) * f : alphas_[i].alpha;
  }
  c.a = a;
  return c;
}

}  // namespace tl
