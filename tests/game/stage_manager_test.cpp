// Stage start-up, tuning lookups, coins and prices of the stage controller.
#include <gtest/gtest.h>

#include "MainSceneFixture.h"
#include "actors/Chest.h"
#include "actors/Enemy.h"

using namespace tl;
using namespace tl::test;

namespace {

// Checks the stage controller at two levels. The price and lookup tests set fields on a bare
// controller and call its methods directly; the others boot the main scene and read the result
// from the controller, its panels and the actor lists. Tests that need a particular save write it
// before Boot(), because start-up is where the stage number, coins and grid are taken from
// storage. Purchases go through Buy(), whose result tells whether a fighter was bought.
class StageTest : public MainSceneFixture {};

// A bare controller for the arithmetic; no scene needed.
Ref<StageManager> BareStage() {
  return GameObject::Create("Stage")->AddComponent<StageManager>();
}

}  // namespace

TEST_F(StageTest, LinearAndExponentialPrices) {
  Ref<StageManager> s = BareStage();
  // The linear price is 15 plus 3 for each earlier purchase, so n = 3 gives 15 + 9 = 24.
  int linear[] = {15, 18, 21, 24};
  for (int n = 0; n < 4; ++n) {
    s->purchaseNum = n;
    EXPECT_EQ(s->GetPlayerCost(), linear[n]) << n;
  }
  s->PLAYER_COST_CALC_FLAG = true;
  // Here the price is 15 * 1.04^n rounded to the nearest integer: n = 2 gives 16.224, so 16 again,
  // and n = 4 gives 17.55, so 18. Neighbouring purchases can therefore cost the same.
  int exponential[] = {15, 16, 16, 17, 18, 18, 19, 20, 21, 21, 22};
  for (int n = 0; n <= 10; ++n) {
    s->purchaseNum = n;
    EXPECT_EQ(s->GetPlayerCost(), exponential[n]) << n;
  }
  // Ties go to the even integer.
  s->purchaseNum = 3;
  // A base of 1 makes the power 1 whatever purchaseNum is, so the price is coefficient A itself
  // and lands exactly on a half.
  s->PLAYER_COST_CALC_COEF_B = 1.0f;
  s->PLAYER_COST_CALC_COEF_A = 2.5f;
  EXPECT_EQ(s->GetPlayerCost(), 2);
  s->PLAYER_COST_CALC_COEF_A = 3.5f;
  EXPECT_EQ(s->GetPlayerCost(), 4);
  // Prices too large for an int are held at the largest one instead of wrapping.
  s->PLAYER_COST_CALC_COEF_A = 15.0f;
  s->PLAYER_COST_CALC_COEF_B = 1.04f;
  s->purchaseNum = 2000;
  EXPECT_EQ(s->GetPlayerCost(), std::numeric_limits<int>::max());
  s->PLAYER_COST_CALC_FLAG = false;
  // Five steps of 1000000000 exceed the int range, so the linear formula needs the same cap as the
  // exponential one.
  s->PLAYER_COST_DIFF = 1000000000;
  s->purchaseNum = 5;
  EXPECT_EQ(s->GetPlayerCost(), std::numeric_limits<int>::max());
}

TEST_F(StageTest, LookupsAndRowTexts) {
  Ref<StageManager> s = BareStage();
  s->WARRIOR_PARAMS = {{10, 1, 0, false, ""}, {20, 2, 0, false, ""}};
  s->GUNNER_PARAMS = {{5, 3, 1, true, ""}};
  EXPECT_EQ(s->GetPlayerParams(1).hp, 20);
  EXPECT_EQ(s->GetPlayerParams(7).hp, 20);  // past the table: the last entry
  // The lookup follows gameMode: index 0 now reads the gunner table, with 5 hp instead of the
  // warrior's 10.
  s->gameMode = GameMode::Gunner;
  EXPECT_EQ(s->GetPlayerParams(0).hp, 5);
  EXPECT_FLOAT_EQ(s->GetContactDist(), 0.1f);
  EXPECT_THROW(s->GetEnemyHp(0), std::out_of_range);  // empty enemy table

  EXPECT_EQ(StageManager::ParseRowLevels("1,1,2,1,1"), (std::vector<int>{1, 1, 2, 1, 1}));
  // Spaces around a number and an explicit plus sign are accepted, and negative levels pass
  // through unchanged.
  EXPECT_EQ(StageManager::ParseRowLevels(" 3 , -1,+2"), (std::vector<int>{3, -1, 2}));
  // Refused are empty pieces (including the one after a trailing comma), an empty text, trailing
  // characters after a number, and a value beyond int.
  for (const char* bad : {"1,,2", "", "1,x", "1.5", "2,3,", "99999999999"})
    EXPECT_ANY_THROW(StageManager::ParseRowLevels(bad)) << bad;
}

