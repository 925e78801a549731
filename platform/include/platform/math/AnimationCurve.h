#pragma once
// Keyframed curves evaluated with cubic Hermite segments; the end values hold outside the keys.
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace tl {

struct Keyframe {
  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;
  float outTangent = 0.0f;

  constexpr Keyframe() = default;
  constexpr Keyframe(float t, float v) : time(t), value(v) {}
  constexpr Keyframe(float t, float v, float in, float out)
      : time(t), value(v), inTangent(in), outTangent(out) {}
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  AnimationCurve(std::initializer_list<Keyframe> keys);
  explicit AnimationCurve(std::vector<Keyframe> keys);

  // Value at `time`: the first key's value before it, the last key's after it, 0 without keys.
  // An infinite tangent makes the segment hold its start value (a step).
  float Evaluate(float time) const;

  // Inserts a key in time order; a key at an existing time is refused and -1 returned.
  int AddKey(Keyframe key);
  int AddKey(float time, float value) { return AddKey(Keyframe(time, value)); }
  void RemoveKey(int index);
  // Replaces the key at `index` and keeps the keys sorted; returns its new index.
  int MoveKey(int index, Keyframe key);

  const std::vector<Keyframe>& keys() const noexcept { return keys_; }
  void set_keys(std::vector<Keyframe> keys);
  int length() const noexcept { return static_cast<int>(keys_.size()); }
  const Keyframe& operator[](int index) const { return keys_.at(static_cast<std::size_t>(index)); }

  static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
  static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);
  static AnimationCurve Constant(float timeStart, float timeEnd, float value);

 private:
  std::vector<Keyframe> keys_;
};

}  // namespace tl
