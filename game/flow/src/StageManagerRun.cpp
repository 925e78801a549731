// The run half of the stage controller: start, cameras, the two events that end a group's
// run, the judgement, and what follows a won or lost run.
#include <algorithm>
#include <limits>

#include "actors/ActorManager.h"
#include "actors/Chest.h"
#include "actors/PlayerGroup.h"
#include "flow/ResultPanel.h"
#include "flow/StageManager.h"
#include "flow/StartPanel.h"
#include "persistence/PomeloStorageManager.h"
#include "platform/core/Debug.h"
#include "platform/core/SceneManager.h"
#include "platform/tween/Tween.h"
#include "presentation/FadeManager.h"

namespace tl {
namespace {
constexpr float kRetryFade = 0.25f;  // seconds each way
constexpr float kNextFade = 0.4f;
}  // namespace


namespace {
constexpr auto kMain = PomeloStorageFilename::Main_Data;
constexpr float kResultDelay = 1.0f;
}  // namespace

void StageManager::StartGame() {
  // One run at a time: a second press while the run is under way would hand the fighters to
  // their groups twice.
  if (phase != StagePhase::Preparing) return;
  phase = StagePhase::Running;
  ActorManager::Instance()->ActivateGroups();
  SetRunCam(true);
}

void StageManager::SetRunCam(bool isActive) {
  isRunning = isActive;
  const Ref<GameObject>& cam = IsGunner() ? vcam_run_gunner : vcam_run_warrior;
  if (cam) cam->SetActive(isActive);
}

void StageManager::OnChestOpen(const Ref<PlayerGroup>& playerGroup, const Ref<Chest>& chest) {
  isGoaled = true;
  if (playerGroup)
    playerGroup->PlayAnimAll(IsGunner() ? PlayerAnimType::gun_clear : PlayerAnimType::warrior_Victory,
                             0.0f);
  if (chest) chest->DoOpen();
  DoJudge();
}

void StageManager::OnGroupDefeat(const Ref<PlayerGroup>& playerGroup) {
  if (playerGroup) {
    playerGroup->isDefeated = true;
    playerGroup->SwitchOff();
  }
  DoJudge();
}

void StageManager::DoJudge() {
  // The run is judged once: events that arrive after the end of the run change nothing.
  if (phase != StagePhase::Running) return;
  for (const auto& group : ActorManager::Instance()->groupLists)
    if (group && group->isActive) return;
  EndGame(isGoaled);
}

void StageManager::EndGame(bool success) {
  Debug::Log("EndGame called.");
  Ref<StageManager> self(this);
  // The stage number and the coins of a run's end are one write.
  PomeloStorageManager::Group saves;
  if (success) {
    phase = StagePhase::Won;
    if (stageNum < std::numeric_limits<int>::max()) stageNum += 1;  // the highest stays
    PomeloStorageManager::Save(kMain, "STAGE_NUM", stageNum);
    Tweens::DelayedCall(
        kResultDelay,
        [self] {
          if (!self) return;
          ActorManager::Instance()->RunCamTargetToGoal();
          if (self->resultPanel) self->resultPanel->Show();
          self->phase = StagePhase::Result;
        },
        true);
  } else {
    phase = StagePhase::Lost;
    // With a screen fade the retry happens behind a short fade through black, which ends as
    // the restart comes, so the restart keeps its time.
    if (FadeManager::ExistsInstance())
      Tweens::DelayedCall(
          std::max(0.0f, restartDuration - kRetryFade),
          [] {
            if (FadeManager::ExistsInstance())
              FadeManager::Instance()->FadeOut(kRetryFade, ActionExtensions::EmptyAction);
          },
          true);
    Tweens::DelayedCall(
        restartDuration,
        [self] {
          if (!self) return;
          self->RestartGame();
          if (FadeManager::ExistsInstance()) FadeManager::Instance()->FadeIn(kRetryFade);
        },
        true);
  }
  PomeloStorageManager::Save(kMain, "COIN_NUM", static_cast<float>(coinNum));
  saves.CommitOrReport();
}

void StageManager::RestartGame() {
  Debug::Log("RestartGame called.");
  ActorManager::Instance()->ResetAllActors();
  SetRunCam(false);
  phase = StagePhase::Preparing;
  if (startPanel) startPanel->Show();
}

void StageManager::GoToNextStage() {
  // With a screen fade the next stage comes in through it.
  if (FadeManager::ExistsInstance())
    FadeManager::Instance()->FadeOutToTransition(kNextFade, "Main");
  else
    SceneManager::LoadScene("Main");
}

}  // namespace tl
