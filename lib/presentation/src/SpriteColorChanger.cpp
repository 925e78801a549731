/*
 * Recolours the sprites below an object, at once or as a fade. Both ways stop the running fadeTask
 * first, since an earlier fade would otherwise go on writing over the new colour, and both gather
 * the sprites afresh through SpritesBelow. A fade starts from the colours the sprites have at that
 * moment.
 */
#include "presentation/SpriteColorChanger.h"

#include <utility>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/math/Mathf.h"
#include "platform/render/SpriteRenderer.h"
#include "util/DeferredCalls.h"

namespace tl {

namespace {
std::vector<Ref<SpriteRenderer>> SpritesBelow(const MonoBehaviour& owner) {
  std::vector<Ref<SpriteRenderer>> out;
  GameObject* self = owner.gameObjectPtr();
  // The search covers inactive children and also returns the owner's own renderer, which the test
  // below leaves out.
  for (const Ref<SpriteRenderer>& r : owner.GetComponentsInChildren<SpriteRenderer>(true))
    if (r->gameObjectPtr() != self) out.push_back(r);
  return out;
}
}  // namespace

void SpriteColorChanger::ChangeColor(Color color) {
  DeferredCalls::SafeStopTask(Ref<MonoBehaviour>(this), fadeTask);
  fadeTask = {};
  for (const Ref<SpriteRenderer>& r : SpritesBelow(*this)) r->color = color;
}

void SpriteColorChanger::ChangeColorFade(Color color, float duration,
                                         std::function<void()> callback) {
  DeferredCalls::SafeStopTask(Ref<MonoBehaviour>(this), fadeTask);
  std::vector<std::pair<Ref<SpriteRenderer>, Color>> recorded;
  for (const Ref<SpriteRenderer>& r : SpritesBelow(*this)) recorded.emplace_back(r, r->color);
  fadeTask = DeferredCalls::CallLerp(
      Ref<MonoBehaviour>(this), duration,
      [recorded = std::move(recorded), color](float t) {
        // Each sprite moves from its own recorded colour: a channel going from 0.2 to 1.0 stands
        // at 0.6 when t is 0.5. Sprites destroyed during the fade are skipped.
        for (const auto& [r, from] : recorded)
          if (r) r->color = from + (color - from) * Mathf::Clamp01(t);
      },
      callback ? std::move(callback) : ActionExtensions::EmptyAction);
}

}  // namespace tl
