#pragma once
// Module tween: tweens of transforms, punches, delayed calls and the easing family. Uses core and
// math.
// Tweens: values driven from a start to an end over a duration with an easing curve, updated
// after Update (EnginePhase::AfterUpdate) in scaled time unless SetUpdate(true) asks for real
// time. A tween whose target object is destroyed ends silently. Start values are taken when the
// tween starts (after its delay), so a tween created right after another one was completed
// starts from the completed value.
#include <cstdint>
#include <functional>

#include "platform/core/Ref.h"
#include "platform/math/Color.h"
#include "platform/math/Vector3.h"
#include "platform/tween/Ease.h"

namespace tl {

class Object;
class Transform;

class TweenHandle {
 public:
  TweenHandle() = default;

  // Running or waiting for its delay.
  bool IsActive() const;
  bool IsPlaying() const;
  // Stops the tween. With `complete` it first jumps to its end value and runs OnComplete.
  void Kill(bool complete = false);
  // Jumps to the end value, runs OnComplete, and ends.
  void Complete() { Kill(true); }
  // Also readable for a while after the tween ended.
  float Elapsed() const;
  float Duration() const;

  TweenHandle& SetEase(Ease ease);
  TweenHandle& SetDelay(float seconds);
  TweenHandle& SetUpdate(bool ignoreTimeScale);
  // -1 loops forever; each loop restarts from the start value.
  TweenHandle& SetLoops(int loops);
  TweenHandle& SetRelative(bool relative = true);
  TweenHandle& OnComplete(std::function<void()> callback);
  TweenHandle& OnUpdate(std::function<void()> callback);

  explicit operator bool() const { return IsActive(); }

 private:
  friend struct TweenAccess;
  TweenHandle(std::uint32_t slot, std::uint64_t id) : slot_(slot), id_(id) {}
  // The tween's entry in the slot table, valid while the entry still carries this id (ids are
  // never reused).
  std::uint32_t slot_ = 0;
  std::uint64_t id_ = 0;  // 0: no tween
};

// Tweens are kept by kind in contiguous pools and stepped with a direct target (the transform)
// and a plain easing function; only the generic getter/setter tweens and the callbacks go
// through function objects.
class Tweens {
 public:
  static TweenHandle Move(const Ref<Transform>& t, Vector3 to, float duration);
  static TweenHandle MoveX(const Ref<Transform>& t, float to, float duration);
  static TweenHandle MoveY(const Ref<Transform>& t, float to, float duration);
  static TweenHandle MoveZ(const Ref<Transform>& t, float to, float duration);
  static TweenHandle LocalMove(const Ref<Transform>& t, Vector3 to, float duration);
  static TweenHandle LocalMoveX(const Ref<Transform>& t, float to, float duration);
  static TweenHandle LocalMoveY(const Ref<Transform>& t, float to, float duration);
  static TweenHandle LocalMoveZ(const Ref<Transform>& t, float to, float duration);
  static TweenHandle Scale(const Ref<Transform>& t, Vector3 to, float duration);
  static TweenHandle Scale(const Ref<Transform>& t, float to, float duration);
  static TweenHandle Rotate(const Ref<Transform>& t, Vector3 toEuler, float duration);
  static TweenHandle LocalRotate(const Ref<Transform>& t, Vector3 toEuler, float duration);
  // Swings the local scale around its start value `vibrato` times per second of duration-scaled
  // oscillation, fading out, and ends exactly on the start value. elasticity 1 swings as far
  // back as forward; 0 never goes below the start value.
  static TweenHandle PunchScale(const Ref<Transform>& t, Vector3 punch, float duration,
                                int vibrato = 10, float elasticity = 1.0f);
  static TweenHandle PunchPosition(const Ref<Transform>& t, Vector3 punch, float duration,
                                   int vibrato = 10, float elasticity = 1.0f);
  // Random shake of the local position around its start, fading out, ending on the start.
  static TweenHandle ShakePosition(const Ref<Transform>& t, float duration, float strength = 1.0f,
                                   int vibrato = 10);

  // Generic tweens of a value through a getter and a setter. `target` (optional) ties the tween's
  // life to an object and lets Kill(target) find it.
  static TweenHandle To(std::function<float()> getter, std::function<void(float)> setter, float to,
                        float duration, const Ref<Object>& target = nullptr);
  static TweenHandle To(std::function<Vector3()> getter, std::function<void(Vector3)> setter,
                        Vector3 to, float duration, const Ref<Object>& target = nullptr);
  static TweenHandle To(std::function<Color()> getter, std::function<void(Color)> setter, Color to,
                        float duration, const Ref<Object>& target = nullptr);

  // Calls `callback` after `seconds` (real time when ignoreTimeScale, the default).
  static TweenHandle DelayedCall(float seconds, std::function<void()> callback,
                                 bool ignoreTimeScale = true);

  // Ends every tween of a target (a transform's tweens are found from the transform, its game
  // object or any component of that object). Returns how many were ended.
  static int Kill(const Ref<Object>& target, bool complete = false);
  static int KillAll(bool complete = false);
  static int ActiveCount();
};

}  // namespace tl
