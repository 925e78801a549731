/*
 * Fills the progress bar each frame from the group that has covered the largest share of the way
 * between its start and its lane's chest. Starting depths are recorded when the stage enters its
 * running state and later frames measure against them, so groups, starts and chests are paired by
 * list index.
 */
#include "scene/RunProgress.h"

#include <algorithm>

#include "actors/ActorManager.h"
#include "actors/Chest.h"
#include "actors/PlayerGroup.h"
#include "flow/StageManager.h"
#include "platform/core/GameObject.h"

namespace tl {

void RunProgress::LateUpdate() {
  if (!gauge || !StageManager::ExistsInstance() || !ActorManager::ExistsInstance()) return;
  Ref<StageManager> stage = StageManager::Instance();
  Ref<ActorManager> actors = ActorManager::Instance();
  bool running = stage->Phase() == StagePhase::Running || stage->Phase() == StagePhase::Won;
  if (bar && bar->activeSelf() != running) bar->SetActive(running);
  if (running && !running_) {
    // The run begins: every group's start, then an empty bar.
    startZ_.clear();
    for (const Ref<PlayerGroup>& g : actors->groupLists)
      startZ_.push_back(g ? g->transform()->position().z : 0.0f);
    gauge->Initialize(0.0f);
  }
  running_ = running;
  if (!running) return;
  float best = 0.0f;
  for (std::size_t i = 0; i < actors->groupLists.size() && i < startZ_.size(); ++i) {
    const Ref<PlayerGroup>& g = actors->groupLists[i];
    if (!g || g->isDefeated) continue;
    // Without a chest the goal is the start itself, so the span is zero and the lane is skipped
    // before the division.
    float goal = i < actors->chestLists.size() && actors->chestLists[i]
                     ? actors->chestLists[i]->transform()->position().z
                     : startZ_[i];
    float span = goal - startZ_[i];
    if (!(span > 0.0f)) continue;
    // A start at 2, a chest at 12 and a group at 7 give 5 / 10 = 0.5.
    best = std::max(best, (g->transform()->position().z - startZ_[i]) / span);
  }
  for (const Ref<PlayerGroup>& g : actors->groupLists)
    if (g && g->isGoaled) best = 1.0f;  // a chest reached: the whole way
  gauge->UpdateGauge(std::clamp(best, 0.0f, 1.0f));
}

}  // namespace tl
