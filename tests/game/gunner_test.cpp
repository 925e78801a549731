// Gunner groups: the firing window, the shot clock, bullets, cartridges and the loss at contact.
#include "RunFixture.h"
#include "actors/Cartridge.h"
#include "actors/PlayerGroupGunner.h"
#include "actors/Shot.h"

namespace tl::test {
namespace {

// Three tier-0 gunners in lane 2 with atk 5 and shotInterval 0.5; level-1 enemies have 30 HP,
// level-2 enemies cannot be killed in a test's time. Tier 1 ejects cartridges.
std::string Patch(const std::string& rows) {
  return R"({"StageManager": {
    "GUNNER_PARAMS": [{"hp": 10, "atk": 5, "interval": 0.5, "withCartridge": false},
                      {"hp": 10, "atk": 5, "interval": 0.5, "withCartridge": true}],
    "GUNNER_ENEMY_PARAMS": [{"hp": 30, "atk": 0, "coin": 4}, {"hp": 100000, "atk": 0, "coin": 1}],
    "GUNNER_STAGE_DATA": [{"stageName": "gun", "LvInRowData": )" + rows + "}]}}";
}

class GunnerTest : public RunFixture {
 protected:
  void BootGun(const std::string& rows, const std::vector<PlayerInfo>& grid = {{12, 0}, {7, 0}, {2, 0}}) {
    BootRun(grid, Patch(rows), GameMode::Gunner);
  }
  Ref<PlayerGroupGunner> G() { return DynamicCast<PlayerGroupGunner>(Group(2)); }
  static std::size_t Shots() { return Object::FindObjectsOfType<Shot>().size(); }
  static std::size_t Cartridges() { return Object::FindObjectsOfType<Cartridge>().size(); }
};

TEST_F(GunnerTest, FiresWithinRangeOnItsShotClockAndStopsWhenTheEnemyDies) {
  BootGun(R"(["1,1,1,1,1", "1,1,1,1,1"])");
  Ref<Enemy> first = EnemyAt(0, 2), second = EnemyAt(1, 2);
  StartRun();
  auto g = G();
  ASSERT_EQ(g->Players().size(), 3u);

  // Line abreast once the formation tween is done.
  backend.StepFrames(26);
  EXPECT_FLOAT_EQ(At(12)->transform()->localPosition().x, -0.4f);
  EXPECT_FLOAT_EQ(At(7)->transform()->localPosition().x, 0.0f);
  EXPECT_FLOAT_EQ(At(2)->transform()->localPosition().x, 0.4f);

  // The window opens in the first frame whose ray hit is closer than atkRange (strictly).
  float gapBefore = 0;
  int window = Until([&] {
    if (!g->isFighting) gapBefore = Gap(g, first);
    return g->isFighting;
  });
  ASSERT_GT(window, 0);
  EXPECT_GE(gapBefore, 3.0f);
  EXPECT_LT(Gap(g, first), 3.0f);
  EXPECT_EQ(g->CurrentEnemy(), first);
  float z = g->transform()->position().z;
  backend.Step();
  EXPECT_FLOAT_EQ(g->transform()->position().z - z, 0.5f / 64.0f);  // slowed down to fire

  // Shot clock: it ticked once in the window's first frame; each gunner fires when its clock
  // exceeds 0.5 s, 33 frames after that (33/64 > 0.5); one bullet and one flash per gunner.
  EXPECT_EQ(Until([&] { return Shots() > 0; }), 32);
  EXPECT_EQ(Shots(), 3u);
  EXPECT_EQ(CountFx("FireFx_T0"), 3);
  EXPECT_EQ(Cartridges(), 0u);  // tier 0 ejects none
  EXPECT_TRUE(InState(At(7)->_animator, "gun_shot"));
  EXPECT_FLOAT_EQ(At(7)->shotTimer, 0.0f);
  for (const auto& s : Object::FindObjectsOfType<Shot>()) {
    EXPECT_EQ(s->damage, 5);
    EXPECT_FLOAT_EQ(s->speed, 8.0f);
  }

  // All three hit the first enemy and end there.
  ASSERT_GT(Until([&] { return Shots() == 0; }), 0);
  EXPECT_EQ(first->currentHp, 15);
  EXPECT_EQ(CountFx("ShotHitFx_T0"), 3);
  // The second volley, 34 frames after the first, kills it.
  ASSERT_GT(Until([&] { return !first->IsAlive(); }), 0);
  EXPECT_EQ(first->currentHp, 0);
  EXPECT_EQ(second->currentHp, 30);

  // The next row is beyond atkRange: the group stops firing and walks at full speed, and the
  // gunners' clocks keep their values until the next engagement.
  backend.Step();
  EXPECT_FALSE(g->isFighting);
  EXPECT_GE(Gap(g, second), 3.0f);
  float clock = At(7)->shotTimer;
  z = g->transform()->position().z;
  backend.Step();
  EXPECT_FLOAT_EQ(g->transform()->position().z - z, 2.0f / 64.0f);
  EXPECT_FLOAT_EQ(At(7)->shotTimer, clock);
  ASSERT_GT(Until([&] { return g->isFighting; }), 0);
  EXPECT_EQ(g->CurrentEnemy(), second);
  ASSERT_GT(Until([&] { return g->isGoaled; }), 0);
  EXPECT_FALSE(second->IsAlive());
}

