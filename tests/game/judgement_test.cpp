// The end of a run: judgement after the last group, the result panel, the restart after a lost
// run, coins kept, the grid unchanged, and the next stage after the reload.
#include "RunFixture.h"

namespace tl::test {
namespace {

// Lane 0 meets an enemy that dies at the first blow; lanes 1 to 4 meet enemies that cannot be
// killed and take four answers of 5 to defeat a fighter of 20 HP. Chest first, defeats later.
const char* kMixed = R"({"StageManager": {
  "WARRIOR_PARAMS": [{"hp": 20, "atk": 5}],
  "WARRIOR_ENEMY_PARAMS": [{"hp": 1, "atk": 5, "coin": 3}, {"hp": 100000, "atk": 5, "coin": 1}],
  "WARRIOR_STAGE_DATA": [{"stageName": "j", "LvInRowData": ["1,2,2,2,2"]}]}})";

class JudgementTest : public RunFixture {
 protected:
  std::size_t EndGames() { return logs.Count(LogLevel::Info, "EndGame called."); }
  int SavedStage() {
    PomeloStorageManager::Reset();
    return PomeloStorageManager::LoadOrDefault<int>(PomeloStorageFilename::Main_Data, "STAGE_NUM", 1);
  }
};

TEST_F(JudgementTest, ChestThenDefeatsIsAWinJudgedAfterTheLastGroupAndTheResultComesOneSecondLater) {
  BootRun({{10, 0}, {11, 0}, {12, 0}, {13, 0}, {14, 0}}, kMixed);
  StartRun();
  EXPECT_EQ(Phase(), "running");
  ASSERT_GT(Until([&] { return Group(0)->isGoaled; }), 0);
  EXPECT_TRUE(ChestAt(0)->IsOpen());
  EXPECT_TRUE(Stage()->isGoaled);
  EXPECT_EQ(EndGames(), 0u);  // four groups are still fighting
  EXPECT_EQ(Phase(), "running");
  ASSERT_GT(Until([&] { return Phase() != "running"; }), 0);
  for (int lane = 1; lane < 5; ++lane) EXPECT_TRUE(Group(lane)->isDefeated);
  EXPECT_EQ(EndGames(), 1u);
  EXPECT_EQ(Phase(), "won");
  EXPECT_EQ(Stage()->stageNum, 2);
  EXPECT_EQ(SavedStage(), 2);

  // The result panel follows 1 s later in real time, even with the game stopped.
  Time::SetTimeScale(0.0f);
  EXPECT_EQ(Until([&] { return Stage()->resultPanel->gameObject()->activeSelf(); }), 64);
  EXPECT_EQ(Phase(), "result");
  EXPECT_FALSE(Stage()->startPanel->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(Actors()->runCamTarget->position().z, Group(0)->transform()->position().z);
  EXPECT_TRUE(InState(At(10)->_animator, "Victory"));
  EXPECT_EQ(EndGames(), 1u);
}

TEST_F(JudgementTest, LostRunRestartsAfterRestartDurationKeepingCoinsAndTheGrid) {
  // Lane 0 kills its first enemy (3 coins) and dies at the second row; lane 2 dies at once.
  BootRun({{10, 0}, {12, 0}, {7, 0}}, R"({"StageManager": {
    "WARRIOR_PARAMS": [{"hp": 20, "atk": 5}],
    "WARRIOR_ENEMY_PARAMS": [{"hp": 1, "atk": 5, "coin": 3}, {"hp": 100000, "atk": 50, "coin": 1}],
    "WARRIOR_STAGE_DATA": [{"stageName": "l", "LvInRowData": ["1,2,2,2,2", "2,2,2,2,2"]}]}})");
  std::string grid = Grid();
  int coins = Stage()->coinNum;
  int price = Stage()->GetPlayerCost();
  StartRun();
  EXPECT_FALSE(Group(1)->gameObject()->activeSelf());  // no fighters: off, inactive from the start
  ASSERT_GT(Until([&] { return Phase() == "lost"; }), 0);
  EXPECT_EQ(EndGames(), 1u);
  EXPECT_EQ(Stage()->coinNum, coins + 3);
  EXPECT_FALSE(EnemyAt(0, 0)->IsAlive());
  PomeloStorageManager::Reset();
  EXPECT_EQ(PomeloStorageManager::LoadOrDefault<int>(PomeloStorageFilename::Main_Data, "COIN_NUM", 0),
            coins + 3);

  // restartDuration (1.5 s) later, in real time: 96 frames of 1/64 s.
  EXPECT_EQ(Until([&] { return Phase() == "preparing"; }), 96);
  EXPECT_EQ(logs.Count(LogLevel::Info, "RestartGame called."), 1u);
  EXPECT_TRUE(Stage()->startPanel->gameObject()->activeSelf());
  EXPECT_EQ(Stage()->startPanel->text_coin->text, std::to_string(price));
  EXPECT_FALSE(Stage()->isRunning);
  EXPECT_FALSE(Stage()->vcam_run_warrior->activeSelf());
  EXPECT_EQ(Stage()->stageNum, 1);
  EXPECT_EQ(Grid(), grid);
  for (const auto& p : Actors()->playerLists) {
    EXPECT_EQ(p->currentHp, 20);
    Vector3 cell = Actors()->GetPlayerPosByPosIndex(p->posIndex);
    EXPECT_FLOAT_EQ(p->transform()->position().x, cell.x);
    EXPECT_FLOAT_EQ(p->transform()->position().z, cell.z);
    EXPECT_EQ(p->transform()->parent(), Actors()->playerContainer);
  }
  for (int lane = 0; lane < 5; ++lane) {
    auto g = Group(lane);
    EXPECT_TRUE(g->gameObject()->activeSelf());
    EXPECT_FALSE(g->isActive || g->isMoving || g->isFighting || g->isDefeated || g->isGoaled);
    EXPECT_TRUE(g->Players().empty());
    EXPECT_FLOAT_EQ(g->transform()->position().z, 2.0f);
  }
  for (const auto& e : Actors()->enemyLists) {
    EXPECT_TRUE(e->IsAlive());
    EXPECT_EQ(e->currentHp, e->maxHp);
    EXPECT_TRUE(e->_collider->enabled());
  }

  // The same stage can be played again, and the coins survive a restart of the app.
  StartRun();
  EXPECT_EQ(Phase(), "running");
  EXPECT_EQ(Group(0)->Players().size(), 1u);
  Engine::Reset();
  PomeloStorageManager::Reset();
  BootRun({}, "{}");
  EXPECT_EQ(Stage()->coinNum, coins + 3);
  EXPECT_EQ(Grid(), grid);
}

