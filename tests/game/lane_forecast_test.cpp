// The lane forecast against the fights it foretells, and what the run report makes of a run:
// the defeat card with its coins and tip, the tip kept after the retry, the result's stars.
#include "RunFixture.h"
#include "scene/LaneHints.h"
#include "scene/RunReport.h"

namespace tl::test {
namespace {

class LaneForecastTest : public RunFixture {
 protected:
  Ref<RunReport> Report() { return Object::FindObjectOfType<RunReport>(); }
  // Runs until the run is judged and tells, per lane, whether its first enemy fell.
  std::vector<bool> FirstFightsWon() {
    StartRun();
    EXPECT_GT(Until([&] { return Phase() == "lost" || Phase() == "won"; }), 0);
    std::vector<bool> won;
    for (int lane = 0; lane < 5; ++lane) won.push_back(EnemyAt(0, lane)->IsDefeated());
    return won;
  }
};

// One enemy per lane of 50 HP hitting for 5. Lanes: one T0 (20 HP, 5 atk: 4 blows, 20), one T1
// (8 blows of 10, 80), two T0 (4 blows of 10, 40), T0 + T1 (4 blows of 15, then 4 of 10: 100),
// three T0 (4 blows of 15, 60).
TEST_F(LaneForecastTest, WarriorHintsForetellTheFirstFightsAndTheLostRunIsExplained) {
  BootRun({{10, 0}, {11, 1}, {12, 0}, {7, 0}, {13, 0}, {8, 1}, {14, 0}, {9, 0}, {4, 0}},
          R"({"StageManager": {"WARRIOR_ENEMY_PARAMS": [{"hp": 50, "atk": 5, "coin": 3}],
              "WARRIOR_STAGE_DATA": [{"stageName": "f", "LvInRowData": ["1,1,1,1,1", "1,1,1,1,1"]}]}})");
  backend.Step();
  auto hints = Object::FindObjectOfType<LaneHints>();
  ASSERT_TRUE(hints);
  const auto lanes = hints->Forecast();
  ASSERT_EQ(lanes.size(), 5u);
  const long long strength[] = {20, 80, 40, 100, 60};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(lanes[i].strength, strength[i]) << "lane " << i;
    EXPECT_EQ(lanes[i].threat, 50);
    EXPECT_EQ(hints->labels[i]->text, "\u2694" + std::to_string(strength[i]) + "\n\u266550");
  }
  EXPECT_EQ(hints->labels[0]->color, hints->loseColor);
  EXPECT_EQ(hints->labels[1]->color, hints->winColor);

  std::vector<bool> won = FirstFightsWon();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(won[i], lanes[i].CanWin()) << "lane " << i;
  // The hints are gone while the run is judged.
  for (const auto& label : hints->labels) EXPECT_EQ(label->text, "");
}

// Gunners: 15 damage from one T0 gunner before the enemy is reached (five shots of 3).
TEST_F(LaneForecastTest, GunnerHintsForetellTheFirstFights) {
  BootRun({{10, 0}, {11, 0}, {12, 0}, {7, 0}, {13, 0}},
          R"({"StageManager": {"GUNNER_ENEMY_PARAMS": [{"hp": 9, "atk": 5, "coin": 3}, {"hp": 30, "atk": 5, "coin": 3}],
              "GUNNER_STAGE_DATA": [{"stageName": "g", "LvInRowData": ["1,2,2,1,1"]}]}})",
          GameMode::Gunner);
  backend.Step();
  const auto lanes = Object::FindObjectOfType<LaneHints>()->Forecast();
  ASSERT_EQ(lanes.size(), 5u);
  EXPECT_TRUE(lanes[0].CanWin());
  EXPECT_FALSE(lanes[1].CanWin());
  EXPECT_TRUE(lanes[2].CanWin());  // two gunners: 30
  EXPECT_FALSE(lanes[4].CanWin()) << "an empty lane wins nothing";
  std::vector<bool> won = FirstFightsWon();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(won[i], lanes[i].CanWin()) << "lane " << i;
}

TEST_F(LaneForecastTest, ALostRunShowsTheDefeatCardThenKeepsItsTip) {
  // Three lone fighters, none able to beat its enemy; the first enemy pays 3 coins to nobody.
  BootRun({{10, 0}, {11, 0}, {12, 0}},
          R"({"StageManager": {"WARRIOR_ENEMY_PARAMS": [{"hp": 100, "atk": 5, "coin": 3}],
              "WARRIOR_STAGE_DATA": [{"stageName": "f", "LvInRowData": ["1,1,1,1,1"]}]}})");
  backend.Step();
  Ref<RunReport> report = Report();
  ASSERT_TRUE(report);
  StartRun();
  ASSERT_GT(Until([&] { return Phase() == "lost"; }), 0);
  backend.Step();
  EXPECT_TRUE(report->defeatCard->activeSelf());
  EXPECT_NE(report->Tip().find("Put your fighters in one lane"), std::string::npos) << report->Tip();
  EXPECT_EQ(report->defeatCoins->text, "+0 coins earned");
  ASSERT_GT(Until([&] { return Phase() == "preparing"; }), 0);
  backend.Step();
  EXPECT_FALSE(report->defeatCard->activeSelf());
  EXPECT_TRUE(report->tipBanner->activeSelf());
  EXPECT_EQ(report->tipText->text, report->Tip());
  StartRun();
  backend.Step();
  EXPECT_FALSE(report->tipBanner->activeSelf()) << "the tip goes with the next run";
}

TEST(RunReportTips, TheTipFollowsTheSituation) {
  LaneForecast weak;
  weak.fighters = 1;
  weak.hasFoe = true;
  weak.strength = 10;
  weak.threat = 50;
  LaneForecast strong = weak;
  strong.strength = 60;
  struct Case {
    std::vector<LaneForecast> lanes;
    GameMode mode;
    int coins, price;
    bool full;
    const char* expected;
  } cases[] = {
      {{weak, weak}, GameMode::Warrior, 100, 15, false, "Put your fighters in one lane"},
      {{weak, strong}, GameMode::Warrior, 100, 15, false, "buy more fighters"},
      {{weak, strong}, GameMode::Warrior, 100, 15, true, "merge two of a tier"},
      {{strong}, GameMode::Gunner, 3, 15, false, "Gunners fall"},
  };
  for (const Case& c : cases) {
    RunReport::Situation s{c.lanes, c.mode, c.coins, c.price, c.full};
    EXPECT_NE(RunReport::ChooseTip(s).find(c.expected), std::string::npos) << c.expected;
  }
  EXPECT_EQ(RunReport::StarsFor(4, 4), 3);
  EXPECT_EQ(RunReport::StarsFor(4, 2), 2);
  EXPECT_EQ(RunReport::StarsFor(4, 1), 1);
  EXPECT_EQ(RunReport::StarText(2), "\u2605 \u2605 \u2606");
}

}  // namespace
}  // namespace tl::test
