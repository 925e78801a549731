#pragma once
#include <memory>

#include "platform/anim/Animator.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

namespace tl {

// Moves the drawn parts of an actor while an animation state plays: the models have no skeleton,
// so each state leans, hops, recoils or falls the child named "Pose" (and, for an opening chest,
// rises the child named "Treasure"). Only drawn children move; colliders and the actor's own
// transform stay where the game logic put them. Leaving the state puts the parts back.
class StatePose : public StateMachineBehaviour {
 public:
  enum class Kind { Idle, Run, Slash, Fall, Cheer, Recoil, Lunge, Flinch, Open };

  explicit StatePose(Kind kind, float facing = 1.0f) : kind(kind), facing(facing) {}
  ~StatePose() override;
  StatePose(const StatePose&) = delete;
  StatePose& operator=(const StatePose&) = delete;

  Kind kind;
  // +1: the actor faces +z (fighters); -1: it faces -z (enemies).
  float facing;

  void OnStateEnter(Animator& animator, const AnimatorStateInfo& info, int layer) override;
  void OnStateUpdate(Animator& animator, const AnimatorStateInfo& info, int layer) override;
  void OnStateExit(Animator& animator, const AnimatorStateInfo& info, int layer) override;
  std::shared_ptr<StateMachineBehaviour> Clone() const override;
  // The idle bob moves only drawn parts and never ends, so it is brought up to date when a
  // frame is drawn rather than every frame: idle actors cost nothing while nothing draws. A pose
  // of a state that does not loop holds still once the state has ended.
  bool UpdatesEveryFrame(bool finished) const override { return kind != Kind::Idle && !finished; }

  // The pose of a state `seconds` in (of `length`): offset and Euler angles of the "Pose" part.
  struct Pose {
    Vector3 offset;
    Vector3 euler;
    float treasure = 0.0f;  // 0 … 1: how far the treasure of an opening chest has come up
  };
  Pose Evaluate(float seconds, float length) const;

 private:
  void Apply(Animator& animator, const Pose& pose);
  void ListDrawn(Animator& animator, int stateHash);
  void UnlistDrawn();
  static void ApplyDrawn();

  Ref<Animator> drawnBy_;  // while listed: the animator that entered this idle state
  int drawnState_ = 0;     // and the state's hash
  std::ptrdiff_t drawnIndex_ = -1;
  Ref<Transform> pose_;
  Ref<Transform> treasure_;
  bool looked_ = false;
};

}  // namespace tl
