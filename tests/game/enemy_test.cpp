// Enemies: damage, label, gauge, death and its materials, revival; the chest.
#include "RunFixture.h"
#include "actors/HpGauge.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/SkinnedMeshRenderer.h"

namespace tl::test {
namespace {

// Boots a small stage from a JSON patch, picks out single enemies or a chest and checks their
// fields as damage, death and revival change them. Most tests call the actor directly, so HP,
// label, collider and materials are checked without waiting for a fight. The backend is stepped
// only where frames matter, as for set-up, effects and the attack delay. The test for enemies
// without HP plays a whole run instead, in both game modes.
const char* kTen = R"({"StageManager": {
  "ENEMY_HP_VISIBLE": true,
  "WARRIOR_ENEMY_PARAMS": [{"hp": 10, "atk": 3, "coin": 5}],
  "WARRIOR_STAGE_DATA": [{"stageName": "e", "LvInRowData": ["1,1,1,1,1"]}]}})";

class EnemyTest : public RunFixture {
 protected:
  // The expected fill is current HP over maximum HP: after 4 damage to 10 HP it is 6 / 10 = 0.6.
  float Fill(const Ref<Enemy>& e) {
    return e->_hpGauge->_renderer->sharedMaterial()->GetFloat("_Value1");
  }
};

TEST_F(EnemyTest, DamageShowsTheGaugeAndDeathPaysAndSavesCoins) {
  BootRun({}, kTen);
  backend.Step();  // the enemies' set-up
  Ref<Enemy> e = EnemyAt(0, 1);
  int coins = Stage()->coinNum;
  EXPECT_FALSE(e->_hpGauge->gameObject()->activeSelf());
  e->TakeDamage(4);
  EXPECT_EQ(e->currentHp, 6);
  EXPECT_EQ(e->text_debug->text, "6");
  EXPECT_TRUE(InState(e->_animator, "EnemyHit"));
  EXPECT_TRUE(e->_hpGauge->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(Fill(e), 0.6f);
  // Only this enemy's gauge changed: the material is the renderer's own instance.
  EXPECT_FLOAT_EQ(Fill(EnemyAt(0, 2)), 1.0f);

  // Kept before the killing blow, which puts mat_death in this slot; the revival below must bring
  // back this same material.
  auto before = e->_meshRenderers[0]->sharedMaterials[0];
  // Exactly the HP that is left (10 - 4 - 6 = 0), so this also checks that reaching zero, not only
  // passing it, is death.
  e->TakeDamage(6);
  EXPECT_EQ(e->currentHp, 0);
  EXPECT_FALSE(e->IsAlive());
  EXPECT_FALSE(e->_collider->enabled());
  EXPECT_EQ(e->text_debug->text, "");
  EXPECT_TRUE(InState(e->_animator, "EnemyDying"));
  EXPECT_FALSE(e->_hpGauge->gameObject()->activeSelf());
  EXPECT_EQ(e->_meshRenderers[0]->sharedMaterials[0], e->mat_death);
  backend.Step();
  EXPECT_EQ(CountFx("CoinFx"), 1);  // coins spill where it fell
  EXPECT_EQ(Stage()->coinNum, coins + 5);
  EXPECT_EQ(Stage()->text_coin->text, std::to_string(coins + 5));
  // The reset comes before the load so that the balance is read back from what was saved, not just
  // from the stage's own counter.
  PomeloStorageManager::Reset();
  EXPECT_EQ(PomeloStorageManager::LoadOrDefault<int>(PomeloStorageFilename::Main_Data, "COIN_NUM", 0),
            coins + 5);

  // Further hits change nothing and pay nothing.
  e->TakeDamage(3);
  EXPECT_EQ(Stage()->coinNum, coins + 5);

  e->DoRespawn();
  EXPECT_EQ(e->currentHp, 10);
  EXPECT_EQ(e->text_debug->text, "10");
  EXPECT_TRUE(e->_collider->enabled());
  EXPECT_FALSE(e->_hpGauge->gameObject()->activeSelf());
  EXPECT_EQ(e->_meshRenderers[0]->sharedMaterials[0], before);
}

TEST_F(EnemyTest, LabelAndHiddenGaugeFollowTheSettings) {
  BootRun({}, R"({"StageManager": {"ENEMY_HP_VISIBLE": false, "ENEMY_TEXT_TYPE": "Lv",
    "WARRIOR_ENEMY_PARAMS": [{"hp": 10, "atk": 3, "coin": 5}, {"hp": 40, "atk": 3, "coin": 5}],
    "WARRIOR_STAGE_DATA": [{"stageName": "e", "LvInRowData": ["2,1,1,1,1"]}]}})");
  // Levels count from 1 in the layout, so the "2" in lane 0 takes the second parameter entry, with
  // 40 HP. A hit of 10 leaves 30 / 40 = 0.75.
  Ref<Enemy> e = EnemyAt(0, 0);
  EXPECT_EQ(e->text_debug->text, "2");
  e->TakeDamage(10);
  EXPECT_EQ(e->text_debug->text, "2");
  EXPECT_FALSE(e->_hpGauge->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(Fill(e), 0.75f);  // the fill follows the HP even while hidden
}

