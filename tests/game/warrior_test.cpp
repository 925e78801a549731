// Warrior groups: the duel with one enemy, blow by blow and answer by answer, frame by frame.
#include "RunFixture.h"
#include "actors/PlayerGroupWarrior.h"

namespace tl::test {
namespace {


class WarriorTest : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    BootRun({{12, 0}, {7, 2}, {2, 1}}, kDuel);
  }
  Ref<PlayerGroupWarrior> G() { return DynamicCast<PlayerGroupWarrior>(Group(2)); }
};

TEST_F(WarriorTest, DuelRoundByRound) {
  Ref<Player> front = At(12), mid = At(7), back = At(2);
  Ref<Enemy> enemy = EnemyAt(0, 2);
  int coins = Stage()->coinNum;
  StartRun();
  auto g = G();
  ASSERT_EQ(g->Players().size(), 3u);
  EXPECT_EQ(g->Players()[0], front);
  EXPECT_EQ(g->groupAtk, 60);

  // Contact: the frame in which the ray's hit comes closer than 0.2.
  float gapBefore = 0;
  int contact = Until([&] {
    if (g->isMoving) gapBefore = Gap(g, enemy);
    return !g->isMoving;
  });
  ASSERT_GT(contact, 0);
  EXPECT_GE(gapBefore, 0.2f);
  EXPECT_LT(Gap(g, enemy), 0.2f);
  EXPECT_TRUE(g->isFighting);
  EXPECT_EQ(g->CurrentEnemy(), enemy);
  EXPECT_TRUE(enemy->isFighting);
  EXPECT_TRUE(enemy->isWaiting);
  EXPECT_EQ(enemy->CurrentGroup(), Ref<PlayerGroup>(g));
  EXPECT_TRUE(InState(front->_animator, "Sword And Shield Idle"));
  // The clock starts at atkDelay and already ticked once in the contact frame.
  EXPECT_FLOAT_EQ(g->timer, 0.25f + 1.0f / 64.0f);
  float zStop = g->transform()->position().z;

  // First blow: the clock passes 0.5 after 17 more frames (0.25 + 17/64 > 0.5).
  EXPECT_EQ(Until([&] { return !g->isFighting; }), 17);
  EXPECT_TRUE(InState(front->_animator, "Sword And Shield Slash"));
  EXPECT_EQ(enemy->currentHp, 100);
  // It lands 0.1 s of real time later: the delayed call counts the slash frame's own 1/64 s,
  // so it runs 6 frames later, when 7/64 s >= 0.1 s have passed.
  EXPECT_EQ(Until([&] { return enemy->currentHp != 100; }), 6);
  EXPECT_EQ(enemy->currentHp, 40);
  EXPECT_EQ(enemy->text_debug->text, "40");
  EXPECT_TRUE(InState(enemy->_animator, "EnemyHit"));
  EXPECT_EQ(CountFx("SwordHitFx_T2"), 1);  // the strongest tier of the column
  EXPECT_EQ(CountFx("SlashFx_T2"), 1);
  EXPECT_TRUE(g->isWaiting);
  EXPECT_FALSE(enemy->isWaiting);

  // The enemy answers atkInterval later (its clock ticks from the next frame: 34 frames), and
  // the hit lands 0.1 s after its attack animation starts.
  EXPECT_EQ(Until([&] { return enemy->isWaiting; }), 34);
  EXPECT_TRUE(InState(enemy->_animator, "EnemyAttack"));
  EXPECT_EQ(Until([&] { return front->currentHp != 10; }), 6);
  EXPECT_EQ(front->currentHp, -5);
  EXPECT_EQ(mid->currentHp, 15);
  EXPECT_EQ(back->currentHp, 5);
  EXPECT_TRUE(InState(front->_animator, "Sword And Shield Death"));
  EXPECT_EQ(front->text_debug->text, "");
  EXPECT_EQ(front->transform()->parent(), Actors()->playerContainer);  // stays where it fell
  ASSERT_EQ(g->Players().size(), 2u);
  EXPECT_EQ(g->groupAtk, 50);
  EXPECT_TRUE(g->isFighting);
  EXPECT_FALSE(g->isWaiting);

  // The column closes up: the new leader takes the root's place, keeping its side.
  backend.StepFrames(26);  // 0.4 s
  EXPECT_FLOAT_EQ(mid->transform()->localPosition().z, 0.0f);
  EXPECT_FLOAT_EQ(mid->transform()->localPosition().x, 0.2f);
  EXPECT_FLOAT_EQ(back->transform()->localPosition().z, -0.4f);
  EXPECT_FLOAT_EQ(back->transform()->localPosition().x, -0.2f);

  // Second blow: the clock resumed from 0 in the frame after the answer (34 frames after it).
  EXPECT_EQ(Until([&] { return !g->isFighting; }), 34 - 26);
  EXPECT_EQ(Until([&] { return !enemy->IsAlive(); }), 6);
  EXPECT_FALSE(enemy->_collider->enabled());
  EXPECT_EQ(enemy->text_debug->text, "");
  EXPECT_TRUE(InState(enemy->_animator, "EnemyDying"));
  EXPECT_EQ(Stage()->coinNum, coins + 7);
  EXPECT_TRUE(g->isMoving);
  EXPECT_FLOAT_EQ(g->transform()->position().z, zStop);  // it stood still while fighting

  // It runs on at full speed and reaches the chest.
  backend.Step();
  EXPECT_FLOAT_EQ(g->transform()->position().z, zStop + 2.0f / 64.0f);
  ASSERT_GT(Until([&] { return g->isGoaled; }), 0);
  EXPECT_TRUE(ChestAt(2)->IsOpen());
  EXPECT_TRUE(InState(mid->_animator, "Victory"));
}

TEST_F(WarriorTest, LastFighterFallingDefeatsTheGroup) {
  // One answer of 50 kills everybody, including two neighbours of the list at once.
  Ref<Enemy> enemy = EnemyAt(0, 2);
  StartRun();
  enemy->atk = 50;
  auto g = G();
  ASSERT_GT(Until([&] { return enemy->currentHp < 100; }), 0);  // survived the first blow
  ASSERT_GT(Until([&] { return g->isDefeated; }), 0);
  EXPECT_FALSE(g->isActive);
  EXPECT_FALSE(g->gameObject()->activeSelf());
  EXPECT_TRUE(g->Players().empty());
  EXPECT_EQ(g->groupAtk, 0);
  for (int cell : {12, 7, 2}) EXPECT_TRUE(InState(At(cell)->_animator, "Sword And Shield Death"));
  // The enemy stays engaged and waiting.
  EXPECT_TRUE(enemy->isFighting);
  EXPECT_TRUE(enemy->isWaiting);
  EXPECT_EQ(Phase(), "lost");
}

TEST_F(WarriorTest, AnswerToAGroupSwitchedOffChangesNothing) {
  Ref<Enemy> enemy = EnemyAt(0, 2);
  StartRun();
  auto g = G();
  ASSERT_GT(Until([&] { return enemy->currentHp < 100; }), 0);
  EXPECT_FALSE(enemy->isWaiting);
  g->RemoveGroup();
  ASSERT_GT(Until([&] { return enemy->isWaiting; }), 0);  // it attacks all the same
  backend.StepFrames(20);
  EXPECT_EQ(At(12)->currentHp, 10);
  EXPECT_EQ(At(7)->currentHp, 30);
  EXPECT_EQ(Errors(), 0u);
  EXPECT_EQ(Phase(), "running");
}

}  // namespace
}  // namespace tl::test
