/*
 * Ties rendering to the engine's phases and assembles what a frame shows. EnsureSystems()
 * registers the camera, render and overlay systems with the engine. The render system collects a
 * frame and passes it to the registered callbacks. Collecting runs the pre-draw hooks first, then
 * lists the live cameras and visible renderers.
 */
#include "platform/render/Graphics.h"

#include <algorithm>
#include <exception>
#include <map>
#include <string>

#include "RenderSystems.h"
#include "RendererRegistry.h"
#include "platform/core/Debug.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/render/VirtualCamera.h"

namespace tl {
namespace {

struct Callbacks {
  // One counter serves both maps, so a render callback and a pre-draw hook never get the same id.
  int nextId = 1;
  std::map<int, Graphics::RenderCallback> byId;
  std::map<int, std::function<void()>> preDraw;
};

Callbacks& C() {
  static Callbacks c;
  return c;
}

void RunRenderHook() {
  // Without a render callback no frame is collected, so this system does not run the pre-draw
  // hooks either.
  if (C().byId.empty()) return;
  RenderFrame frame = Graphics::CollectFrame();
  // Copy: a callback may add or remove callbacks.
  std::vector<std::pair<int, Graphics::RenderCallback>> list(C().byId.begin(), C().byId.end());
  for (auto& [id, cb] : list) {
    try {
      cb(frame);
    } catch (const std::exception& ex) {
      Debug::LogError(std::string("Exception in render callback: ") + ex.what());
    }
  }
}

}  // namespace

namespace render {

void EnsureSystems() {
  static std::uint64_t generation = 0;
  static bool registered = false;
  Engine& engine = Engine::Instance();
  // Repeated calls return here at once. A new engine generation registers the systems again, and
  // the flag makes the first call register even if the generation is 0.
  if (registered && generation == engine.generation()) return;
  registered = true;
  generation = engine.generation();
  engine.AddSystem(EnginePhase::Render, "CameraBrain", [] { CameraBrain::UpdateCamera(); }, -100);
  engine.AddSystem(EnginePhase::Render, "Render", [] { RunRenderHook(); }, 0);
  engine.AddSystem(EnginePhase::Overlay, "GUIOverlay", [] { RunOverlayHook(); }, 0);
}

}  // namespace render

int Graphics::AddRenderCallback(RenderCallback callback) {
  render::EnsureSystems();
  int id = C().nextId++;
  C().byId.emplace(id, std::move(callback));
  return id;
}

void Graphics::RemoveRenderCallback(int id) { C().byId.erase(id); }

// Hooks run inside CollectFrame(), so adding one registers no system.
int Graphics::AddPreDrawHook(std::function<void()> hook) {
  int id = C().nextId++;
  C().preDraw.emplace(id, std::move(hook));
  return id;
}

void Graphics::RemovePreDrawHook(int id) { C().preDraw.erase(id); }

RenderFrame Graphics::CollectFrame() {
  if (!C().preDraw.empty()) {
    // Copy: a hook may add or remove hooks.
    std::vector<std::function<void()>> hooks;
    for (auto& [id, h] : C().preDraw) hooks.push_back(h);
    for (auto& h : hooks) {
      try {
        h();
      } catch (const std::exception& ex) {
        Debug::LogError(std::string("Exception in pre-draw hook: ") + ex.what());
      }
    }
  }
  // Filled after the hooks, so cameras and renderers they add, move or hide are already accounted
  // for in this frame.
  RenderFrame f;
  f.frameCount = Time::frameCount();
  f.cameras = Camera::allCameras();
  for (Renderer* r : render::Renderers())
    if (r && r->isVisible()) f.renderers.emplace_back(r);
  return f;
}

int Graphics::rendererCount() { return static_cast<int>(render::LiveRendererCount()); }

}  // namespace tl