TEST_F(EnemyTest, DeathMaterialsSkipIgnoredSlotsAndRevivalGivesEachRendererItsOwn) {
  BootRun({}, kTen);
  // An enemy with two renderers: three slots and two slots; slot 1 keeps its material.
  Ref<GameObject> go = GameObject::Create("TestEnemy");
  go->set_layer(MainScene::kEnemyLayer);
  Ref<Enemy> e = go->AddComponent<Enemy>();
  e->_collider = go->AddComponent<BoxCollider>();
  e->mat_death = Material::Create("death");
  std::vector<std::shared_ptr<Material>> mats;
  for (int i = 0; i < 5; ++i) mats.push_back(Material::Create("m" + std::to_string(i)));
  Ref<SkinnedMeshRenderer> r0 = GameObject::Create("R0")->AddComponent<SkinnedMeshRenderer>();
  Ref<SkinnedMeshRenderer> r1 = GameObject::Create("R1")->AddComponent<SkinnedMeshRenderer>();
  r0->sharedMaterials = {mats[0], mats[1], mats[2]};
  r1->sharedMaterials = {mats[3], mats[4]};
  // The references must be in place before the next step, because set-up records the materials of
  // the renderers listed here.
  e->_meshRenderers = {r0, r1};
  // The index counts within each renderer, not across the flat list: slot 1 is m1 on the first
  // renderer and m4 on the second, and both must survive death.
  e->ignoreMatID = {1};
  backend.Step();  // set-up records the materials
  ASSERT_EQ(e->InitMatList().size(), 5u);

  e->SetEnemy(0, 5, 1, 2);
  e->TakeDamage(5);
  EXPECT_EQ(r0->sharedMaterials, (std::vector<std::shared_ptr<Material>>{e->mat_death, mats[1], e->mat_death}));
  EXPECT_EQ(r1->sharedMaterials, (std::vector<std::shared_ptr<Material>>{e->mat_death, mats[4]}));
  e->DoRespawn();
  // The recorded list is flat, so the first renderer takes entries 0 to 2 and the second 3 and 4.
  // Starting again from 0 for each would give the second m0 and m1.
  EXPECT_EQ(r0->sharedMaterials, (std::vector<std::shared_ptr<Material>>{mats[0], mats[1], mats[2]}));
  EXPECT_EQ(r1->sharedMaterials, (std::vector<std::shared_ptr<Material>>{mats[3], mats[4]}));
}

TEST_F(EnemyTest, EnemyAttacksOnlyInAnswerWhileEngaged) {
  BootRun({}, kTen);
  Ref<Enemy> e = EnemyAt(0, 3);
  e->TakeDamage(1);  // not engaged: no clock
  // One second at 64 frames per second, longer than the 34 frames an engaged enemy takes to answer
  // below.
  backend.StepFrames(64);
  EXPECT_TRUE(InState(e->_animator, "EnemyHit") || InState(e->_animator, "EnemyIdle"));
  EXPECT_FALSE(e->isWaiting);
  // Engaged without a group: the attack lands nowhere and nothing fails.
  e->StartBattle(nullptr);
  e->TakeDamage(1);
  EXPECT_EQ(Until([&] { return e->isWaiting; }), 34);
  EXPECT_TRUE(InState(e->_animator, "EnemyAttack"));
  backend.StepFrames(64);
  EXPECT_EQ(Errors(), 0u);
}

// An enemy whose table gives it no HP falls to the first blow or bullet and pays once; the
// group goes on to the chest.
class EnemyWithoutHpTest : public EnemyTest, public ::testing::WithParamInterface<GameMode> {};

TEST_P(EnemyWithoutHpTest, FallsToTheFirstHitAndPaysOnce) {
  const std::string prefix = GetParam() == GameMode::Warrior ? "WARRIOR" : "GUNNER";
  BootRun({{10, 0}}, R"({"StageManager": {")" + prefix +
                         R"(_ENEMY_PARAMS": [{"hp": 0, "atk": 1, "coin": 5}], ")" + prefix +
                         R"(_STAGE_DATA": [{"stageName": "z", "LvInRowData": ["1,1,1,1,1"]}]}})",
          GetParam());
  Ref<Enemy> e = EnemyAt(0, 0);
  const int coins = Stage()->coinNum;
  StartRun();
  ASSERT_GT(Until([&] { return Phase() != "running"; }), 0);
  EXPECT_EQ(Phase(), "won");
  // HP cannot show the defeat here, since it is zero before the first hit as well.
  EXPECT_TRUE(e->IsDefeated());
  EXPECT_FALSE(e->_collider->enabled());
  EXPECT_EQ(Stage()->coinNum, coins + 5);
  e->TakeDamage(1);
  EXPECT_EQ(Stage()->coinNum, coins + 5);
}

INSTANTIATE_TEST_SUITE_P(Modes, EnemyWithoutHpTest,
                         ::testing::Values(GameMode::Warrior, GameMode::Gunner));

TEST_F(EnemyTest, ChestOpens) {
  BootRun({}, kTen);
  Ref<Chest> c = ChestAt(0);
  EXPECT_FALSE(c->IsOpen());
  c->DoOpen();
  EXPECT_TRUE(c->IsOpen());
  EXPECT_TRUE(InState(c->_animator, "TreasureBox_open"));
}

}  // namespace
}  // namespace tl::test
