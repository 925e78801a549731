/*
 * Moves the bodies of the held fighter and of its possible merge partners to an outline layer, and
 * puts the old layers back when that set changes or the component is disabled.
 */
#include "scene/MergeGlow.h"

#include <algorithm>

#include "actors/ActorManager.h"
#include "actors/Player.h"
#include "platform/core/Transform.h"

namespace tl {

void MergeGlow::LateUpdate() {
  std::vector<Ref<Player>> want;
  auto actors = ActorManager::Instance();
  if (actors && actors->mergeFrom) {
    Player* held = actors->mergeFrom.Get();
    want.push_back(actors->mergeFrom);
    // At the top tier there is nothing to merge into, so only the held fighter is marked.
    if (held->tier + 1 < actors->GetMaxTierCount())
      for (const Ref<Player>& p : actors->playerLists)
        if (p && p.Get() != held && p->tier == held->tier && p->isActiveAndEnabled()) want.push_back(p);
  }
  if (want == glowing_) return;
  // Must run before new layers are recorded: a fighter in both sets would otherwise have the
  // outline layer saved as its original one.
  Restore();
  glowing_ = std::move(want);
  for (const Ref<Player>& p : glowing_) {
    if (!p->_body) continue;
    for (const Ref<Transform>& t : p->_body->GetComponentsInChildren<Transform>(true)) {
      Ref<GameObject> go = t->gameObject();
      moved_.emplace_back(go, go->layer());
      go->set_layer(outlineLayer);
    }
  }
}

void MergeGlow::OnDisable() {
  Restore();
  // Emptied so that the next LateUpdate after enabling sees a difference and marks the fighters
  // again.
  glowing_.clear();
}

void MergeGlow::Restore() {
  // Objects destroyed in the meantime are skipped.
  for (auto& [go, layer] : moved_)
    if (go) go->set_layer(layer);
  moved_.clear();
}

}  // namespace tl
