/*
 * Steps the engine by a fixed frame time, with no waiting between frames. Step is the one place
 * that advances the engine and the frame count; the other loops differ only in when they stop.
 */
#include "platform/headless/HeadlessBackend.h"

#include <cmath>
#include <stdexcept>

#include "platform/core/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"

namespace tl {

HeadlessBackend::HeadlessBackend(double frameDelta) : frameDelta_(kDefaultFrameDelta) {
  set_frameDelta(frameDelta);
}

void HeadlessBackend::set_frameDelta(double seconds) {
  // Written as a negated comparison so that NaN is refused too.
  if (!(seconds > 0.0) || !std::isfinite(seconds))
    throw std::invalid_argument("frame delta must be a positive number of seconds");
  frameDelta_ = seconds;
}

void HeadlessBackend::Step() {
  Engine::Instance().Step(frameDelta_);
  ++frames_;
}

void HeadlessBackend::StepFrames(int frames) {
  for (int i = 0; i < frames; ++i) Step();
}

int HeadlessBackend::StepSeconds(double seconds) {
  const double end = Time::realtimeSinceStartupAsDouble() + seconds;
  int n = 0;
  // The tolerance keeps rounding in the summed clock from adding a frame when the end is already
  // reached.
  while (Time::realtimeSinceStartupAsDouble() + 1e-9 < end) {
    Step();
    ++n;
  }
  return n;
}

bool HeadlessBackend::StepUntil(const std::function<bool()>& done, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    Step();
    // Asked only after a frame, so at least one runs even if the condition already holds.
    if (done()) return true;
  }
  return false;
}

int HeadlessBackend::Run(int maxFrames) {
  int n = 0;
  while (!Application::isQuitting() && (maxFrames <= 0 || n < maxFrames)) {
    Step();
    ++n;
  }
  return n;
}

}  // namespace tl
