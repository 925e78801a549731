// The actor registry and the fighters in the merge phase: cells, the saved grid, the
// drag-and-merge gesture through the pointer, the body tweens, the groups at the start.
#include <gtest/gtest.h>

#include "MainSceneFixture.h"
#include "actors/PlayerGroup.h"

using namespace tl;
using namespace tl::test;

namespace {
class MergeTest : public MainSceneFixture {
 protected:
  // Counts the effects alive now. An effect leaves the container once it has played out, so the
  // tests take a count before an action and compare soon after it.
  int FxCount() { return Actors()->fxContainer->childCount(); }
};
}  // namespace

// Cells run along x first, five to a row, then up z: cell 7 is row 1, column 2, which gives x -2 +
// 2 = 0 and z 1.
TEST_F(MergeTest, CellPositionsAndNearestCells) {
  Boot();
  auto a = Actors();
  struct { int cell; float x, z; } cells[] = {{0, -2, 0}, {4, 2, 0}, {7, 0, 1}, {12, 0, 2}, {14, 2, 2}};
  for (auto c : cells) {
    Vector3 p = a->GetPlayerPosByPosIndex(c.cell);
    EXPECT_FLOAT_EQ(p.x, c.x) << c.cell;
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    EXPECT_FLOAT_EQ(p.z, c.z) << c.cell;
  }
  // The two half-way points pin how ties round. x 0.5 is column 2.5 and goes down to 2, while x
  // 1.5 is column 3.5 and goes up to 4, so a tie takes the even column. Points outside are held to
  // the edge row and column, and 1e30, far beyond the range of an int, must still end in cell 14.
  struct { Vector3 p; int cell; } nearest[] = {
      {{0.49f, 0, 0}, 2}, {{0.5f, 0, 0}, 2}, {{1.5f, 0, 0}, 4}, {{-2.5f, 0, 0}, 0},
      {{-3.7f, 0, 5}, 10}, {{9, 0, -4}, 4}, {{1e30f, 0, 1e30f}, 14}};
  for (auto n : nearest) EXPECT_EQ(a->GetNearestPosIndex(n.p), n.cell) << n.p.x << "," << n.p.z;
}

TEST_F(MergeTest, NewPlayerGetsSeededFightersInRandomCells) {
  Boot(R"({"ActorManager":{"initPlayerCount":3}})");
  auto& list = Actors()->playerLists;
  ASSERT_EQ(list.size(), 3u);
  std::set<int> cells;
  for (auto& p : list) {
    EXPECT_EQ(p->tier, 0);
    cells.insert(p->posIndex);
  }
  EXPECT_EQ(cells.size(), 3u);
  EXPECT_EQ(SavedGrid(), Grid());
  // Over many seeds every cell is chosen.
  std::set<int> seen;
  // Each round must look like a first start: engine and storage are reset and the save file is
  // removed, or the grid of the round before would be loaded instead of drawn. The seed is set
  // before Boot because the cell is drawn during it. With even odds, 200 draws miss a given cell
  // about once in a million.
  for (int seed = 0; seed < 200; ++seed) {
    Engine::Reset();
    PomeloStorageManager::Reset();
    std::remove(dir.File("Main_Data.pomelo").c_str());
    Random::InitState(seed);
    Boot();
    ASSERT_EQ(Actors()->playerLists.size(), 1u);
    seen.insert(Actors()->playerLists[0]->posIndex);
  }
  EXPECT_EQ(seen.size(), 15u);
}

TEST_F(MergeTest, RestoreKeepsOrderAndADamagedGridLoadsTheLastGoodCopy) {
  // A good grid, then a damaged one written over it; the good one becomes the last good copy.
  auto save = [](std::vector<PlayerInfo> infos) {
    PomeloStorageManager::Save(PomeloStorageFilename::Main_Data, "PLAYER_INFO",
                               PlayerInfoWrapper{infos});
    PomeloStorageManager::Checkpoint();
  };
  save({{12, 1}, {3, 0}, {7, 2}});
  // Holds four faults: cell 99 and cell -1 lie outside 0 to 14, cell 3 comes twice, and tier 42
  // does not exist. The log names cell 99, the first of them in list order. The sound entries are
  // not salvaged; the whole earlier grid is loaded.
  save({{12, 1}, {3, 0}, {99, 0}, {7, 2}, {3, 1}, {5, 42}, {-1, 0}});
  PomeloStorageManager::Reset();
  Boot();
  // The order is that of the save, not of the cells, so a restore that sorted by cell would fail
  // here.
  EXPECT_EQ(Grid(), "12:1 3:0 7:2");
  EXPECT_EQ(SavedGrid(), "12:1 3:0 7:2");
  EXPECT_TRUE(logs.Contains("is damaged (a damaged value: PLAYER_INFO holds cell 99)"));
  EXPECT_TRUE(logs.Contains("Loaded the last good copy of Main_Data"));
  EXPECT_EQ(At(12)->maxHp, Stage()->GetPlayerParams(1).hp);
  EXPECT_EQ(At(12)->text_debug->text, "2");  // the level, tier + 1
  Vector3 p = At(7)->transform()->position();
  EXPECT_FLOAT_EQ(p.x, 0.0f);
  EXPECT_FLOAT_EQ(p.z, 1.0f);
}

