// What the window shows on top of the game logic: the coin count-up, state poses of the drawn
// parts, particle effects that end themselves, the chest lid, the result headline and the run camera's
// glide. None of it may change what the logic reads.
#include <gtest/gtest.h>

#include "MainSceneFixture.h"
#include "actors/ActorManager.h"
#include "actors/Chest.h"
#include "actors/Enemy.h"
#include "actors/Player.h"
#include "actors/PlayerGroup.h"
#include "platform/core/Transform.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Text.h"
#include "presentation/ParticleDestroyer.h"

namespace tl::test {
namespace {

float Turned(const Ref<Transform>& t) {
  return Quaternion::Angle(Quaternion::identity(), t->localRotation());
}

class LookTest : public MainSceneFixture {
 protected:
  Ref<Text> CoinShown() { return GameObject::Find("CoinDisplay")->GetComponent<Text>(); }
};

TEST_F(LookTest, CoinsCountUpOnScreenWhileTheCoinTextStaysExact) {
  Boot();
  Ref<Text> shown = CoinShown();
  int base = shown->fontSize;
  ASSERT_EQ(shown->text, Stage()->text_coin->text);
  int before = Stage()->coinNum;
  Stage()->AddCoin(100);
  std::string exact = std::to_string(before + 100);
  EXPECT_EQ(Stage()->text_coin->text, exact);
  backend.StepFrames(6);
  long long mid = std::stoll(shown->text);
  EXPECT_GT(mid, before);
  EXPECT_LT(mid, before + 100);
  EXPECT_GT(shown->fontSize, base);  // the swell
  backend.StepSeconds(1.0);
  EXPECT_EQ(shown->text, exact);
  EXPECT_EQ(shown->fontSize, base);
  // Spending shows at once.
  ASSERT_TRUE(Buy());
  EXPECT_EQ(shown->text, Stage()->text_coin->text);
  EXPECT_LT(std::stoll(shown->text), before + 100);
}

TEST_F(LookTest, DeathAndRevivalMoveOnlyTheDrawnPartsOfAnEnemy) {
  Boot();
  Ref<Enemy> e = Actors()->enemyLists.at(0);
  Ref<Transform> pose = e->transform()->Find("Body/Pose");
  ASSERT_TRUE(pose);
  Vector3 at = e->transform()->position();
  e->TakeDamage(1000000);
  backend.StepSeconds(1.0);
  EXPECT_GT(Turned(pose), 60.0f);  // lying on its side
  EXPECT_EQ(e->transform()->position(), at);
  EXPECT_EQ(e->transform()->rotation(), Quaternion::identity());
  e->DoRespawn();
  backend.StepSeconds(1.0);
  EXPECT_LT(Turned(pose), 1.0f);
  EXPECT_LT(pose->localPosition().magnitude(), 0.05f);
}

TEST_F(LookTest, AnOpenedChestSwingsItsLidAndShowsItsTreasure) {
  Boot();
  Ref<Chest> chest = Actors()->chestLists.at(0);
  Ref<Transform> lid = chest->transform()->Find("Pose");
  Ref<Transform> treasure = chest->transform()->Find("Treasure");
  ASSERT_TRUE(lid);
  ASSERT_TRUE(treasure);
  EXPECT_FALSE(treasure->gameObject()->activeSelf());
  int before = Actors()->fxContainer->childCount();
  chest->DoOpen();
  backend.Step();
  EXPECT_EQ(Actors()->fxContainer->childCount(), before + 1);
  EXPECT_EQ(Actors()->fxContainer->GetChild(before)->name(), "ChestOpenFx(Clone)");
  backend.StepSeconds(1.0);
  EXPECT_GT(Turned(lid), 90.0f);
  EXPECT_TRUE(treasure->gameObject()->activeSelf());
  EXPECT_GT(treasure->localScale().x, 0.9f);
}

TEST_F(LookTest, EffectsPlayParticlesAndEndOnceTheyHavePlayedOut) {
  Boot();
  Ref<GameObject> tmpl = Actors()->fxTemplateLists.at(ActorManager::kMergeFx);
  Actors()->CreateCommonFx(ActorManager::kMergeFx, Vector3(0.0f, 1.0f, 0.0f));
  backend.Step();
  ASSERT_EQ(Actors()->fxContainer->childCount(), 1);
  Ref<GameObject> fx = Actors()->fxContainer->GetChild(0)->gameObject();
  Ref<ParticleSystem> sparks = fx->transform()->Find("Sparks")->GetComponent<ParticleSystem>();
  Ref<ParticleSystem> glitter =
      fx->transform()->Find("Sparks/SparksGlitter")->GetComponent<ParticleSystem>();
  EXPECT_EQ(sparks->particleCount(), 24);
  EXPECT_GT(sparks->particles()[0].position.y + sparks->particles()[1].position.y, 0.0f);
  for (const Ref<ParticleSystem>& ps : tmpl->GetComponentsInChildren<ParticleSystem>(true))
    EXPECT_EQ(ps->particleCount(), 0) << "the template plays nothing";

  // The sparks die out and leave glitter; the effect lasts as long as the glitter does
  // (duration 0.1 + sparks up to 0.6 + glitter 0.1 + 0.3 s).
  backend.StepSeconds(0.65);
  EXPECT_EQ(sparks->particleCount(), 0);
  EXPECT_GT(glitter->particleCount(), 0);
  backend.StepSeconds(0.35);
  EXPECT_TRUE(fx) << "ended before its particles";
  backend.StepSeconds(0.2);
  EXPECT_FALSE(fx);
  EXPECT_EQ(Actors()->fxContainer->childCount(), 0);

  // Every effect the game plays ends the same way, through a ParticleDestroyer.
  for (const auto* list : {&Actors()->fxTemplateLists, &Actors()->fireFxTemplateLists,
                           &Actors()->shotHitFxTemplateLists, &Actors()->gunDieFxTemplateLists,
                           &Actors()->slashFxTemplateLists, &Actors()->swordHitFxTemplateLists})
    for (const Ref<GameObject>& t : *list) {
      ASSERT_TRUE(t);
      EXPECT_TRUE(t->GetComponent<ParticleDestroyer>()) << t->name();
      EXPECT_FALSE(t->GetComponentsInChildren<ParticleSystem>(true).empty()) << t->name();
    }
}

TEST_F(LookTest, TheChestEffectsEndRunsTheCallsWiredInTheSceneData) {
  Boot(R"({"ParticleEventReceiver": {"onEnd": [
           {"target": "GoalLine", "method": "SetActive", "argument": "false"}]}})");
  Ref<GameObject> goal = GameObject::Find("GoalLine");
  ASSERT_TRUE(goal);
  Actors()->chestLists.at(0)->DoOpen();
  // The receiver waits for the longest start lifetime below it: the gold, up to 1 s.
  backend.StepSeconds(0.9);
  EXPECT_TRUE(goal->activeSelf());
  backend.StepSeconds(0.2);
  EXPECT_FALSE(goal->activeSelf());
}

