#pragma once
// Module core: objects, components, lifecycle, the frame loop, clocks, tasks, scenes, log,
// random numbers, the application. Uses math only. Transforms keep a bit set of the layers of
// colliders below them (no physics type): the physics world's incremental sync needs it for its
// query speed figures, so core knows that much of physics.
// The frame loop. One call of Step(realDelta) runs a whole frame in this order:
//   1. clocks (unscaled delta = real delta capped at maximumDeltaTime, scaled delta, smoothed
//      delta, real clock, frame count); systems of EnginePhase::FrameStart; then Start of every
//      behaviour that became live before this frame;
//   2. fixed steps while the accumulator holds one: FixedUpdate, systems of
//      EnginePhase::FixedStep (physics step and trigger callbacks), tasks waiting for a fixed
//      step;
//   3. systems of EnginePhase::Input (pointer events, UI clicks, keys);
//   4. Update; tasks waiting for the next frame, for seconds or for a condition; systems of
//      EnginePhase::AfterUpdate (tweens and delayed calls);
//   5. LateUpdate;
//   6. systems of EnginePhase::Render, OnGUI, systems of EnginePhase::Overlay, tasks waiting for
//      the end of the frame, systems of EnginePhase::EndOfFrame;
//   7. destruction of what was destroyed during the frame (and delayed destructions now due);
//      a pending scene load (systems of SceneUnloading before, SceneLoaded after).
// Objects and components created during a frame start acting in the next frame.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tl {

enum class EnginePhase {
  FrameStart,
  FixedStep,
  Input,
  AfterUpdate,
  Render,
  Overlay,
  EndOfFrame,
  SceneUnloading,
  SceneLoaded,
};

namespace detail {
struct EngineImpl;
}

class Engine {
 public:
  // The running engine, created on first use.
  static Engine& Instance();
  // Destroys every object and asset of the running engine (OnDisable/OnDestroy run) and starts a
  // fresh one: clocks, scenes, systems, application state and pending work are all new. Reset
  // listeners run first.
  static void Reset();
  // Called on every Reset (they survive resets): subsystems clear their own static state here.
  static int AddResetListener(std::function<void()> listener);
  static void RemoveResetListener(int id);

  // Runs one frame of `realDeltaSeconds` of real time (negative values count as 0).
  void Step(double realDeltaSeconds);
  bool InFrame() const noexcept;
  // Distinct for every engine instance (Reset makes a new one).
  std::uint64_t generation() const noexcept;

  // Hooks for subsystems. Systems of one phase run in ascending `order`, then in the order they
  // were added. An exception escaping a system is logged naming it and the frame goes on.
  // Returns an id for RemoveSystem (safe to call from inside a system).
  int AddSystem(EnginePhase phase, std::string name, std::function<void()> callback,
                int order = 0);
  void RemoveSystem(int id);

  // Live game objects in the world (including persistent ones and templates).
  std::size_t objectCount() const noexcept;
  // Tasks currently running, of every owner.
  std::size_t runningTaskCount() const noexcept;

  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  detail::EngineImpl& impl() noexcept { return *impl_; }

 private:
  Engine();
  std::unique_ptr<detail::EngineImpl> impl_;
};

}  // namespace tl
