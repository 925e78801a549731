/*
 * Maps progress through a chosen easing curve. Evaluate looks up a plain function pointer in a
 * table indexed by the Ease value, and each table entry wraps its curve in Clamped. The wrapper
 * fixes the results at both ends, so the curves need to be right only strictly between 0 and 1.
 * Some curves deliberately leave that range in their results.
 */
#include "platform/tween/Ease.h"

#include <cmath>
#include <cstddef>
#include <iterator>

namespace tl {
namespace {

constexpr float kPi = 3.14159265358979f;
// Sets the overshoot of the Back curves; this value gives about 0.1.
constexpr float kBack = 1.70158f;

float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1.0f / d) return n * t * t;
  if (t < 2.0f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// One plain function per curve, for progress strictly between 0 and 1.
float CurveLinear(float t) {
  return t;
}
float CurveInSine(float t) {
  return 1.0f - std::cos(t * kPi / 2.0f);
}
float CurveOutSine(float t) {
  return std::sin(t * kPi / 2.0f);
}
float CurveInOutSine(float t) {
  return -(std::cos(kPi * t) - 1.0f) / 2.0f;
}
float CurveInQuad(float t) {
  return t * t;
}
float CurveOutQuad(float t) {
  return 1.0f - (1.0f - t) * (1.0f - t);
}
// The second half is the first turned about (0.5, 0.5): 0.25 gives 0.125 and 0.75 gives 0.875. The
// other InOut power curves work the same way.
float CurveInOutQuad(float t) {
  return t < 0.5f ? 2.0f * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 2.0f) / 2.0f;
}
float CurveInCubic(float t) {
  return t * t * t;
}
float CurveOutCubic(float t) {
  return 1.0f - std::pow(1.0f - t, 3.0f);
}
float CurveInOutCubic(float t) {
  return t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 3.0f) / 2.0f;
}
float CurveInQuart(float t) {
  return t * t * t * t;
}
float CurveOutQuart(float t) {
  return 1.0f - std::pow(1.0f - t, 4.0f);
}
float CurveInOutQuart(float t) {
  return t < 0.5f ? 8.0f * t * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 4.0f) / 2.0f;
}
float CurveInQuint(float t) {
  return t * t * t * t * t;
}
float CurveOutQuint(float t) {
  return 1.0f - std::pow(1.0f - t, 5.0f);
}
float CurveInOutQuint(float t) {
  // The factor is 2 to the power minus 1, so the halves meet: 16 * 0.5^5 = 0.5.
  return t < 0.5f ? 16.0f * std::pow(t, 5.0f) : 1.0f - std::pow(-2.0f * t + 2.0f, 5.0f) / 2.0f;
}
// At t = 0 the formula gives 2^-10, about 0.001, instead of 0; Clamped hides that gap.
float CurveInExpo(float t) {
  return std::pow(2.0f, 10.0f * t - 10.0f);
}
float CurveOutExpo(float t) {
  return 1.0f - std::pow(2.0f, -10.0f * t);
}
float CurveInOutExpo(float t) {
  return t < 0.5f ? std::pow(2.0f, 20.0f * t - 10.0f) / 2.0f
                  : (2.0f - std::pow(2.0f, -20.0f * t + 10.0f)) / 2.0f;
}
// A quarter circle. For t above 1 the root would be of a negative number and give NaN, which
// Clamped prevents.
float CurveInCirc(float t) {
  return 1.0f - std::sqrt(1.0f - t * t);
}
float CurveOutCirc(float t) {
  return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
}
float CurveInOutCirc(float t) {
  return t < 0.5f ? (1.0f - std::sqrt(1.0f - 4.0f * t * t)) / 2.0f
                  : (std::sqrt(1.0f - std::pow(-2.0f * t + 2.0f, 2.0f)) + 1.0f) / 2.0f;
}
// Dips below 0 before rising: t = 0.5 gives about -0.088.
float CurveInBack(float t) {
  return (kBack + 1.0f) * t * t * t - kBack * t * t;
}
float CurveOutBack(float t) {
  float u = t - 1.0f;
  return 1.0f + (kBack + 1.0f) * u * u * u + kBack * u * u;
}
float CurveInOutBack(float t) {
  // Each half is drawn at half height, so the larger constant brings the overshoot back to about
  // 0.1.
  constexpr float c = kBack * 1.525f;
  return t < 0.5f
             ? (std::pow(2.0f * t, 2.0f) * ((c + 1.0f) * 2.0f * t - c)) / 2.0f
             : (std::pow(2.0f * t - 2.0f, 2.0f) * ((c + 1.0f) * (t * 2.0f - 2.0f) + c) + 2.0f) /
                   2.0f;
}
// A sine wave with a period of 0.3 in t, under an envelope that doubles with every 0.1 of
// progress.
float CurveInElastic(float t) {
  constexpr float c = 2.0f * kPi / 3.0f;
  return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((t * 10.0f - 10.75f) * c);
}
// The swing starts large and dies out around 1: t = 0.15 gives 2^-1.5 + 1, about 1.354.
float CurveOutElastic(float t) {
  constexpr float c = 2.0f * kPi / 3.0f;
  return std::pow(2.0f, -10.0f * t) * std::sin((t * 10.0f - 0.75f) * c) + 1.0f;
}
float CurveInOutElastic(float t) {
  // The wave repeats every 0.225 in t, and the two halves use opposite signs.
  constexpr float c = 2.0f * kPi / 4.5f;
  return t < 0.5f
             ? -(std::pow(2.0f, 20.0f * t - 10.0f) * std::sin((20.0f * t - 11.125f) * c)) / 2.0f
             : (std::pow(2.0f, -20.0f * t + 10.0f) * std::sin((20.0f * t - 11.125f) * c)) / 2.0f +
                   1.0f;
}
float CurveInBounce(float t) {
  return 1.0f - OutBounce(1.0f - t);
}
float CurveOutBounce(float t) {
  return OutBounce(t);
}
// Runs a reversed bounce, then a forward one, each at half size: t = 0.25 gives (1 - 0.765625) /
// 2, about 0.117.
float CurveInOutBounce(float t) {
  return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) / 2.0f
                  : (1.0f + OutBounce(2.0f * t - 1.0f)) / 2.0f;
}

