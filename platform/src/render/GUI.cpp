/*
 * Gathers the textures to be drawn over a frame, in call order, each with the colour set at that
 * moment. Overlay callbacks run from the overlay hook and add to the list that DrawList() hands
 * out. The list and colour start afresh with each new frame, while callbacks stay registered until
 * removed.
 */
#include "platform/render/GUI.h"

#include <exception>
#include <map>
#include <string>

#include "RenderSystems.h"
#include "platform/core/Debug.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"

namespace tl {
namespace {

struct GuiState {
  std::uint64_t generation = 0;
  int frame = -1;
  Color color = Color::white();
  std::vector<GuiDrawCommand> list;
  int framesDrawn = 0;
  int nextId = 1;
  std::map<int, GUI::OverlayCallback> callbacks;
};

GuiState& G() {
  static GuiState g;
  return g;
}

// The pass state belongs to one frame: the first use in a new frame starts it afresh.
GuiState& Current() {
  GuiState& g = G();
  const std::uint64_t gen = Engine::Instance().generation();
  const int frame = Time::frameCount();
  // The generation is compared as well, so a new engine that happens to be at the same frame
  // number still gets a fresh state.
  if (g.frame != frame || g.generation != gen) {
    if (g.generation != gen) g.framesDrawn = 0;
    g.generation = gen;
    g.frame = frame;
    g.color = Color::white();
    g.list.clear();
  }
  return g;
}

}  // namespace

namespace render {
void RunOverlayHook() {
  GuiState& g = Current();
  if (g.callbacks.empty()) return;
  // Iterating over a copy lets callbacks add or remove others; one removed during the pass still
  // runs this time.
  std::vector<std::pair<int, GUI::OverlayCallback>> list(g.callbacks.begin(), g.callbacks.end());
  for (auto& [id, cb] : list) {
    try {
      cb(g.list);
    } catch (const std::exception& ex) {
      Debug::LogError(std::string("Exception in overlay callback: ") + ex.what());
    }
  }
}
}  // namespace render

Color GUI::color() { return Current().color; }
void GUI::SetColor(Color color) { Current().color = color; }

void GUI::DrawTexture(Rect position, std::shared_ptr<Texture> image) {
  if (!image || !(position.width != 0.0f) || !(position.height != 0.0f)) return;
  GuiState& g = Current();
  // Counts frames, not textures: only the first texture of a frame finds the list empty.
  if (g.list.empty()) ++g.framesDrawn;
  g.list.push_back({position, g.color, std::move(image)});
}

const std::vector<GuiDrawCommand>& GUI::DrawList() { return Current().list; }
int GUI::framesDrawn() {
  // Called for its side effect: after an engine reset it sets the count back to zero before it is
  // read.
  Current();
  return G().framesDrawn;
}

int GUI::AddOverlayCallback(OverlayCallback callback) {
  render::EnsureSystems();
  GuiState& g = G();
  const int id = g.nextId++;
  g.callbacks.emplace(id, std::move(callback));
  return id;
}

void GUI::RemoveOverlayCallback(int id) { G().callbacks.erase(id); }

}  // namespace tl
