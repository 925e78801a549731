#include "platform/tween/Tween.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/headless/HeadlessBackend.h"

namespace tl {
namespace {

class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override { Engine::Reset(); }
  void TearDown() override { Engine::Reset(); }
  HeadlessBackend backend{0.1};  // 10 frames per second: easy arithmetic
};

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne) {
  for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::InOutBounce); ++e) {
    EXPECT_FLOAT_EQ(Evaluate(static_cast<Ease>(e), 0.0f), 0.0f) << e;
    EXPECT_FLOAT_EQ(Evaluate(static_cast<Ease>(e), 1.0f), 1.0f) << e;
  }
  EXPECT_GT(Evaluate(Ease::OutElastic, 0.15f), 1.0f);  // elastic overshoots
  EXPECT_LE(Evaluate(Ease::OutBounce, 0.5f), 1.0f);    // bounce never does
  EXPECT_FLOAT_EQ(Evaluate(Ease::OutQuad, 0.5f), 0.75f);
}

TEST_F(TweenTest, LocalMoveYReachesItsEndValueAfterTheDuration) {
  auto go = GameObject::Create("body");
  auto t = go->transform();
  t->set_localPosition({1, 0, 2});
  Tweens::LocalMoveY(t, 1.0f, 0.8f).SetEase(Ease::OutElastic);
  float peak = 0.0f;
  for (int i = 0; i < 7; ++i) {
    backend.Step();
    peak = std::max(peak, t->localPosition().y);
  }
  EXPECT_LT(t->localPosition().y, 1.5f);
  EXPECT_GT(peak, 1.0f);  // the elastic overshoot is visible
  backend.StepFrames(2);
  EXPECT_EQ(t->localPosition(), Vector3(1, 1, 2));  // x and z untouched, y exactly 1
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, KillWithAndWithoutCompleting) {
  auto go = GameObject::Create("body");
  auto t = go->transform();
  auto a = Tweens::LocalMoveY(t, 1.0f, 1.0f).SetEase(Ease::Linear);
  backend.StepFrames(5);
  a.Kill();  // stops where it is
  EXPECT_NEAR(t->localPosition().y, 0.5f, 1e-4);
  EXPECT_FALSE(a.IsActive());
  bool completed = false;
  auto b = Tweens::LocalMoveY(t, 0.0f, 1.0f).OnComplete([&] { completed = true; });
  backend.Step();
  b.Complete();  // jumps to the end at once
  EXPECT_FLOAT_EQ(t->localPosition().y, 0.0f);
  EXPECT_TRUE(completed);
}

TEST_F(TweenTest, PunchScaleSwingsAroundItsStartAndEndsThere) {
  auto go = GameObject::Create("body");
  auto t = go->transform();
  t->set_localScale({2, 2, 2});
  Tweens::PunchScale(t, {0.1f, 0.1f, 0.1f}, 0.4f, 10, 1.0f).SetEase(Ease::OutBounce);
  HeadlessBackend fine(1.0 / 120.0);
  float lo = 2.0f, hi = 2.0f;
  for (int i = 0; i < 47; ++i) {
    fine.Step();
    lo = std::min(lo, t->localScale().x);
    hi = std::max(hi, t->localScale().x);
  }
  EXPECT_GT(hi, 2.0f);
  EXPECT_LT(lo, 2.0f);  // elasticity 1 swings below the start value too
  EXPECT_LE(hi, 2.1f + 1e-4f);
  fine.StepFrames(3);
  EXPECT_EQ(t->localScale(), Vector3(2, 2, 2));
}

