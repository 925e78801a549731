// Main paths of the stage that no other test holds: the run camera of each mode, the label
// settings, the empty cell a purchase takes, the pop of a bought fighter, the floor mats, the
// enemies' cross-fade on revival and the coins saved at the end of a run.
#include <map>
#include <set>

#include "RunFixture.h"

namespace tl::test {
namespace {

// Every lane meets an enemy that nothing kills and that kills a fighter in a few answers.
const char* kLoss = R"({"StageManager": {
  "WARRIOR_PARAMS": [{"hp": 10, "atk": 5}],
  "WARRIOR_ENEMY_PARAMS": [{"hp": 100000, "atk": 50, "coin": 1}],
  "GUNNER_PARAMS": [{"hp": 10, "atk": 1, "interval": 0.5, "withCartridge": false}],
  "GUNNER_ENEMY_PARAMS": [{"hp": 100000, "atk": 0, "coin": 1}],
  "WARRIOR_STAGE_DATA": [{"stageName": "l", "LvInRowData": ["1,1,1,1,1"]}],
  "GUNNER_STAGE_DATA": [{"stageName": "l", "LvInRowData": ["1,1,1,1,1"]}]}})";

class MainPathTest : public RunFixture {
 protected:
  int SavedCoins() {
    PomeloStorageManager::Reset();
    return PomeloStorageManager::LoadOrDefault<int>(PomeloStorageFilename::Main_Data, "COIN_NUM", -1);
  }
  static bool Shown(const Ref<TextMesh>& label) { return label && label->gameObject()->activeSelf(); }
};

class RunCamTest : public MainPathTest, public ::testing::WithParamInterface<GameMode> {};

TEST_P(RunCamTest, TheModesRunCameraIsOnExactlyWhileRunning) {
  const bool gunner = GetParam() == GameMode::Gunner;
  BootRun({{12, 0}}, kLoss, GetParam());
  const Ref<GameObject>& own = gunner ? Stage()->vcam_run_gunner : Stage()->vcam_run_warrior;
  const Ref<GameObject>& other = gunner ? Stage()->vcam_run_warrior : Stage()->vcam_run_gunner;
  const bool otherWas = other->activeSelf();
  EXPECT_FALSE(own->activeSelf());
  StartRun();
  EXPECT_TRUE(Stage()->isRunning);
  EXPECT_TRUE(own->activeSelf());
  EXPECT_EQ(other->activeSelf(), otherWas);  // the other mode's camera is not touched
  ASSERT_GT(Until([&] { return Phase() == "lost"; }), 0);
  EXPECT_TRUE(own->activeSelf());  // still the one in view while the loss waits
  ASSERT_GT(Until([&] { return Phase() == "preparing"; }), 0);
  EXPECT_FALSE(Stage()->isRunning);
  EXPECT_FALSE(own->activeSelf());
  EXPECT_EQ(other->activeSelf(), otherWas);
}

INSTANTIATE_TEST_SUITE_P(Modes, RunCamTest, ::testing::Values(GameMode::Warrior, GameMode::Gunner),
                         [](const auto& info) {
                           return std::string(info.param == GameMode::Gunner ? "Gunner" : "Warrior");
                         });

// PLAYER_TEXT_VISIBLE, ENEMY_TEXT_VISIBLE, PLAYER_TEXT_VISIBLE_ON_START.
using Labels = std::tuple<bool, bool, bool>;
class LabelTest : public MainPathTest, public ::testing::WithParamInterface<Labels> {};

TEST_P(LabelTest, SettingsShowAndHideTheLabels) {
  const auto [player, enemy, onStart] = GetParam();
  auto b = [](bool v) { return std::string(v ? "true" : "false"); };
  BootRun({{12, 0}}, R"({"StageManager": {"MONEY_INIT": 1000, "PLAYER_TEXT_VISIBLE": )" + b(player) +
                         R"(, "ENEMY_TEXT_VISIBLE": )" + b(enemy) +
                         R"(, "PLAYER_TEXT_VISIBLE_ON_START": )" + b(onStart) + "}}");
  EXPECT_EQ(Shown(At(12)->text_debug), player);
  ASSERT_TRUE(Buy());
  for (const auto& p : Actors()->playerLists) EXPECT_EQ(Shown(p->text_debug), player) << p->posIndex;
  ASSERT_FALSE(Actors()->enemyLists.empty());
  for (const auto& e : Actors()->enemyLists) EXPECT_EQ(Shown(e->text_debug), enemy);
  StartRun();
  // Starting hides the running fighters' labels unless they stay on for the run.
  for (const auto& p : Actors()->playerLists)
    EXPECT_EQ(Shown(p->text_debug), player && onStart) << p->posIndex;
  for (const auto& e : Actors()->enemyLists) EXPECT_EQ(Shown(e->text_debug), enemy);
}

INSTANTIATE_TEST_SUITE_P(Settings, LabelTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool(), ::testing::Bool()));