TEST_F(MergeTest, SameTiersMerge) {
  SaveGrid({{0, 0}, {6, 1}, {12, 0}});
  Boot();
  int fx = FxCount();
  DragToCell(0, 12);
  EXPECT_EQ(Grid(), "6:1 12:1");
  EXPECT_EQ(SavedGrid(), "6:1 12:1");
  Ref<Player> merged = At(12);
  EXPECT_EQ(merged->currentHp, Stage()->GetPlayerParams(1).hp);
  EXPECT_EQ(FxCount(), fx + 1);
  // The new effect is the last child, so the count taken before the merge is its index. It stands
  // one unit above cell 12, the cell merged into, not the one the drag began in.
  Vector3 fxPos = Actors()->fxContainer->GetChild(fx)->position();
  EXPECT_FLOAT_EQ(fxPos.y, 1.0f);
  EXPECT_FLOAT_EQ(fxPos.z, 2.0f);
  EXPECT_FALSE(Actors()->IsGrabbed());
  // The pop swings the body's scale and ends where it began.
  Vector3 start = Actors()->GetPlayerTemplate(1)->_body->localScale();
  bool swung = false;
  for (int i = 0; i < 30; ++i) {
    backend.Step();
    swung = swung || merged->_body->localScale() != start;
  }
  EXPECT_TRUE(swung);
  EXPECT_FALSE(merged->BodyTween().IsActive());
  EXPECT_EQ(merged->_body->localScale(), start);
  // Merged again with the other tier-1 fighter.
  DragToCell(6, 12);
  EXPECT_EQ(Grid(), "12:2");
}

TEST_F(MergeTest, OtherTierOrHighestTierGoesHome) {
  // Two fighters of the top tier match each other, but there is no tier above for them to become,
  // so the drag must end like one between unequal tiers.
  int top = MainScene::kFighterTiers - 1;
  SaveGrid({{0, 0}, {1, 1}, {10, top}, {11, top}});
  Boot();
  DragToCell(0, 1);
  EXPECT_EQ(Grid(), "0:0 1:1 10:" + std::to_string(top) + " 11:" + std::to_string(top));
  EXPECT_FLOAT_EQ(At(0)->transform()->position().x, -2.0f);
  DragToCell(10, 11);
  EXPECT_EQ(At(10)->tier, top);
  EXPECT_EQ(At(11)->tier, top);
  EXPECT_FLOAT_EQ(At(10)->transform()->position().z, 2.0f);
}

TEST_F(MergeTest, DropsIntoFreeCellsOwnCellAndBeyondTheGrid) {
  SaveGrid({{0, 0}, {4, 0}});
  Boot();
  DragToCell(0, 7);
  EXPECT_EQ(Grid(), "7:0 4:0");
  EXPECT_EQ(SavedGrid(), "7:0 4:0");
  Vector3 p = At(7)->transform()->position();
  EXPECT_FLOAT_EQ(p.x, 0.0f);
  EXPECT_FLOAT_EQ(p.y, 0.0f);
  EXPECT_FLOAT_EQ(p.z, 1.0f);
  // Own cell: back home.
  DragToCell(7, 7);
  EXPECT_EQ(Grid(), "7:0 4:0");
  // Beyond the grid: the nearest edge cell (x 5, z 1 -> cell 9).
  DragToGround(7, Vector3(5.0f, 0.0f, 1.0f));
  EXPECT_EQ(Grid(), "9:0 4:0");
  // Beyond the grid where the edge cell is taken (4): home.
  DragToGround(9, Vector3(6.0f, 0.0f, -3.0f));
  EXPECT_EQ(Grid(), "9:0 4:0");
  EXPECT_FLOAT_EQ(At(9)->transform()->position().x, 2.0f);
  EXPECT_FLOAT_EQ(At(9)->transform()->position().z, 1.0f);
}