TEST_F(GunnerTest, BulletsPassDeadEnemiesAndEndAtAChestWithoutDamage) {
  BootGun(R"(["1,1,1,1,1", "1,1,1,1,1"])");
  Ref<Enemy> first = EnemyAt(0, 2), second = EnemyAt(1, 2);
  first->TakeDamage(100);
  int coins = Stage()->coinNum;
  StartRun();
  auto g = G();
  g->DoAttack();  // a volley of all three
  EXPECT_EQ(Shots(), 3u);
  ASSERT_GT(Until([&] { return Shots() == 0; }), 0);
  EXPECT_EQ(second->currentHp, 15);
  EXPECT_EQ(first->currentHp, -70);

  second->TakeDamage(100);
  EXPECT_EQ(Stage()->coinNum, coins + 4);
  g->DoAttack();
  ASSERT_GT(Until([&] { return Shots() == 0; }, 64 * 3), 0);  // they end at the chest
  // Three impacts at the chest; those of the first volley have ended themselves (0.5 s).
  EXPECT_EQ(CountFx("ShotHitFx_T0"), 3);
  EXPECT_EQ(Stage()->coinNum, coins + 4);  // a dead enemy pays once
  EXPECT_FALSE(ChestAt(2)->IsOpen());
  EXPECT_EQ(Errors(), 0u);
}

TEST_F(GunnerTest, CartridgeTumblesAndEndsInTheFirstFrameAfterItsLifetime) {
  BootGun(R"(["1,1,1,1,1"])", {{12, 1}, {7, 0}});
  StartRun();
  ASSERT_GT(Until([&] { return Cartridges() > 0; }), 0);
  ASSERT_EQ(Cartridges(), 1u);  // only the tier-1 gunner ejects one
  Ref<Cartridge> c = Object::FindObjectOfType<Cartridge>();
  Vector3 start = c->transform()->position();
  EXPECT_FLOAT_EQ(start.y, 1.0f);
  backend.StepFrames(6);
  Vector3 now = c->transform()->position();
  EXPECT_GT(now.y, start.y);  // thrown up and to the right, spinning
  EXPECT_GT(now.x, start.x);
  EXPECT_GT(c->_rb->angularVelocity().magnitude(), 0.5f);
  // Its clock ticks from the frame after its creation; at 0.6 s it is destroyed: the 40th
  // frame (39 ticks of 1/64 s reach 0.609). Six frames have passed already.
  EXPECT_EQ(Until([&] { return !c; }), 40 - 6);
}

TEST_F(GunnerTest, ContactWithALivingEnemyLosesTheWholeGroup) {
  BootGun(R"(["1,1,2,1,1"])");
  Ref<Enemy> wall = EnemyAt(0, 2);
  StartRun();
  auto g = G();
  ASSERT_GT(Until([&] { return g->isDefeated; }), 0);
  EXPECT_LT(Gap(g, wall), 0.1f);
  EXPECT_EQ(logs.Count(LogLevel::Info, "Gun OnContact"), 1u);
  EXPECT_TRUE(InState(wall->_animator, "EnemyAttack"));
  EXPECT_FALSE(g->gameObject()->activeSelf());
  EXPECT_FALSE(g->isFighting);
  EXPECT_TRUE(g->Players().empty());
  for (int cell : {12, 7, 2}) {
    EXPECT_TRUE(InState(At(cell)->_animator, "gun_fail"));
    EXPECT_EQ(At(cell)->transform()->parent(), Actors()->playerContainer);
  }
  EXPECT_EQ(Phase(), "lost");
  // The death effects follow 0.2 s later, in real time.
  EXPECT_EQ(CountFx("GunDieFx_T0"), 0);
  backend.StepFrames(13);
  EXPECT_EQ(CountFx("GunDieFx_T0"), 3);
  EXPECT_FALSE(At(12)->shadow->activeSelf());
}

}  // namespace
}  // namespace tl::test
