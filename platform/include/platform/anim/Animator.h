#pragma once
// Module anim: animators with states by hash, cross-fades, parameters, events and state
// behaviours. Uses core.
// Animation state machines: states addressed by the hash of their names, cross-fades over a
// duration, parameters by hash, animation events delivered to the object's components by handler
// name, and state behaviours notified on enter, update and exit. Animators advance in the
// AfterUpdate phase with the scaled frame time (times `speed`).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/core/MonoBehaviour.h"

namespace tl {

class Animator;

struct AnimationEvent {
  std::string functionName;
  float time = 0.0f;  // normalised time within the state, 0 ... 1
  std::string stringParameter;
  int intParameter = 0;
  float floatParameter = 0.0f;
};

// Implemented by components that take animation events; return true when the handler exists.
class IAnimationEventHandler {
 public:
  virtual ~IAnimationEventHandler() = default;
  virtual bool OnAnimationEvent(const AnimationEvent& e) = 0;
};

struct AnimatorStateInfo {
  int shortNameHash = 0;
  int fullPathHash = 0;
  float normalizedTime = 0.0f;  // grows past 1 for looping states (number of loops done)
  float length = 0.0f;
  bool loop = false;
  bool IsName(std::string_view name) const;
};

class StateMachineBehaviour {
 public:
  virtual ~StateMachineBehaviour() = default;
  virtual void OnStateEnter(Animator& animator, const AnimatorStateInfo& info, int layer) {}
  virtual void OnStateUpdate(Animator& animator, const AnimatorStateInfo& info, int layer) {}
  virtual void OnStateExit(Animator& animator, const AnimatorStateInfo& info, int layer) {}
  // False for a behaviour that needs no OnStateUpdate call while its state plays on its own
  // (`finished`: a state that does not loop has reached its end and holds still): an animator
  // whose state has only such behaviours (and no events) is not stepped every frame.
  virtual bool UpdatesEveryFrame(bool finished) const {
    (void)finished;
    return true;
  }
  // Copy for a cloned animator.
  virtual std::shared_ptr<StateMachineBehaviour> Clone() const = 0;
};

struct AnimatorState {
  std::string name;
  int hash = 0;
  int fullPathHash = 0;  // hash of "Base Layer." + name, set by the animator
  float length = 1.0f;  // seconds
  bool loop = true;
  std::vector<AnimationEvent> events;
  std::vector<std::shared_ptr<StateMachineBehaviour>> behaviours;
};

// The states of one layer, shared by the animators that use it (a template and its clones).
class AnimatorController {
 public:
  explicit AnimatorController(std::string name = "") : name_(std::move(name)) {}
  AnimatorState& AddState(std::string_view name, float lengthSeconds = 1.0f, bool loop = true);
  const AnimatorState* FindState(int hash) const;
  AnimatorState* FindState(int hash);
  const std::vector<AnimatorState>& states() const { return states_; }
  // The state entered when the animator starts (the first added one unless set).
  int defaultStateHash() const { return defaultHash_; }
  void SetDefaultState(std::string_view name);
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::vector<AnimatorState> states_;
  int defaultHash_ = 0;
};

class Animator : public MonoBehaviour {
 public:
  Animator();
  Animator(const Animator& other);
  ~Animator() override;

  // 32-bit hash of a state or parameter name (stable across runs).
  static int StringToHash(std::string_view name);

  void SetController(std::shared_ptr<AnimatorController> controller);
  const std::shared_ptr<AnimatorController>& controller() const { return controller_; }

  // Cross-fades to a state over `durationSeconds` of fixed (unnormalised) time; 0 switches at
  // once. An unknown state writes a warning and changes nothing.
  void CrossFadeInFixedTime(int stateHash, float durationSeconds, int layer = -1,
                            float fixedTimeOffset = 0.0f);
  void CrossFadeInFixedTime(std::string_view stateName, float durationSeconds, int layer = -1);
  // The same with the duration as a fraction of the target state's length.
  void CrossFade(int stateHash, float normalizedDuration, int layer = -1);
  void Play(int stateHash, int layer = -1, float normalizedTime = 0.0f);
  void Play(std::string_view stateName, int layer = -1, float normalizedTime = 0.0f);

  // During a cross-fade the current state is the one being left; the next is the target.
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
  AnimatorStateInfo GetNextAnimatorStateInfo(int layer = 0) const;
  bool IsInTransition(int layer = 0) const;
  bool HasState(int layer, int stateHash) const;
  int layerCount() const { return 1; }

  void SetInteger(int hash, int value);
  void SetInteger(std::string_view name, int value) { SetInteger(StringToHash(name), value); }
  int GetInteger(int hash) const;
  void SetFloat(int hash, float value);
  void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
  float GetFloat(int hash) const;
  void SetBool(int hash, bool value);
  void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
  bool GetBool(int hash) const;
  void SetTrigger(int hash);
  void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
  void ResetTrigger(int hash);
  bool GetTrigger(int hash) const;

  float speed = 1.0f;

  // The first behaviour of type T on any state.
  template <class T>
  std::shared_ptr<T> GetBehaviour() const {
    for (auto& s : states_)
      for (auto& b : s.behaviours)
        if (auto t = std::dynamic_pointer_cast<T>(b)) return t;
    return nullptr;
  }

  // Advances the state by `deltaSeconds` (the engine calls this every frame).
  void Advance(float deltaSeconds);

  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Playing {
    const AnimatorState* state = nullptr;
    float time = 0.0f;  // seconds into the state
  };
  AnimatorStateInfo InfoOf(const Playing& p) const;
  AnimatorState* LocalState(int hash);
  void Enter(Playing& p, const AnimatorState* state, float time);
  void Tick(Playing& p, float dt, bool fireEvents);
  void FireEvents(const AnimatorState& s, float fromNorm, float toNorm);
  void EnsureStarted();
  // Animators whose state has no events nor behaviours and that are not cross-fading need no
  // per-frame work: their state time is read off the animators' shared clock when asked.
  void Settle();
  void UpdateListing();
  float LazyDelta() const;

  std::shared_ptr<AnimatorController> controller_;
  std::vector<AnimatorState> states_;  // this animator's copy of the controller's states
  Playing current_;
  Playing next_;
  float transitionDuration_ = 0.0f;
  float transitionElapsed_ = 0.0f;
  bool inTransition_ = false;
  bool started_ = false;
  bool live_ = false;    // between OnEnable and OnDisable
  bool listed_ = false;  // advanced every frame
  bool lazy_ = false;    // time runs off the shared clock since lazyClock_
  bool heldAtEnd_ = false;  // the current state does not loop, and its end has been delivered
  double lazyClock_ = 0.0;
  using Param = std::variant<int, float, bool>;
  std::unordered_map<int, Param> params_;
};

}  // namespace tl
