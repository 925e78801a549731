// Events that arrive where they have nothing to act on: a bullet's second contact, a trigger on
// an idle or stopped group, a second start, events after the judgement, a blow or an answer
// that lands after its group stopped, a merge target left over from an earlier gesture, and a
// drag of a fighter that was never picked up.
#include "RunFixture.h"
#include "actors/PlayerGroupWarrior.h"
#include "actors/Shot.h"
#include "platform/input/PointerEventData.h"

namespace tl::test {
namespace {

// Lane 0 meets an enemy it cannot kill, which answers with 5 (fighters of 20 HP).
const char* kWall = R"({"StageManager": {
  "WARRIOR_PARAMS": [{"hp": 20, "atk": 5}, {"hp": 40, "atk": 10}],
  "WARRIOR_ENEMY_PARAMS": [{"hp": 100000, "atk": 5, "coin": 1}, {"hp": 1, "atk": 5, "coin": 3}],
  "WARRIOR_STAGE_DATA": [{"stageName": "w", "LvInRowData": ["1,2,2,2,2"]}]}})";

class GuardsTest : public RunFixture {
 protected:
  Ref<Collider> ChestCollider(int lane) { return ChestAt(lane)->gameObject()->GetComponent<Collider>(); }
  std::size_t EndGames() { return logs.Count(LogLevel::Info, "EndGame called."); }
};

TEST_F(GuardsTest, BulletActsOnItsFirstContactOnly) {
  BootRun({{12, 0}}, R"({"StageManager": {
    "GUNNER_ENEMY_PARAMS": [{"hp": 30, "atk": 0, "coin": 4}],
    "GUNNER_STAGE_DATA": [{"stageName": "g", "LvInRowData": ["1,1,1,1,1", "1,1,1,1,1"]}]}})",
          GameMode::Gunner);
  backend.Step();
  Ref<Enemy> front = EnemyAt(0, 2), behind = EnemyAt(1, 2);
  Ref<Shot> shot = Actors()->CreateShot(0, 7, front->transform()->position());
  // Both bodies met in the same step: only the first takes the bullet.
  shot->OnTriggerEnter(front->_collider);
  shot->OnTriggerEnter(behind->_collider);
  EXPECT_EQ(front->currentHp, 23);
  EXPECT_EQ(behind->currentHp, 30);
  backend.Step();
  EXPECT_FALSE(static_cast<bool>(shot));  // gone at the end of the frame
}

TEST_F(GuardsTest, IdleOrStoppedGroupIgnoresTriggers) {
  BootRun({{10, 0}, {11, 0}}, kWall);
  // Before the run: a group still at its start line arrives nowhere.
  Group(0)->OnTriggerEnter(ChestCollider(0));
  EXPECT_FALSE(ChestAt(0)->IsOpen());
  EXPECT_FALSE(Group(0)->isGoaled);
  EXPECT_EQ(Phase(), "preparing");

  // A group that reached its chest has stopped: a later contact opens nothing more.
  StartRun();
  ASSERT_GT(Until([&] { return Group(1)->isGoaled; }), 0);
  EXPECT_FALSE(Group(1)->isActive);
  Group(1)->OnTriggerEnter(ChestCollider(0));
  EXPECT_FALSE(ChestAt(0)->IsOpen());
  EXPECT_EQ(Phase(), "running");  // lane 0 is still fighting
}

TEST_F(GuardsTest, SecondStartAndEventsAfterTheJudgementChangeNothing) {
  BootRun({{10, 0}, {11, 0}}, kWall);
  StartRun();
  const std::size_t lane0 = Group(0)->Players().size();
  Stage()->StartGame();
  EXPECT_EQ(Group(0)->Players().size(), lane0);  // the fighters were not handed over twice
  EXPECT_EQ(Phase(), "running");

  // Lane 1 wins at its chest, lane 0 falls: one judgement, one stage up.
  ASSERT_GT(Until([&] { return Phase() != "running"; }), 0);
  EXPECT_EQ(Phase(), "won");
  EXPECT_EQ(Stage()->stageNum, 2);
  Stage()->OnGroupDefeat(Group(0));
  Stage()->OnChestOpen(Group(1), ChestAt(1));
  Stage()->StartGame();
  EXPECT_EQ(EndGames(), 1u);
  EXPECT_EQ(Stage()->stageNum, 2);
  EXPECT_EQ(Phase(), "won");
}

TEST_F(GuardsTest, BlowAndAnswerAfterTheGroupStoppedLandNowhere) {
  BootRun({{10, 0}}, kWall);
  StartRun();
  auto g = DynamicCast<PlayerGroupWarrior>(Group(0));
  Ref<Enemy> e = EnemyAt(0, 0);
  ASSERT_GT(Until([&] { return g->CurrentEnemy() == e; }), 0);
  Ref<Player> fighter = At(10);
  backend.StepFrames(2);
  const int enemyHp = e->currentHp, fighterHp = fighter->currentHp;

  // The group stops with a blow in the air and the enemy's answer on its way.
  g->DoAttack();
  e->DoAttack();
  g->isActive = false;
  backend.StepFrames(16);  // past both 0.1 s delays
  EXPECT_EQ(e->currentHp, enemyHp);
  EXPECT_EQ(fighter->currentHp, fighterHp);
  EXPECT_EQ(Errors(), 0u);
}

TEST_F(GuardsTest, DropForgetsTheMergeTargetOfItsGesture) {
  // A tier-0 fighter is dragged over a tier-1 fighter (no merge: it goes home); the next
  // gesture moves the other tier-1 fighter to a free cell and merges with nothing.
  BootRun({{10, 0}, {11, 1}, {12, 1}});
  DragToCell(10, 11);
  EXPECT_EQ(Grid(), "10:0 11:1 12:1");
  EXPECT_FALSE(static_cast<bool>(Actors()->mergeTo));
  DragToCell(12, 7);
  EXPECT_EQ(Grid(), "10:0 11:1 7:1");
  EXPECT_EQ(SavedGrid(), "10:0 11:1 7:1");
}

TEST_F(GuardsTest, DragAndEndDragOfAFighterNotPickedUpChangeNothing) {
  BootRun({{10, 0}, {11, 0}});
  Ref<Player> p = At(10);
  const Vector3 before = p->transform()->position();
  const std::string file = MainFile();
  PointerEventData ev;
  ev.position = Screen(Actors()->GetPlayerPosByPosIndex(11));
  p->OnDrag(ev);
  p->OnEndDrag(ev);
  backend.StepFrames(30);
  EXPECT_EQ(p->transform()->position(), before);
  EXPECT_EQ(Grid(), "10:0 11:0");  // no merge into the fighter under the pointer
  EXPECT_EQ(MainFile(), file);

  // While another fighter is held over a partner, an end-drag reaching this one merges nothing.
  BootRun({{10, 0}, {11, 0}, {12, 0}});
  InputInjector::SetPointer(FighterPoint(10), true);
  backend.Step();
  for (int i = 1; i <= 12; ++i) {
    InputInjector::SetPointer(Vector2::Lerp(FighterPoint(10), FighterPoint(11), i / 12.0f), true);
    backend.Step();
  }
  ASSERT_TRUE(Actors()->CanMerge());
  At(12)->OnEndDrag(ev);
  EXPECT_EQ(Grid(), "10:0 11:0 12:0");
  InputInjector::SetPointer(FighterPoint(11), false);
  backend.Step();
  EXPECT_EQ(Grid(), "12:0 11:1");  // the held one merges on its own release
}

}  // namespace
}  // namespace tl::test