TEST_F(MergeTest, TapLiftsAndDropsHome) {
  SaveGrid({{2, 0}});
  Boot();
  std::string before = MainFile();
  Tap(2);
  EXPECT_EQ(Grid(), "2:0");
  EXPECT_FALSE(Actors()->IsGrabbed());
  // The collider is off while a fighter is held, so every way of letting go has to switch it on
  // again.
  EXPECT_TRUE(At(2)->_collider->enabled());
}

TEST_F(MergeTest, BodyRisesWhileGrabbedAndFallsOnTheDrop) {
  SaveGrid({{2, 0}});
  Boot();
  Ref<Player> p = At(2);
  InputInjector::SetPointer(FighterPoint(2), true);
  backend.Step();
  EXPECT_TRUE(Actors()->IsGrabbed());
  EXPECT_FALSE(p->_collider->enabled());
  // Out-elastic overshoots above 1 on the way.
  float highest = 0.0f;
  // The height is sampled each frame because the overshoot shows only on the way; after these 48
  // frames (0.8 s) the body rests at 1.
  for (int i = 0; i < 48; ++i) {
    backend.Step();
    highest = std::max(highest, p->_body->localPosition().y);
  }
  EXPECT_GT(highest, 1.0f);
  EXPECT_NEAR(p->_body->localPosition().y, 1.0f, 1e-4f);
  InputInjector::SetPointer(FighterPoint(2), false);
  backend.Step();
  EXPECT_FALSE(Actors()->IsGrabbed());
  backend.StepFrames(21);  // 0.35 s
  EXPECT_NEAR(p->_body->localPosition().y, 0.0f, 1e-4f);
  EXPECT_FALSE(p->BodyTween().IsActive());
}

TEST_F(MergeTest, StartHandsFightersToTheirLanes) {
  SaveGrid({{2, 0}, {12, 1}, {7, 0}});
  Boot();
  ASSERT_TRUE(Click(Stage()->startPanel->button_start));
  EXPECT_EQ(Stage()->Phase(), StagePhase::Running);
  EXPECT_TRUE(Stage()->isRunning);
  EXPECT_FALSE(Stage()->startPanel->gameObject()->activeSelf());
  EXPECT_TRUE(Stage()->vcam_run_warrior->activeSelf());
  auto& groups = Actors()->groupLists;
  ASSERT_EQ(groups.size(), 5u);
  const auto& lane2 = groups[2]->Players();
  // The lane is the cell modulo 5, so cells 2, 7 and 12 share lane 2. The group lists them from
  // the front row back, whatever their order in the save (2, 12, 7).
  ASSERT_EQ(lane2.size(), 3u);
  EXPECT_EQ(lane2[0]->posIndex, 12);
  EXPECT_EQ(lane2[1]->posIndex, 7);
  EXPECT_EQ(lane2[2]->posIndex, 2);
  EXPECT_EQ(groups[2]->groupAtk, At(2)->atk + At(7)->atk + At(12)->atk);
  EXPECT_TRUE(groups[2]->isActive);
  for (int i : {0, 1, 3, 4}) {
    EXPECT_FALSE(groups[i]->isActive);
    EXPECT_FALSE(groups[i]->gameObject()->activeSelf());
  }
  // Labels hide at the start; fighters cannot be picked up during the run.
  EXPECT_FALSE(At(2)->text_debug->gameObject()->activeSelf());
  DragToCell(2, 0);
  EXPECT_EQ(Grid(), "2:0 12:1 7:0");
}

TEST_F(MergeTest, EffectsAndMergeBookkeeping) {
  SaveGrid({{0, 0}, {1, 0}});
  Boot();
  int fx = FxCount();
  // Common effects ignore an index outside their list, whereas a slash effect with a bad index
  // throws.
  Actors()->CreateCommonFx(5, Vector3());
  Actors()->CreateCommonFx(-1, Vector3());
  EXPECT_EQ(FxCount(), fx);
  Actors()->CreateCommonFx(1, Vector3());
  EXPECT_EQ(FxCount(), fx + 1);
  EXPECT_THROW(Actors()->CreateSlashFx(99, Vector3()), std::out_of_range);
  // A refused merge is silent; a merge without a target does nothing.
  Actors()->SetMergeFrom(At(0));
  EXPECT_FALSE(Actors()->DoMerge());
  Actors()->SetMergeTo(At(1));
  EXPECT_TRUE(Actors()->CanMerge());
  EXPECT_TRUE(Actors()->DoMerge());
  EXPECT_EQ(Grid(), "1:1");
  EXPECT_FALSE(Actors()->IsGrabbed());
}