TEST_F(LookTest, FightersTakeUpTheirPoseAgainWhenTheirGroupIsSwitchedBackOn) {
  Boot();
  Ref<Player> p = Actors()->playerLists.at(0);
  ASSERT_TRUE(p);
  // The fighter's animator starts over when switched on; its ResumeAnimator brings it back.
  EXPECT_FALSE(p->_animator->keepAnimatorStateOnDisable);
  Ref<GameObject> group = GameObject::Create("Group");
  Ref<Transform> home = p->transform()->parent();
  p->transform()->SetParent(group->transform(), true);
  Ref<PlayerGroup> g = group->AddComponent<PlayerGroup>();
  p->PlayAnim(PlayerAnimType::warrior_Victory, 0.0f);
  backend.StepSeconds(0.4);
  AnimatorStateInfo before = p->_animator->GetCurrentAnimatorStateInfo(0);
  g->SwitchOff();
  backend.StepSeconds(0.5);
  p->transform()->SetParent(home, true);  // back in the grid, switched on
  AnimatorStateInfo after = p->_animator->GetCurrentAnimatorStateInfo(0);
  EXPECT_EQ(after.fullPathHash, before.fullPathHash);
  EXPECT_NE(after.shortNameHash, Animator::StringToHash("Sword And Shield Idle"));
  EXPECT_NEAR(after.normalizedTime, before.normalizedTime, 1e-4);
}

TEST_F(LookTest, TheResultHeadlineNamesTheStageJustCleared) {
  Boot();
  Stage()->stageNum = 4;  // stage 3 was won: the number has moved on
  Stage()->resultPanel->Show();
  backend.Step();
  Ref<Text> title = GameObject::Find("ResultTitle")->GetComponent<Text>();
  EXPECT_LT(title->text.size(), std::string("Stage 3 Clear!").size()) << "revealed, not at once";
  EXPECT_EQ(std::string("Stage 3 Clear!").rfind(title->text, 0), 0u);
  backend.StepSeconds(1.0);
  EXPECT_EQ(title->text, "Stage 3 Clear!");
}

TEST_F(LookTest, TheRunCameraGlidesFromTheMergeViewToTheLeadGroup) {
  SaveGrid({{2, 0}});
  Boot();
  Vector3 merge = Camera::main()->transform()->position();
  ASSERT_TRUE(Click(Stage()->startPanel->button_start));
  // No cut: the first run frames stand where the merge view stood.
  EXPECT_LT((Camera::main()->transform()->position() - merge).magnitude(), 0.3f);
  backend.StepSeconds(2.5);
  Vector3 want = Actors()->runCamTarget->position() + Vector3(0.0f, 7.0f, -7.0f);
  EXPECT_GT((Camera::main()->transform()->position() - merge).magnitude(), 2.0f);
  EXPECT_LT((Camera::main()->transform()->position() - want).magnitude(), 1.0f);
}

}  // namespace
}  // namespace tl::test
