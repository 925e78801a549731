// Running groups: membership, the forward ray's contact and range rules, arrival at a chest
// and at other colliders, and what the scene's layers let a group meet.
#include "RunFixture.h"
#include "platform/physics/BoxCollider.h"

namespace tl::test {
namespace {

const char* kWall = R"({"StageManager": {
  "WARRIOR_ENEMY_PARAMS": [{"hp": 100000, "atk": 0, "coin": 1}],
  "GUNNER_ENEMY_PARAMS": [{"hp": 100000, "atk": 0, "coin": 1}],
  "WARRIOR_STAGE_DATA": [{"stageName": "w", "LvInRowData": ["1,1,1,1,1"]}],
  "GUNNER_STAGE_DATA": [{"stageName": "w", "LvInRowData": ["1,1,1,1,1"]}]}})";

class RunTest : public RunFixture {
 protected:
  // Puts lane 2's group so that its ray meets the enemy of row 0 at `gap`, then casts the ray.
  void CastAt(float gap) {
    auto g = Group(2);
    Vector3 p = g->transform()->position();
    float front = EnemyAt(0, 2)->_collider->bounds().min().z;
    float offset = g->_rayOrigin->position().z - p.z;
    g->transform()->set_position(Vector3(p.x, p.y, front - gap - offset));
    g->isMoving = true;
    g->CheckDistanceToEnemy();
  }
};

TEST_F(RunTest, GroupsTakeTheirLaneFrontRowFirstAndSumTheirAttack) {
  BootRun({{2, 0}, {12, 1}, {4, 0}});
  StartRun();
  auto g = Group(2);
  ASSERT_EQ(g->Players().size(), 2u);
  EXPECT_EQ(g->Players()[0]->posIndex, 12);
  EXPECT_EQ(g->Players()[1]->posIndex, 2);
  EXPECT_EQ(g->groupAtk, At(12)->atk + At(2)->atk);
  EXPECT_TRUE(g->isActive && g->isMoving);
  EXPECT_TRUE(InState(At(12)->_animator, "Sword And Shield Idle") ||
              At(12)->_animator->IsInTransition(0));  // cross-fading into the run
  EXPECT_EQ(At(12)->transform()->parent(), g->_container);
  EXPECT_FALSE(At(12)->text_debug->gameObject()->activeSelf());  // labels hidden on start
  EXPECT_FALSE(Group(0)->gameObject()->activeSelf());            // no fighters: off
  EXPECT_TRUE(Group(4)->isActive);
}

struct ContactCase {
  GameMode mode;
  float gap;
  bool moving;    // still advancing after the ray
  bool fighting;  // engaged (warrior) or firing (gunner)
};

class ContactTest : public RunTest, public ::testing::WithParamInterface<ContactCase> {};

TEST_P(ContactTest, RayAppliesContactDistanceAndRangeStrictly) {
  const ContactCase& c = GetParam();
  BootRun({{12, 0}}, kWall, c.mode);
  StartRun();
  Time::SetTimeScale(0.0f);
  backend.Step();
  CastAt(c.gap);
  auto g = Group(2);
  EXPECT_EQ(g->isMoving, c.moving) << "gap " << c.gap;
  EXPECT_EQ(g->isFighting, c.fighting) << "gap " << c.gap;
}

INSTANTIATE_TEST_SUITE_P(
    BothModes, ContactTest,
    ::testing::Values(
        // Warrior: contact below 0.2, and it fights since atkRange (0.6) exceeds 0.2.
        ContactCase{GameMode::Warrior, 0.15f, false, true},
        ContactCase{GameMode::Warrior, 0.25f, true, false},
        ContactCase{GameMode::Warrior, 0.5f, true, false},
        // Gunner: contact below 0.1 only; fires while the hit is closer than 3.
        ContactCase{GameMode::Gunner, 0.15f, true, true},
        ContactCase{GameMode::Gunner, 2.95f, true, true},
        ContactCase{GameMode::Gunner, 3.05f, true, false},
        ContactCase{GameMode::Gunner, 9.0f, true, false}));

TEST_F(RunTest, GunnerStopsFiringWhenNothingIsAhead) {
  BootRun({{12, 0}}, kWall, GameMode::Gunner);
  StartRun();
  Time::SetTimeScale(0.0f);
  backend.Step();
  CastAt(1.0f);
  EXPECT_TRUE(Group(2)->isFighting);
  EnemyAt(0, 2)->TakeDamage(1000000);  // its collider goes off: the ray passes through
  Group(2)->CheckDistanceToEnemy();
  EXPECT_FALSE(Group(2)->isFighting);
}