TEST_F(StageTest, FirstStartBuysAndRefusesWithTooFewCoins) {
  Boot();
  auto s = Stage();
  EXPECT_EQ(s->stageNum, 1);
  EXPECT_EQ(s->text_stage->text, "Stage1");
  EXPECT_EQ(s->text_coin->text, "20");
  EXPECT_EQ(s->startPanel->text_coin->text, "15");
  EXPECT_TRUE(s->startPanel->gameObject()->activeSelf());
  EXPECT_FALSE(s->resultPanel->gameObject()->activeSelf());
  ASSERT_EQ(Actors()->playerLists.size(), 1u);  // the seeded fighter

  // The purchase takes 15 of the 20 coins and raises the purchase count to 1, which moves the next
  // price to 15 + 3 = 18.
  ASSERT_TRUE(Buy());
  EXPECT_EQ(s->coinNum, 5);
  EXPECT_EQ(s->text_coin->text, "5");
  EXPECT_EQ(s->startPanel->text_coin->text, "18");
  EXPECT_EQ(Actors()->playerLists.size(), 2u);
  EXPECT_EQ(Actors()->playerLists.back()->tier, 0);

  EXPECT_FALSE(Buy());  // 5 < 18
  EXPECT_EQ(s->coinNum, 5);
  EXPECT_EQ(s->startPanel->text_coin->text, "18");
  EXPECT_EQ(Actors()->playerLists.size(), 2u);

  // Grid, coins and purchase count are in the save file, coins and purchases in float form.
  std::string file = MainFile();
  // The data field is itself JSON stored as a string, hence the escaped quotes inside the expected
  // text.
  EXPECT_NE(file.find(R"({"tag":"COIN_NUM","data":"{\"target\":[5.0]}"})"), std::string::npos)
      << file;
  EXPECT_NE(file.find(R"({"tag":"PURCHASE_NUM","data":"{\"target\":[1.0]}"})"),
            std::string::npos)
      << file;
  EXPECT_EQ(SavedGrid(), Grid());
}

TEST_F(StageTest, PurchaseWithFullGridChangesNothing) {
  std::vector<PlayerInfo> full;
  // Fifteen fighters, one per cell from 0 to 14, leave no free cell.
  for (int c = 0; c < 15; ++c) full.push_back({c, 0});
  SaveGrid(full);
  // 500 coins cover the price of 15 many times over, so the refusal below can only come from the
  // full grid.
  PomeloStorageManager::Save(PomeloStorageFilename::Main_Data, "COIN_NUM", 500.0f);
  PomeloStorageManager::Reset();
  Boot();
  EXPECT_EQ(Stage()->coinNum, 500);  // saved as a float, read as an int
  EXPECT_FALSE(Buy());
  EXPECT_EQ(Stage()->coinNum, 500);
  EXPECT_EQ(Stage()->purchaseNum, 0);
  EXPECT_EQ(Stage()->startPanel->text_coin->text, "15");
  EXPECT_EQ(Actors()->playerLists.size(), 15u);
}

TEST_F(StageTest, StageAfterTheLastLayoutPlaysTheFirstAgain) {
  Boot();
  // The first Boot() only serves to learn how many layouts there are; the second one plays the
  // saved stage.
  const int count = Stage()->GetStageDataCount();
  PomeloStorageManager::Save(PomeloStorageFilename::Main_Data, "STAGE_NUM", count + 1);
  PomeloStorageManager::Reset();
  Boot();
  // The label keeps the real stage number; only the layout lookup wraps round to index 0.
  EXPECT_EQ(Stage()->text_stage->text, "Stage" + std::to_string(count + 1));
  auto layout = Stage()->GetStageData(0);
  EXPECT_EQ(Actors()->enemyLists.size(), layout.LvInRowData.size() * 5);
  EXPECT_EQ(Actors()->chestLists.size(), 5u);
}

TEST_F(StageTest, ExtremeStageNumbersAndLevelsStayInRange) {
  constexpr int kMin = std::numeric_limits<int>::min();
  constexpr int kMax = std::numeric_limits<int>::max();
  // A saved stage below 1 is a damaged file: it is kept aside and stage 1 is played. The
  // lowest level of a row is a tier-0 enemy.
  PomeloStorageManager::Save(PomeloStorageFilename::Main_Data, "STAGE_NUM", kMin);
  PomeloStorageManager::Reset();
  Boot();
  EXPECT_EQ(Stage()->stageNum, 1);
  EXPECT_EQ(Actors()->enemyLists.size(), Stage()->GetStageData(0).LvInRowData.size() * 5);
  EXPECT_TRUE(logs.Contains("STAGE_NUM is -2147483648, below 1"));
  // A row always fills five lanes, so the last five enemies are this row: size() - 5 is lane 0
  // with level kMin, and back() is lane 4, for which no level was given. Tier is level minus 1,
  // which would overflow for kMin if computed without a lower bound.
  Actors()->CreateEnemies(5, {kMin, 1});
  EXPECT_EQ(Actors()->enemyLists.back()->tier, 0);
  EXPECT_EQ(Actors()->enemyLists[Actors()->enemyLists.size() - 5]->tier, 0);
  // A win at the highest stage number keeps it there instead of wrapping round.
  Stage()->stageNum = kMax;
  Stage()->SetPhase(StagePhase::Running);
  Stage()->EndGame(true);
  EXPECT_EQ(Stage()->stageNum, kMax);
  PomeloStorageManager::Reset();
  // The fallback of 0 differs from kMax, so a win that was not saved would show up here.
  EXPECT_EQ(PomeloStorageManager::LoadOrDefault<int>(PomeloStorageFilename::Main_Data, "STAGE_NUM", 0),
            kMax);
}

TEST_F(StageTest, EnemyRowsChestsAndGoalLine) {
  Boot(R"({"StageManager":{"WARRIOR_STAGE_DATA":[
          {"stageName":"t","LvInRowData":["2,3,1","0,1,1,1,1,4","1,1,1,1,1"]}]}})");
  auto a = Actors();
  ASSERT_EQ(a->enemyLists.size(), 15u);
  int tiers[] = {1, 2, 0, 0, 0, 0, 0, 0, 0, 0};  // missing lanes and level 0: tier 0; 6th ignored
  // Enemies are listed row by row, five to a row. The ignored sixth level of row 1 must not add an
  // enemy, or every later index would shift.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a->enemyLists[i]->tier, tiers[i]) << i;
  EXPECT_EQ(a->enemyLists[1]->currentHp, Stage()->GetEnemyHp(2));
  EXPECT_EQ(a->enemyLists[1]->coin, Stage()->GetEnemyCoin(2));
  // Index 7 is 1 * 5 + 2.
  Vector3 e7 = a->enemyLists[7]->transform()->position();  // row 1, lane 2
  EXPECT_FLOAT_EQ(e7.x, 0.0f);
  EXPECT_FLOAT_EQ(e7.z, 8.0f);
  EXPECT_FLOAT_EQ(a->enemyLists[0]->transform()->position().x, -2.0f);
  EXPECT_FLOAT_EQ(a->chestLists[4]->transform()->position().z, 12.0f);
  EXPECT_FLOAT_EQ(a->chestLists[4]->transform()->position().x, 2.0f);
  EXPECT_FLOAT_EQ(a->goalLine->position().z, 10.0f);
  EXPECT_EQ(Stage()->matContainer->childCount(), 15);
  EXPECT_EQ(a->groupLists.size(), 5u);
}

