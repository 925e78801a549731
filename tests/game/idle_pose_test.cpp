// The idle bob of the drawn parts follows the state's time whenever a frame is drawn, and costs
// nothing while nothing draws; a fallen enemy keeps its last pose.
#include <gtest/gtest.h>

#include <cmath>

#include "MainSceneFixture.h"
#include "actors/Enemy.h"
#include "platform/core/Transform.h"
#include "platform/render/Graphics.h"

namespace tl::test {
namespace {

class IdlePoseTest : public MainSceneFixture {};

TEST_F(IdlePoseTest, TheIdleBobIsAppliedWhenAFrameIsDrawn) {
  Boot();
  Ref<Enemy> e = Actors()->enemyLists.at(0);
  Ref<Transform> pose = e->transform()->Find("Body/Pose");
  ASSERT_TRUE(pose);
  backend.StepSeconds(0.5);
  EXPECT_EQ(pose->localPosition(), Vector3::zero());  // nothing drew
  Graphics::CollectFrame();
  AnimatorStateInfo info = e->_animator->GetCurrentAnimatorStateInfo();
  ASSERT_TRUE(info.IsName("EnemyIdle"));
  float s = info.normalizedTime * info.length;
  float bob = 0.025f * (0.5f - 0.5f * std::cos(6.2831853f * s / info.length));
  EXPECT_GT(bob, 0.001f);
  EXPECT_FLOAT_EQ(pose->localPosition().y, bob);
  // Leaving the idle state (a hit) puts the parts back and the bob stops.
  e->TakeDamage(1);
  backend.StepSeconds(2.0);
  Vector3 held = pose->localPosition();
  Graphics::CollectFrame();
  EXPECT_EQ(pose->localPosition(), held);
}

TEST_F(IdlePoseTest, AFallenEnemyKeepsItsLastPose) {
  Boot();
  Ref<Enemy> e = Actors()->enemyLists.at(0);
  Ref<Transform> pose = e->transform()->Find("Body/Pose");
  e->TakeDamage(1000000);
  backend.StepSeconds(2.0);  // longer than the fall
  Quaternion lying = pose->localRotation();
  Vector3 sunk = pose->localPosition();
  EXPECT_LT(sunk.y, -0.1f);
  backend.StepSeconds(1.0);
  Graphics::CollectFrame();
  EXPECT_EQ(pose->localRotation(), lying);
  EXPECT_EQ(pose->localPosition(), sunk);
}

}  // namespace
}  // namespace tl::test