TEST_F(MainPathTest, EmptyCellIsChosenUniformlyAmongTheFreeOnes) {
  // Cells 0 and 14 are free, so a choice that misses either end of the list shows.
  std::vector<PlayerInfo> grid;
  for (int c = 1; c < 14; ++c)
    if (c != 5 && c != 9) grid.push_back({c, 0});
  BootRun(grid);
  const std::set<int> free = {0, 5, 9, 14};
  std::map<int, int> seen;
  const int draws = 4000;
  for (int i = 0; i < draws; ++i) {
    int cell = Actors()->GetOneEmptyPosIndex();
    ASSERT_TRUE(free.count(cell)) << cell;
    ++seen[cell];
  }
  // 1,000 expected per cell; the standard deviation is about 27.
  for (int cell : free) EXPECT_NEAR(seen[cell], draws / 4, 150) << cell;

  // Purchases fill exactly the free cells; then there is none.
  Stage()->coinNum = 100000;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Buy());
  std::set<int> cells;
  for (const auto& p : Actors()->playerLists) cells.insert(p->posIndex);
  EXPECT_EQ(cells.size(), 15u);
  EXPECT_EQ(Actors()->playerLists.size(), 15u);
  EXPECT_EQ(Actors()->GetOneEmptyPosIndex(), -1);
  EXPECT_FALSE(Buy());
}

TEST_F(MainPathTest, BoughtFighterPopsAndSettles) {
  BootRun({{0, 0}}, R"({"StageManager": {"MONEY_INIT": 1000}})");
  const Vector3 rest = Actors()->GetPlayerTemplate(0)->_body->localScale();
  ASSERT_TRUE(Buy());  // two frames into the pop
  Ref<Player> bought = Actors()->playerLists.back();
  ASSERT_NE(bought->posIndex, 0);
  float widest = (bought->_body->localScale() - rest).magnitude();
  // The punch lasts 0.4 s: it swings around the rest scale, by at most 0.1, and ends there.
  for (int i = 0; i < 24; ++i) {
    backend.Step();
    const float off = (bought->_body->localScale() - rest).magnitude();
    widest = std::max(widest, off);
    EXPECT_LE(off, 0.1f * std::sqrt(3.0f) + 1e-4f);
  }
  EXPECT_GT(widest, 0.01f);
  backend.StepFrames(2);
  EXPECT_EQ(bought->_body->localScale(), rest);
  // The fighter that was there before did not pop.
  EXPECT_EQ(At(0)->_body->localScale(), rest);
}

TEST_F(MainPathTest, MatsLieUnderEveryCellInCellOrder) {
  BootRun({}, R"({"ActorManager": {"playerInterval_x": 1.5, "playerInterval_z": 1.25,
                                   "playerStartPos_z": -3.0}})");
  const auto& mats = Stage()->matContainer;
  ASSERT_EQ(mats->childCount(), 15);
  for (int p = 0; p < 15; ++p) {
    Ref<Transform> mat = mats->GetChild(p);
    const Vector3 cell = Actors()->GetPlayerPosByPosIndex(p);
    EXPECT_FLOAT_EQ(mat->position().x, cell.x) << p;
    EXPECT_FLOAT_EQ(mat->position().y, 0.0f) << p;
    EXPECT_FLOAT_EQ(mat->position().z, cell.z) << p;
    EXPECT_EQ(mat->rotation(), Quaternion::identity()) << p;
  }
  EXPECT_FLOAT_EQ(mats->GetChild(0)->position().x, -3.0f);
  EXPECT_FLOAT_EQ(mats->GetChild(14)->position().z, -3.0f + 2 * 1.25f);
}

TEST_F(MainPathTest, RevivedEnemiesCrossFadeToIdleOverHalfASecond) {
  BootRun({{12, 0}}, kLoss);
  StartRun();
  ASSERT_GT(Until([&] { return Phase() == "lost"; }), 0);
  ASSERT_GT(Until([&] { return Phase() == "preparing"; }), 0);
  const auto& animator = EnemyAt(0, 2)->_animator;
  ASSERT_TRUE(animator);
  // 0.5 s is 32 frames of 1/64 s; the revival happened during the frame just stepped.
  int frames = 0;
  while (animator->IsInTransition(0) && frames < 64) {
    backend.Step();
    ++frames;
  }
  EXPECT_GE(frames, 30);
  EXPECT_LE(frames, 33);
  EXPECT_TRUE(InState(animator, "EnemyIdle"));
}

// A run's end saves the coins even when nothing saved them during the run: a win after the
// last kill, and a loss without any.
struct CoinCase {
  const char* name;
  const char* patch;
  std::vector<PlayerInfo> grid;
  const char* phase;
};

class EndCoinTest : public MainPathTest, public ::testing::WithParamInterface<CoinCase> {};

TEST_P(EndCoinTest, RunsEndSavesTheCoins) {
  BootRun(GetParam().grid, GetParam().patch);
  StartRun();
  // After every coin the run pays (lane 0's kill and chest in the win), coins change in memory.
  if (std::string(GetParam().phase) == "won") {
    ASSERT_GT(Until([&] { return Group(0)->isGoaled; }), 0);
  }
  ASSERT_EQ(Phase(), "running");
  Stage()->coinNum = 4321;
  ASSERT_GT(Until([&] { return Phase() != "running"; }), 0);
  EXPECT_EQ(Phase(), GetParam().phase);
  EXPECT_EQ(SavedCoins(), 4321);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EndCoinTest,
    ::testing::Values(
        CoinCase{"Won", R"({"StageManager": {
          "WARRIOR_PARAMS": [{"hp": 20, "atk": 5}],
          "WARRIOR_ENEMY_PARAMS": [{"hp": 1, "atk": 5, "coin": 3}, {"hp": 100000, "atk": 5, "coin": 1}],
          "WARRIOR_STAGE_DATA": [{"stageName": "w", "LvInRowData": ["1,2,2,2,2"]}]}})",
                 {{10, 0}, {11, 0}}, "won"},
        CoinCase{"Lost", kLoss, {{10, 0}, {11, 0}}, "lost"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tl::test
