#pragma once
// Drives the engine without a window: every frame lasts exactly `frameDelta` seconds of a
// virtual real clock, so runs are deterministic and as fast as the CPU allows.
#include <functional>

namespace tl {

class HeadlessBackend {
 public:
  static constexpr double kDefaultFrameDelta = 1.0 / 60.0;

  explicit HeadlessBackend(double frameDelta = kDefaultFrameDelta);

  double frameDelta() const noexcept { return frameDelta_; }
  // Values <= 0 or non-finite are refused (std::invalid_argument).
  void set_frameDelta(double seconds);

  // One frame.
  void Step();
  // `frames` frames (none for frames <= 0).
  void StepFrames(int frames);
  // Frames until at least `seconds` of virtual real time have passed; returns the frame count.
  int StepSeconds(double seconds);
  // Frames until `done()` holds after a frame, at most `maxFrames`; true when it held.
  bool StepUntil(const std::function<bool()>& done, int maxFrames);
  // Frames until Application::Quit was called, at most `maxFrames` (<= 0: no limit).
  int Run(int maxFrames = 0);

  int framesStepped() const noexcept { return frames_; }

 private:
  double frameDelta_;
  int frames_ = 0;
};

}  // namespace tl