TEST_F(RunTest, ColliderThatIsNotAChestStopsTheGroupWithoutGoal) {
  BootRun({{12, 0}, {14, 0}});
  backend.Step();
  for (const auto& e : Actors()->enemyLists) e->TakeDamage(1000000);
  // Something on the chest layer in lane 2, and a plain box in lane 4.
  auto block = [](int layer, float x) {
    Ref<GameObject> go = GameObject::Create("Block");
    go->set_layer(layer);
    Ref<BoxCollider> b = go->AddComponent<BoxCollider>();
    b->size = Vector3(0.8f, 1.0f, 0.4f);
    go->transform()->set_position(Vector3(x, 0.5f, 5.0f));
  };
  block(MainScene::kChestLayer, 0.0f);
  block(0, 2.0f);
  StartRun();
  auto g = Group(2);
  ASSERT_GT(Until([&] { return !g->isActive; }), 0);
  EXPECT_FALSE(g->isGoaled);
  float z = g->transform()->position().z;
  EXPECT_LT(z, 5.0f);
  backend.StepFrames(30);
  EXPECT_FLOAT_EQ(g->transform()->position().z, z);
  // Lane 4's group passes the plain box and opens its chest; the stage is then won.
  ASSERT_GT(Until([&] { return Group(4)->isGoaled; }), 0);
  EXPECT_EQ(Phase(), "won");
}

TEST_F(RunTest, LostRunBringsFightersOfAStoppedGroupBackToTheirCells) {
  // Lane 2 stops at a block that is no chest; lane 0 falls to its first enemy.
  BootRun({{12, 0}, {10, 0}}, R"({"StageManager": {
    "WARRIOR_ENEMY_PARAMS": [{"hp": 100000, "atk": 100000, "coin": 1}],
    "WARRIOR_STAGE_DATA": [{"stageName": "l", "LvInRowData": ["1,1,1,1,1"]}]}})");
  Ref<GameObject> go = GameObject::Create("Block");
  go->set_layer(MainScene::kChestLayer);
  Ref<BoxCollider> b = go->AddComponent<BoxCollider>();
  b->size = Vector3(0.8f, 1.0f, 0.4f);
  go->transform()->set_position(Vector3(0.0f, 0.5f, 5.0f));
  StartRun();
  ASSERT_GT(Until([&] { return Phase() == "lost"; }), 0);
  EXPECT_FALSE(Group(2)->isDefeated);
  ASSERT_GT(Until([&] { return Phase() == "preparing"; }), 0);
  for (const auto& p : Actors()->playerLists) {
    Vector3 cell = Actors()->GetPlayerPosByPosIndex(p->posIndex);
    EXPECT_FLOAT_EQ(p->transform()->position().x, cell.x) << p->posIndex;
    EXPECT_FLOAT_EQ(p->transform()->position().z, cell.z) << p->posIndex;
    EXPECT_EQ(p->transform()->parent(), Actors()->playerContainer) << p->posIndex;
  }
}

TEST_F(RunTest, SceneLayersLetGroupsMeetOnlyChests) {
  BootRun({});
  const int group = MainScene::kGroupLayer;
  for (int layer : {MainScene::kEnemyLayer, MainScene::kPlayerLayer, MainScene::kGroupLayer,
                    MainScene::kShotLayer, MainScene::kCartridgeLayer, 0})
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(group, layer)) << layer;
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(group, MainScene::kChestLayer));
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(MainScene::kShotLayer, MainScene::kEnemyLayer));
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(MainScene::kShotLayer, MainScene::kChestLayer));
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(MainScene::kShotLayer, MainScene::kPlayerLayer));
  EXPECT_EQ(LayerMask::LayerToName(group), "Group");
  EXPECT_EQ(LayerMask::NameToLayer("Enemy"), MainScene::kEnemyLayer);
}

TEST_F(RunTest, ResetPutsADefeatedGroupBackAtItsStartLine) {
  BootRun({{12, 0}});
  StartRun();
  auto g = Group(2);
  backend.StepFrames(30);
  Stage()->OnGroupDefeat(g);
  EXPECT_FALSE(g->gameObject()->activeSelf());
  g->ResetGroup();
  EXPECT_TRUE(g->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(g->transform()->position().z, 2.0f);
  EXPECT_FALSE(g->isActive || g->isMoving || g->isDefeated);
  EXPECT_TRUE(g->Players().empty());
  EXPECT_EQ(g->groupAtk, 0);
}

}  // namespace
}  // namespace tl::test