TEST_F(JudgementTest, NextButtonReloadsTheSceneOnTheNextStageWithTheGridFromBeforeTheRun) {
  BootRun({{12, 1}, {7, 0}, {3, 0}});
  std::string grid = Grid();
  EXPECT_EQ(Stage()->text_stage->text, "Stage1");
  StartRun();
  ASSERT_GT(Until([&] { return Phase() == "result"; }), 0);
  int coins = Stage()->coinNum;
  const void* before = Stage().BlockId();
  ASSERT_TRUE(Click(Stage()->resultPanel->button_next));
  // The screen fades out first; the scene reloads at the end of the fade.
  ASSERT_GT(Until([&] { return Stage().BlockId() != before; }), 0);
  backend.Step();
  EXPECT_EQ(Stage()->stageNum, 2);
  EXPECT_EQ(Stage()->text_stage->text, "Stage2");
  EXPECT_EQ(Phase(), "preparing");
  EXPECT_EQ(Grid(), grid);
  EXPECT_EQ(Stage()->coinNum, coins);
  EXPECT_EQ(Actors()->enemyLists.size(), 10u);  // layout 1 has two rows
  EXPECT_TRUE(Stage()->startPanel->gameObject()->activeSelf());
  EXPECT_FALSE(Stage()->resultPanel->gameObject()->activeSelf());
}

TEST_F(JudgementTest, StageWithEveryEnemyDeadIsWonAtTheChests) {
  BootRun({{10, 0}, {14, 0}});
  backend.Step();
  for (const auto& e : Actors()->enemyLists) e->TakeDamage(1000000);
  StartRun();
  ASSERT_GT(Until([&] { return Phase() == "won"; }), 0);
  EXPECT_TRUE(Group(0)->isGoaled);
  EXPECT_TRUE(Group(4)->isGoaled);
  EXPECT_TRUE(ChestAt(0)->IsOpen());
  EXPECT_FALSE(ChestAt(2)->IsOpen());
  EXPECT_EQ(Errors(), 0u);
}

// The shipped scene always reaches a judgement: groups stop only at chests or by defeat.
struct Shipped {
  GameMode mode;
  int stage;
  std::vector<PlayerInfo> grid;
};

class ShippedSceneTest : public RunFixture, public ::testing::WithParamInterface<Shipped> {};

TEST_P(ShippedSceneTest, RunEndsInAJudgement) {
  const Shipped& s = GetParam();
  if (s.stage > 1) {
    PomeloStorageManager::Save(PomeloStorageFilename::Main_Data, "STAGE_NUM", s.stage);
    PomeloStorageManager::Reset();
  }
  BootRun(s.grid, "{}", s.mode);
  StartRun();
  ASSERT_GT(Until([&] { return Phase() != "running"; }, 64 * 300), 0);
  EXPECT_TRUE(Phase() == "won" || Phase() == "lost");
  for (int lane = 0; lane < 5; ++lane) {
    auto g = Group(lane);
    EXPECT_TRUE(g->isGoaled || g->isDefeated || g->Players().empty()) << "lane " << lane;
  }
  EXPECT_EQ(Errors(), 0u);
}

std::vector<PlayerInfo> FullGrid(int tier) {
  std::vector<PlayerInfo> g;
  for (int c = 0; c < 15; ++c) g.push_back({c, tier});
  return g;
}

INSTANTIATE_TEST_SUITE_P(
    BothModes, ShippedSceneTest,
    ::testing::Values(Shipped{GameMode::Warrior, 1, {{3, 0}}}, Shipped{GameMode::Gunner, 1, {{3, 0}}},
                      Shipped{GameMode::Warrior, 1, FullGrid(0)}, Shipped{GameMode::Gunner, 1, FullGrid(0)},
                      Shipped{GameMode::Warrior, 5, FullGrid(2)}, Shipped{GameMode::Gunner, 5, FullGrid(2)},
                      Shipped{GameMode::Warrior, 10, {{12, 7}, {0, 0}}},
                      Shipped{GameMode::Gunner, 10, {{12, 7}, {0, 0}}}));

}  // namespace
}  // namespace tl::test
