#pragma once
// The engine's clocks, read from the running engine. Inside a fixed step deltaTime() is the
// fixed step and time() the fixed-step clock, as callbacks of that phase expect.
namespace tl {

namespace detail {
// deltaTime() as the engine last set it (the frame's, or the fixed step inside one): read by
// many behaviours every frame, so one load instead of a look-up through the engine.
inline float g_deltaTime = 0.0f;
}  // namespace detail

class Time {
 public:
  // Scaled duration of the current frame: unscaledDeltaTime × timeScale.
  static float deltaTime() { return detail::g_deltaTime; }
  // Real duration of the current frame, capped at maximumDeltaTime.
  static float unscaledDeltaTime();
  // Scaled frame duration smoothed over the recent frames.
  static float smoothDeltaTime();
  static float fixedDeltaTime();
  static void SetFixedDeltaTime(float seconds);  // values <= 0 are refused (error in the log)
  // Real duration of a fixed step: fixedDeltaTime ÷ timeScale (fixedDeltaTime at scale 0).
  static float fixedUnscaledDeltaTime();
  // Scaled seconds since start (at the beginning of the current frame).
  static float time();
  static double timeAsDouble();
  static float unscaledTime();
  static double unscaledTimeAsDouble();
  static float fixedTime();
  // Real seconds since start, not capped nor scaled (the backend's real clock).
  static float realtimeSinceStartup();
  static double realtimeSinceStartupAsDouble();
  // Frames begun since start: 1 during the first Step.
  static int frameCount();
  static float timeScale();
  static void SetTimeScale(float scale);  // negative or non-finite values are refused
  static float maximumDeltaTime();
  static void SetMaximumDeltaTime(float seconds);
  static bool inFixedTimeStep();
};

}  // namespace tl