TEST_F(MergeTest, ShotClockFiresOnTheSixthQuarterSecond) {
  Boot();
  Ref<Player> p = Actors()->playerLists[0];
  p->shotInterval = 1.0f;
  p->shotTimer = 0.0f;
  // Quarters are exact in binary, so rounding plays no part. The fourth call brings the clock to
  // 1.0 and the fifth to 1.25, yet neither fires; the shot comes on the call after the interval
  // has been passed. The clock then restarts at 0 and the excess is not carried over.
  for (int i = 1; i <= 5; ++i) EXPECT_FALSE(p->ElapseShotTimer(0.25f)) << i;
  EXPECT_TRUE(p->ElapseShotTimer(0.25f));
  EXPECT_FLOAT_EQ(p->shotTimer, 0.0f);
  p->TakeDamage(25);
  EXPECT_EQ(p->currentHp, Stage()->GetPlayerParams(0).hp - 25);
}

TEST_F(MergeTest, GunnerDeathEffectComesInRealTimeAndRevivalRestores) {
  SaveGrid({{7, 2}});
  Boot("{}", GameMode::Gunner);
  Ref<Player> p = At(7);
  int fx = FxCount();
  p->TakeDamage(p->maxHp + 5);
  // Health is not held at zero: damage of maxHp + 5 leaves -5.
  EXPECT_EQ(p->currentHp, -5);
  // Stopping the game's time proves that the delay before the death effect runs on real time; on
  // game time it would never end.
  Time::SetTimeScale(0.0f);
  p->DoDefeat();
  EXPECT_EQ(p->text_debug->text, "");
  EXPECT_TRUE(p->_animator->GetCurrentAnimatorStateInfo(0).IsName("gun_fail"));
  backend.StepFrames(6);  // 0.1 s
  EXPECT_EQ(FxCount(), fx);
  EXPECT_TRUE(p->shadow->activeSelf());
  backend.StepFrames(7);  // past 0.2 s of real time, though the game's time stands still
  EXPECT_EQ(FxCount(), fx + 1);
  EXPECT_FALSE(p->shadow->activeSelf());
  Time::SetTimeScale(1.0f);

  p->transform()->set_position(Vector3(0.0f, 0.0f, 6.0f));  // where it fell
  // Hides the label first, so that its being visible below can only come from DoRespawn.
  p->ShowLv(false);
  p->DoRespawn();
  EXPECT_EQ(p->currentHp, p->maxHp);
  EXPECT_EQ(p->text_debug->text, "3");
  EXPECT_TRUE(p->text_debug->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(p->transform()->position().z, 1.0f);
  EXPECT_TRUE(p->shadow->activeSelf());
  // The death effect counted above is still playing and makes up the first of the three.
  EXPECT_EQ(FxCount(), fx + 3);  // merge pop and respawn effects
  EXPECT_TRUE(p->_animator->GetCurrentAnimatorStateInfo(0).IsName("gun_MargeIdle"));
}

TEST_F(MergeTest, WarriorDeathAndHpLabels) {
  SaveGrid({{7, 0}});
  // With this setting the label shows the health left instead of the level, so it has to change
  // with each hit.
  Boot(R"({"StageManager":{"PLAYER_TEXT_TYPE":"HP"}})");
  Ref<Player> p = At(7);
  EXPECT_EQ(p->text_debug->text, std::to_string(p->maxHp));
  p->TakeDamage(3);
  EXPECT_EQ(p->text_debug->text, std::to_string(p->maxHp - 3));
  p->DoDefeat();
  EXPECT_TRUE(p->_animator->GetCurrentAnimatorStateInfo(0).IsName("Sword And Shield Death"));
  p->PlayAnim(static_cast<PlayerAnimType>(42), 0.0f);  // outside the enumeration: nothing
  EXPECT_TRUE(p->_animator->GetCurrentAnimatorStateInfo(0).IsName("Sword And Shield Death"));
}
