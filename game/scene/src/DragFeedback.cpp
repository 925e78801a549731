/*
 * Marks the cell that would take the held fighter if it were dropped now, in a colour that tells
 * what the drop would do. LateUpdate derives the cell and look from the drag state in
 * ActorManager, and Show switches the markers to match. With nothing held, the markers go off.
 */
#include "scene/DragFeedback.h"

#include "actors/ActorManager.h"
#include "actors/Player.h"
#include "flow/StageManager.h"

namespace tl {

const char* DragFeedback::Name(Look l) {
  switch (l) {
    case Look::Empty: return "empty";
    case Look::Merge: return "merge";
    case Look::Refused: return "refused";
    default: return "none";
  }
}

void DragFeedback::LateUpdate() {
  int cell = -1;
  Look look = Look::None;
  auto actors = ActorManager::ExistsInstance() ? ActorManager::Instance() : Ref<ActorManager>();
  auto stage = StageManager::ExistsInstance() ? StageManager::Instance() : Ref<StageManager>();
  if (actors && stage && actors->mergeFrom) {
    const Ref<Player>& held = actors->mergeFrom;
    // The same decision as the release: the fighter under the pointer takes the drop (a merge
    // when the tiers match and a higher tier exists), else the nearest cell's ground does.
    if (const Ref<Player>& over = actors->mergeTo; over && over != held) {
      cell = over->posIndex;
      // With a tier count of 4, two fighters of tier 2 can merge (3 < 4), while two of tier 3 are
      // refused.
      look = over->tier == held->tier && held->tier + 1 < actors->GetMaxTierCount() ? Look::Merge
                                                                                     : Look::Refused;
    } else if (Vector3 ground; stage->GetPosition(ground)) {
      cell = actors->GetNearestPosIndex(ground);
      Ref<Player> there = actors->GetPlayerInPosIndex(cell);
      // The held fighter's own cell counts as empty, so putting it back is not shown as a refusal.
      look = !there || there == held ? Look::Empty : Look::Refused;
    }
  }
  Show(cell, look);
}

void DragFeedback::OnDisable() { Show(-1, Look::None); }

void DragFeedback::Show(int cell, Look look) {
  // A cell without a marker is treated as no cell at all.
  if (cell < 0 || static_cast<std::size_t>(cell) >= cells.size()) cell = -1, look = Look::None;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const Ref<MeshRenderer>& r = cells[i];
    if (!r) continue;
    bool on = static_cast<int>(i) == cell;
    if (r->gameObject()->activeSelf() != on) r->gameObject()->SetActive(on);
    // The material is touched only when the cell or look differs from the last call, so target_
    // and look_ may be updated only after the loop.
    if (on && (cell != target_ || look != look_) && !r->sharedMaterials.empty() && r->sharedMaterials[0])
      r->sharedMaterials[0]->SetColor(look == Look::Empty ? emptyColor
                                      : look == Look::Merge ? mergeColor
                                                            : refusedColor);
  }
  target_ = cell;
  look_ = look;
}

}  // namespace tl
