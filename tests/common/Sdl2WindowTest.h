#pragma once
// Base of the tests that draw in a real window: SDL's offscreen driver (GL over EGL without a
// display), no audio device, a hidden window at its own size. The engine is reset before the
// window opens and again after it closes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/core/Engine.h"
#include "platform/sdl2/Sdl2Backend.h"

namespace tl {

class Sdl2WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  static Sdl2Options WindowOptions() {
    Sdl2Options o;
    o.hidden = true;
    o.fitToDisplay = false;
    return o;
  }
  void OpenWindow(const Sdl2Options& o = WindowOptions()) {
    Engine::Reset();
    backend = std::make_unique<Sdl2Backend>(o);
    backend->Open();
  }
  void TearDown() override {
    backend.reset();
    Engine::Reset();
  }

  std::unique_ptr<Sdl2Backend> backend;
};

}  // namespace tl
