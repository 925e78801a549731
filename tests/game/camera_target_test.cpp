// The run camera's target: it follows the leading group that is still running, stays put while
// no group has passed z = 0, skips groups at their chest, and goes to the first goaled group at
// the end of a won run.
#include <algorithm>

#include "RunFixture.h"

namespace tl::test {
namespace {

// Lane 0 meets an enemy it cannot kill; lane 1's enemy falls at the first blow.
const char* kWall = R"({"StageManager": {
  "WARRIOR_PARAMS": [{"hp": 20, "atk": 5}],
  "WARRIOR_ENEMY_PARAMS": [{"hp": 100000, "atk": 1, "coin": 1}, {"hp": 1, "atk": 5, "coin": 3}],
  "WARRIOR_STAGE_DATA": [{"stageName": "w", "LvInRowData": ["1,2,2,2,2"]}]}})";

class CameraTargetTest : public RunFixture {
 protected:
  float TargetZ() { return Actors()->runCamTarget->position().z; }
  // The leading z over groups still out on their lane and not at a chest, floored at 0.
  float Lead() {
    float z = 0.0f;
    for (const auto& g : Actors()->groupLists)
      if (g->gameObject()->activeSelf() && !g->isGoaled) z = std::max(z, g->transform()->position().z);
    return z;
  }
};

TEST_F(CameraTargetTest, FollowsTheLeadingRunningGroupAndSkipsGoaledOnes) {
  // The grid's front row is at z 0 and the groups start behind it: a start line below 0.
  BootRun({{0, 0}, {1, 0}}, R"({"StageManager": {
    "WARRIOR_PARAMS": [{"hp": 20, "atk": 5}],
    "WARRIOR_ENEMY_PARAMS": [{"hp": 100000, "atk": 1, "coin": 1}, {"hp": 1, "atk": 5, "coin": 3}],
    "WARRIOR_STAGE_DATA": [{"stageName": "w", "LvInRowData": ["1,2,2,2,2"]}]},
    "ActorManager": {"playerStartPos_z": -3.0}})");
  // Where an earlier run left it: it stays there until a group passes z = 0.
  Actors()->runCamTarget->set_position(Vector3(0.0f, 0.0f, 4.0f));
  const Vector3 start = Actors()->runCamTarget->position();
  StartRun();
  ASSERT_LE(Group(0)->transform()->position().z, 0.0f);
  int still = 0;
  while (Group(1)->transform()->position().z <= 0.0f && still < 64 * 10) {
    EXPECT_EQ(Actors()->runCamTarget->position(), start);  // no group past 0 yet
    backend.Step();
    ++still;
  }
  ASSERT_GT(still, 0);
  // Each frame the target takes the lead as the groups stood when the frame began.
  for (int i = 0; i < 64 * 30 && !Group(1)->isGoaled; ++i) {
    const float lead = Lead();
    const float was = TargetZ();
    backend.Step();
    if (!Group(1)->isGoaled) {
      EXPECT_FLOAT_EQ(TargetZ(), lead > 0.0f ? lead : was) << i;
    }
  }
  ASSERT_TRUE(Group(1)->isGoaled);
  // Lane 1 waits at its chest; the target falls back to lane 0, held at its enemy.
  backend.StepFrames(3);
  EXPECT_LT(Group(0)->transform()->position().z, Group(1)->transform()->position().z);
  EXPECT_FLOAT_EQ(TargetZ(), Group(0)->transform()->position().z);
}

TEST_F(CameraTargetTest, GoalMoveTakesTheFirstGoaledGroup) {
  BootRun({{10, 0}, {11, 0}, {13, 0}}, kWall);
  StartRun();
  backend.StepFrames(5);
  Group(1)->isGoaled = true;
  Group(3)->isGoaled = true;
  Group(1)->transform()->set_position(Vector3(Group(1)->transform()->position().x, 0.0f, 7.0f));
  Group(3)->transform()->set_position(Vector3(Group(3)->transform()->position().x, 0.0f, 5.0f));
  const Vector3 before = Actors()->runCamTarget->position();
  Actors()->RunCamTargetToGoal();
  EXPECT_FLOAT_EQ(TargetZ(), 7.0f);
  EXPECT_FLOAT_EQ(Actors()->runCamTarget->position().x, before.x);  // only the depth moves
  EXPECT_FLOAT_EQ(Actors()->runCamTarget->position().y, before.y);
}

}  // namespace
}  // namespace tl::test
