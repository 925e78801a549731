#pragma once
// Module anim: animators with states by hash, cross-fades, parameters, events and state
// behaviours. Uses core.
// Animation state machines: states addressed by the hash of their names, cross-fades over a
// duration, parameters by hash, animation events delivered to the object's components by handler
// name, and state behaviours notified on enter, update and exit. Animators advance in the
// AfterUpdate phase with the scaled frame time (times `speed`).
// A controller has a base layer and may have more layers, each playing one state of its own at
// a time; a state's full-path hash is the hash of "<layer name>.<state name>". Events, state
// behaviours and cross-fades belong to the base layer; the other layers play their states in
// time (Play and CrossFade switch them at once).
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
  int fullPathHash = 0;  // hash of "<layer name>." + name, set by the controller
  float length = 1.0f;  // seconds
  bool loop = true;
  std::vector<AnimationEvent> events;
  std::vector<std::shared_ptr<StateMachineBehaviour>> behaviours;
};

enum class AnimatorParameterKind { Float, Int, Bool, Trigger };

// A parameter the controller declares, with the value an animator starts with (and returns to
// when it is rebound).
struct AnimatorControllerParameter {
  std::string name;
  int nameHash = 0;
  AnimatorParameterKind kind = AnimatorParameterKind::Float;
  float defaultFloat = 0.0f;
  int defaultInt = 0;
  bool defaultBool = false;
};

// One layer of states beyond the base layer.
struct AnimatorControllerLayer {
  std::string name;
  std::vector<AnimatorState> states;
  int defaultHash = 0;  // the first added state unless set
};

// What an animator plays from: a name, layers and declared parameters. The controller made in
// code (AnimatorController) is the only kind so far; animators and data assets hold this base.
class RuntimeAnimatorController {
 public:
  explicit RuntimeAnimatorController(std::string name = "") : name_(std::move(name)) {}
  virtual ~RuntimeAnimatorController() = default;
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// The states of the base layer (and of any further layers), shared by the animators that use it
// (a template and its clones).
class AnimatorController : public RuntimeAnimatorController {
 public:
  static constexpr const char* kBaseLayerName = "Base Layer";

  explicit AnimatorController(std::string name = "") : RuntimeAnimatorController(std::move(name)) {}
  AnimatorState& AddState(std::string_view name, float lengthSeconds = 1.0f, bool loop = true);
  const AnimatorState* FindState(int hash) const;
  AnimatorState* FindState(int hash);
  const std::vector<AnimatorState>& states() const { return states_; }
  // The state entered when the animator starts (the first added one unless set).
  int defaultStateHash() const { return defaultHash_; }
  void SetDefaultState(std::string_view name);

  // Further layers: AddLayer returns the new layer's index (1, 2, …); an empty or repeated name
  // is refused (std::invalid_argument). States are added to a layer by index; layer 0 is the
  // base layer.
  int AddLayer(std::string_view name);
  AnimatorState& AddState(int layer, std::string_view name, float lengthSeconds = 1.0f,
                          bool loop = true);
  void SetDefaultState(int layer, std::string_view name);
  int layerCount() const { return 1 + static_cast<int>(layers_.size()); }
  // "Base Layer" for 0; an empty string for an index out of range.
  std::string layerName(int layer) const;
  const std::vector<AnimatorControllerLayer>& extraLayers() const { return layers_; }

  // Declares a parameter; declaring a name again replaces its kind and default.
  void AddParameter(std::string_view name, AnimatorParameterKind kind, float defaultFloat = 0.0f,
                    int defaultInt = 0, bool defaultBool = false);
  const std::vector<AnimatorControllerParameter>& parameters() const { return parameters_; }

 private:
  std::vector<AnimatorState> states_;
  int defaultHash_ = 0;
  std::vector<AnimatorControllerLayer> layers_;
  std::vector<AnimatorControllerParameter> parameters_;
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
  std::shared_ptr<RuntimeAnimatorController> runtimeAnimatorController() const {
    return controller_;
  }

  // True (the default here): a deactivated animator resumes where it stopped. False: on being
  // activated again it starts over, every layer in its default state at time 0 and every
  // declared parameter at its default (parameters set but not declared are kept).
  bool keepAnimatorStateOnDisable = true;

  // Cross-fades to a state over `durationSeconds` of fixed (unnormalised) time; 0 switches at
  // once. States are named by the hash of their name or of their full path ("Base Layer.Run").
  // An unknown state writes a warning and changes nothing. `layer` -1 takes the base layer
  // when it has the state, else the first layer that has it; a layer out of range is a warning.
  void CrossFadeInFixedTime(int stateHash, float durationSeconds, int layer = -1,
                            float fixedTimeOffset = 0.0f);
  void CrossFadeInFixedTime(std::string_view stateName, float durationSeconds, int layer = -1);
  // The same with the duration as a fraction of the target state's length.
  void CrossFade(int stateHash, float normalizedDuration, int layer = -1);
  void Play(int stateHash, int layer = -1, float normalizedTime = 0.0f);
  void Play(std::string_view stateName, int layer = -1, float normalizedTime = 0.0f);

  // During a cross-fade the current state is the one being left; the next is the target. A
  // layer out of range gives an empty record (hash 0, time 0).
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
  AnimatorStateInfo GetNextAnimatorStateInfo(int layer = 0) const;
  bool IsInTransition(int layer = 0) const;
  bool HasState(int layer, int stateHash) const;
  int layerCount() const { return 1 + static_cast<int>(layers_.size()); }
  std::string GetLayerName(int layer) const;
  int GetLayerIndex(std::string_view layerName) const;  // -1 when there is none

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
  // Whether a value of any type is held under the hash (set, or declared by the controller).
  bool HasParameter(int hash) const { return params_.count(hash) > 0; }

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
  // A layer beyond the base: its own states and the one playing, whose time runs off the
  // animators' shared clock (since `clock`) while the animator is live.
  struct ExtraLayer {
    std::string name;
    std::vector<AnimatorState> states;
    int defaultHash = 0;
    Playing current;
    double clock = 0.0;
  };
  void SettleLayers();
  int ResolveLayer(int layer, int stateHash) const;
  const AnimatorState* StateOn(int layer, int hash) const;
  void StartLayers();
  void PlayOnLayer(ExtraLayer& l, const AnimatorState& s, float time);
  void Rebind();
  void SeedParameters(bool overwrite);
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
  std::vector<ExtraLayer> layers_;
  bool wasDisabled_ = false;  // deactivated since it last started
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
