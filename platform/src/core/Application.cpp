/*
 * Reads and writes application flags kept in the engine's state, so they return to their defaults
 * when Engine::Reset makes a new engine.
 */
#include "platform/core/Application.h"

#include "EngineImpl.h"

namespace tl {

using detail::EngineAccess;

int Application::targetFrameRate() { return EngineAccess::E().targetFrameRate; }
// Zero and negative rates are all stored as -1, the field's initial value: 0 and -30 both read
// back as -1.
void Application::SetTargetFrameRate(int fps) { EngineAccess::E().targetFrameRate = fps <= 0 ? -1 : fps; }

void Application::SetPaused(bool paused) {
  auto& e = EngineAccess::E();
  if (e.paused == paused) return;
  // Set before the broadcast, so a callback that asks isPaused() already gets the new value.
  e.paused = paused;
  EngineAccess::BroadcastPause(paused);
}
bool Application::isPaused() { return EngineAccess::E().paused; }
void Application::SetFocused(bool focused) { EngineAccess::E().focused = focused; }
bool Application::isFocused() { return EngineAccess::E().focused; }

void Application::Quit() {
  auto& e = EngineAccess::E();
  // A second call, even one made from a quit callback, broadcasts nothing.
  if (e.quitting) return;
  e.quitting = true;
  EngineAccess::BroadcastQuit();
}
bool Application::isQuitting() { return EngineAccess::E().quitting; }
bool Application::isShowingSplashScreen() { return EngineAccess::E().showingSplash; }
void Application::SetShowingSplashScreen(bool showing) { EngineAccess::E().showingSplash = showing; }

}  // namespace tl