// 0 at or below t = 0 and 1 at or above t = 1, the curve in between.
template <float (*Curve)(float)>
float Clamped(float t) {
  // These exact returns remove rounding at the ends. NaN fails both tests and reaches the curve.
  if (t <= 0.0f) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  return Curve(t);
}

// The order must match the enumerators of Ease, because the position is the only link between
// them.
constexpr EaseFunction kFunctions[] = {
    Clamped<CurveLinear>,       Clamped<CurveInSine>,    Clamped<CurveOutSine>,
    Clamped<CurveInOutSine>,    Clamped<CurveInQuad>,    Clamped<CurveOutQuad>,
    Clamped<CurveInOutQuad>,    Clamped<CurveInCubic>,   Clamped<CurveOutCubic>,
    Clamped<CurveInOutCubic>,   Clamped<CurveInQuart>,   Clamped<CurveOutQuart>,
    Clamped<CurveInOutQuart>,   Clamped<CurveInQuint>,   Clamped<CurveOutQuint>,
    Clamped<CurveInOutQuint>,   Clamped<CurveInExpo>,    Clamped<CurveOutExpo>,
    Clamped<CurveInOutExpo>,    Clamped<CurveInCirc>,    Clamped<CurveOutCirc>,
    Clamped<CurveInOutCirc>,    Clamped<CurveInBack>,    Clamped<CurveOutBack>,
    Clamped<CurveInOutBack>,    Clamped<CurveInElastic>, Clamped<CurveOutElastic>,
    Clamped<CurveInOutElastic>, Clamped<CurveInBounce>,  Clamped<CurveOutBounce>,
    Clamped<CurveInOutBounce>,
};
// Catches a missing or extra entry, but two swapped entries would still compile.
static_assert(std::size(kFunctions) == static_cast<std::size_t>(Ease::InOutBounce) + 1);

}  // namespace

EaseFunction EaseFunctionOf(Ease ease) {
  // A negative value becomes a huge unsigned one, so a single comparison rejects both directions;
  // the fallback is the linear curve.
  const auto i = static_cast<std::size_t>(ease);
  return i < std::size(kFunctions) ? kFunctions[i] : kFunctions[0];
}

float Evaluate(Ease ease, float t) {
  return EaseFunctionOf(ease)(t);
}

}  // namespace tl