TEST_F(TweenTest, TweensOfADestroyedTargetEndSilentlyAndKillFindsAnObjectsTweens) {
  auto go = GameObject::Create("body");
  auto t = go->transform();
  Tweens::LocalMoveX(t, 5.0f, 1.0f);
  Tweens::Scale(t, 3.0f, 1.0f);
  EXPECT_EQ(Tweens::Kill(go, false), 2);  // found through the game object
  auto h = Tweens::LocalMoveZ(t, 5.0f, 1.0f);
  Object::DestroyImmediate(go);
  EXPECT_FALSE(h.IsActive());
  backend.StepFrames(3);  // nothing touches the destroyed transform
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, AWorldMoveFollowsAParentGainedOrAnObjectDestroyedWhileItRuns) {
  auto go = GameObject::Create("body");
  auto t = go->transform();
  auto other = GameObject::Create("other");
  Tweens::Move(t, {10, 0, 0}, 1.0f).SetEase(Ease::Linear);
  auto h = Tweens::Move(other->transform(), {0, 0, 10}, 1.0f);
  backend.StepFrames(5);
  EXPECT_NEAR(t->position().x, 5.0f, 1e-4);
  // Under a moved parent the tween keeps driving the world position.
  auto parent = GameObject::Create("parent");
  parent->transform()->set_position({0, 100, 0});
  t->SetParent(parent->transform(), true);
  backend.Step();
  EXPECT_NEAR(t->position().x, 6.0f, 1e-4);
  EXPECT_NEAR(t->position().y, 0.0f, 1e-4);
  EXPECT_NEAR(t->localPosition().y, -100.0f, 1e-4);
  // A target destroyed between steps is never touched again.
  Object::DestroyImmediate(other);
  backend.StepFrames(2);
  EXPECT_FALSE(h.IsActive());
  EXPECT_EQ(Tweens::ActiveCount(), 1);
}

TEST_F(TweenTest, HandlesKeepTheirTweenWhileOthersEndAndTweensStartedInCallbacksRunNextFrame) {
  auto go = GameObject::Create("body");
  auto t = go->transform();
  auto shortOne = Tweens::LocalMoveX(t, 1.0f, 0.1f);
  TweenHandle chained;
  shortOne.OnComplete([&] { chained = Tweens::LocalMoveZ(t, 4.0f, 0.4f).SetEase(Ease::Linear); });
  auto longOne = Tweens::Scale(t, 2.0f, 1.0f).SetEase(Ease::Linear);
  backend.Step();  // the short one ends and leaves its pool; the long one moves up in it
  EXPECT_FALSE(shortOne.IsActive());
  EXPECT_FLOAT_EQ(shortOne.Elapsed(), 0.1f);
  ASSERT_TRUE(chained.IsActive());
  EXPECT_FLOAT_EQ(t->localPosition().z, 0.0f);  // not stepped in the frame it was made
  longOne.Kill();
  EXPECT_NEAR(t->localScale().x, 1.1f, 1e-4);
  backend.Step();
  EXPECT_NEAR(t->localScale().x, 1.1f, 1e-4);
  EXPECT_NEAR(t->localPosition().z, 1.0f, 1e-4);
  // A handle of an ended tween does not reach the tween that took its place.
  auto next = Tweens::LocalMoveY(t, 3.0f, 1.0f);
  longOne.Kill(true);
  EXPECT_TRUE(next.IsActive());
  EXPECT_EQ(Tweens::ActiveCount(), 2);
}

TEST_F(TweenTest, DelayedCallRunsInRealTimeEvenAtTimeScaleZero) {
  Time::SetTimeScale(0.0f);
  int realCalls = 0, scaledCalls = 0;
  Tweens::DelayedCall(1.0f, [&] { ++realCalls; });
  Tweens::DelayedCall(
      1.0f, [&] { ++scaledCalls; }, false);
  backend.StepFrames(9);
  EXPECT_EQ(realCalls, 0);
  backend.StepFrames(2);
  EXPECT_EQ(realCalls, 1);
  EXPECT_EQ(scaledCalls, 0);
  Time::SetTimeScale(1.0f);
  backend.StepFrames(11);
  EXPECT_EQ(scaledCalls, 1);
  EXPECT_EQ(realCalls, 1);
}

}  // namespace
}  // namespace tl