TEST_F(StageTest, RowWithAPieceThatIsNoIntegerStopsTheStartUp) {
  Boot(R"({"StageManager":{"WARRIOR_STAGE_DATA":[
          {"stageName":"t","LvInRowData":["1,1,1,1,1","1,,2"]}]}})");
  EXPECT_GE(logs.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(logs.Contains("correct format"));
  auto a = Actors();
  EXPECT_EQ(a->enemyLists.size(), 5u);  // the first row stays
  EXPECT_TRUE(a->chestLists.empty());
  // Neither chests nor mats exist because the bad second row ends the set-up before they are made.
  EXPECT_EQ(Stage()->matContainer->childCount(), 0);
  // The merge phase still works.
  EXPECT_TRUE(Buy());
}

TEST_F(StageTest, DamagedSaveFileStillStarts) {
  // The text is cut off and cannot be parsed, so stage, coins and fighters must come from the
  // defaults of a first start.
  dir.Write("Main_Data.pomelo", "{not json");
  Boot();
  EXPECT_EQ(Stage()->stageNum, 1);
  EXPECT_EQ(Stage()->coinNum, 20);
  EXPECT_EQ(Actors()->playerLists.size(), 1u);
  EXPECT_GE(logs.Count(LogLevel::Warning), 1u);
}

TEST_F(StageTest, GroundPointUnderAScreenPoint) {
  Boot();
  Ref<Camera> cam = Camera::main();
  ASSERT_TRUE(cam);
  for (Vector3 world : {Vector3(0, 0, 0), Vector3(-2, 0, 2), Vector3(1.5f, 0, 9)}) {
    // Each ground point is projected to the screen and back, so the test holds for whatever camera
    // placement the scene uses.
    Vector3 screen = cam->WorldToScreenPoint(world);
    Vector3 ground;
    ASSERT_TRUE(Stage()->GetPosition(screen, ground));
    EXPECT_NEAR(ground.x, world.x, 1e-3f);
    EXPECT_FLOAT_EQ(ground.y, 0.0f);
    EXPECT_NEAR(ground.z, world.z, 1e-3f);
  }
  // A camera turned to the sky finds no ground point.
  cam->transform()->LookAt(cam->transform()->position() + Vector3(0, 1, 1));
  // Starting from a non-zero point proves that a failed call overwrites the output with zero
  // rather than leaving it untouched.
  Vector3 ground(5, 5, 5);
  EXPECT_FALSE(Stage()->GetPosition(Vector3(270, 900, 0), ground));
  EXPECT_EQ(ground, Vector3::zero());
}
