// Tweened changers of one property, the sprite-free colour changers and their timing.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UI.h"
#include "presentation/ImageColorTo.h"
#include "presentation/LocalScaleTo.h"
#include "presentation/MaterialColorChanger.h"
#include "presentation/MoveTo.h"
#include "presentation/RotateTo.h"
#include "presentation/RotateToZ.h"
#include "presentation/SpriteColorChanger.h"

namespace tl::test {
namespace {

// Runs changers that move one property toward a target and checks the value frame by frame.
// ChangersTest fixes the frame at 0.25 s, so progress falls on quarters, and its counter records
// how often a completion callback ran. A typical test starts a change, steps the backend and
// compares: positions, scales and rotations first move in the next step, while the image and
// sprite colour changers already write inside the call. ExpectVec allows a small tolerance for
// values in between; finished positions, scales and colours are compared exactly. The material
// test differs: it watches for colour edits and uses no duration.
void ExpectVec(Vector3 a, Vector3 b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

class ChangersTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    backend.set_frameDelta(0.25);  // four frames per second: progress in quarters
    go = GameObject::Create("Mover");
    backend.Step();
  }
  Ref<GameObject> go;
  // Adds up over a whole test, so a second finished change is expected to read 2.
  int done = 0;
  // The callback captures the fixture by pointer and must not be run after the test has ended.
  std::function<void()> Count() {
    return [this] { ++done; };
  }
};

TEST_F(ChangersTest, MoveStepsInScaledTimeAndEndsExactlyOnTheTargetOnce) {
  go->transform()->set_position({1, 0, 0});
  auto move = go->AddComponent<MoveTo>();
  // The start position is taken when the component is added: the object stood at x = 1 then, and
  // moving it to 2 does not change the answer.
  EXPECT_EQ(move->InitializePosition(), Vector3(1, 0, 0));
  go->transform()->set_position({2, 0, 0});
  EXPECT_EQ(move->InitializePosition(), Vector3(1, 0, 0)) << "captured once, when created";

  // Four units in one second is one unit a frame: x goes 2, 3, 4, 5, 6. The callback comes with
  // the fourth step and not before.
  move->ChangePosition({2, 0, 0}, {6, 0, 0}, 1.0f, Count());
  ExpectVec(go->transform()->position(), {2, 0, 0});  // nothing applied inside the call
  backend.Step();
  ExpectVec(go->transform()->position(), {3, 0, 0});
  backend.Step();
  backend.Step();
  EXPECT_EQ(done, 0);
  backend.Step();
  EXPECT_EQ(go->transform()->position(), Vector3(6, 0, 0));
  EXPECT_EQ(done, 1);
  EXPECT_FLOAT_EQ(move->lerp, 1.0f);
  backend.StepFrames(3);
  EXPECT_EQ(done, 1) << "the callback runs once";

  // A long frame overshoots progress 1: exactly the target, not beyond.
  move->ChangePosition({10, 0, 0}, 0.1f, Count());
  // One frame of 0.25 s against an interval of 0.1 s is progress 2.5. Without a limit, the move
  // from 6 to 10 would land on 16.
  backend.Step();
  EXPECT_EQ(go->transform()->position(), Vector3(10, 0, 0));
  EXPECT_EQ(done, 2);
}

TEST_F(ChangersTest, IntervalZeroFinishesInTheNextFrameAndTimeScaleZeroHolds) {
  auto scale = go->AddComponent<LocalScaleTo>();
  // A zero interval is still not applied inside the call: the scale stays at one until the next
  // step, which sets the target and runs the callback.
  scale->ChangeLocalScale({3, 3, 3}, 0.0f, Count());
  EXPECT_EQ(go->transform()->localScale(), Vector3::one());
  backend.Step();
  EXPECT_EQ(go->transform()->localScale(), Vector3(3, 3, 3));
  EXPECT_EQ(done, 1);

  // With time stopped, ten frames add no progress, but the change stays pending. After the scale
  // returns to 1, two frames make up the full 0.5 s.
  Time::SetTimeScale(0.0f);
  scale->ChangeLocalScale({1, 1, 1}, 0.5f, Count());
  backend.StepFrames(10);
  EXPECT_EQ(go->transform()->localScale(), Vector3(3, 3, 3));
  EXPECT_FLOAT_EQ(scale->lerp, 0.0f);
  Time::SetTimeScale(1.0f);
  backend.StepFrames(2);
  EXPECT_EQ(go->transform()->localScale(), Vector3(1, 1, 1));
  EXPECT_EQ(done, 2);
}

TEST_F(ChangersTest, StopKeepsTheLastValueAndReplacingDropsTheOldCallback) {
  auto move = go->AddComponent<MoveTo>();
  move->ChangePosition({0, 0, 0}, {4, 0, 0}, 1.0f, Count());
  backend.Step();
  // One frame of the one-second move has put x at 1. Eight more would have finished it, so both
  // the value and the missing callback show that Stop ended it.
  move->Stop();
  backend.StepFrames(8);
  ExpectVec(go->transform()->position(), {1, 0, 0});
  EXPECT_EQ(done, 0);

  int replaced = 0;
  move->ChangePosition({0, 0, 0}, 1.0f, [&] { ++replaced; });
  backend.Step();
  // Starts while the first change is a quarter done. Four frames would complete either change, so
  // a callback left over from the first would show up in the count.
  move->ChangePosition({0, 8, 0}, 0.5f, Count());
  backend.StepFrames(4);
  EXPECT_EQ(replaced, 0);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(go->transform()->position(), Vector3(0, 8, 0));
}

TEST_F(ChangersTest, SmoothEasingShapesTheMiddleAndAppliesTheExactTarget) {
  auto scale = go->AddComponent<LocalScaleTo>();
  scale->ChangeLocalScale({0, 0, 0}, {1, 1, 1}, 1.0f, EasingType::Smooth);
  backend.Step();  // p = 0.25: 3p² − 2p³ = 0.15625
  // Linear progress would give 0.25 here, so this value tells the two curves apart. At the
  // midpoint the curve gives 3/4 - 2/8 = 0.5, the same as linear.
  EXPECT_NEAR(go->transform()->localScale().x, 0.15625f, 1e-4f);
  backend.Step();
  EXPECT_NEAR(go->transform()->localScale().x, 0.5f, 1e-4f);
  backend.StepFrames(2);
  EXPECT_EQ(go->transform()->localScale(), Vector3(1, 1, 1));
}

TEST_F(ChangersTest, RotationsInterpolateAndTurnAboutTheOwnZAxis) {
  auto rot = go->AddComponent<RotateTo>();
  Quaternion target = Quaternion::Euler(0, 90, 0);
  rot->ChangeRotation(target, 0.5f);
  backend.Step();
  Quaternion half = go->transform()->rotation();
  // Halfway through the half second, the turn must stand near 45 degrees.
  EXPECT_NEAR(Quaternion::Angle(half, Quaternion::Euler(0, 45, 0)), 0.0f, 0.5f);
  backend.Step();
  EXPECT_NEAR(Quaternion::Angle(go->transform()->rotation(), target), 0.0f, 1e-2f);

  // Already turned to face +x: a quarter turn about its own z (which points along +x) keeps
  // the forward axis and moves up onto the world's −z... whichever way, forward is unchanged.
  auto turn = go->AddComponent<RotateToZ>();
  // Taken after the first turn, because the next one is relative to the orientation the object has
  // now.
  Quaternion base = go->transform()->rotation();
  turn->ChangeRotation(90.0f, 0.25f);
  backend.Step();
  Quaternion now = go->transform()->rotation();
  ExpectVec(now * Vector3::forward(), base * Vector3::forward(), 1e-4f);
  // Multiplying the turn on the right of base makes it a turn about the object's own z. On the
  // left it would be about the world's z and would swing the forward axis from +x to +y.
  ExpectVec(now * Vector3::up(), base * (Quaternion::AngleAxis(90, Vector3::forward()) * Vector3::up()),
            1e-4f);
  // The forward check would also pass if nothing had turned; the angle of 90 degrees rules that
  // out.
  EXPECT_NEAR(Quaternion::Angle(now, base), 90.0f, 0.05f);
}

TEST_F(ChangersTest, ImageColourFadesLinearlyAndAnInstantSetIsOverwrittenByTheRunningFade) {
  Ref<Canvas> canvas = UI::CreateCanvas("Canvas");
  Ref<Image> image = UI::Create<Image>("Image", canvas->transform());
  auto fade = image->gameObject()->AddComponent<ImageColorTo>();
  ASSERT_TRUE(fade->image == image);
  fade->ChangeColor(Color{0, 0, 0, 1}, Color{1, 1, 1, 0}, 1.0f, Count());
  EXPECT_EQ(image->color, Color(0, 0, 0, 1)) << "the start colour is set at once";
  backend.Step();
  // Each channel is interpolated by itself: after a quarter the RGB values have risen to 0.25
  // while alpha has fallen from 1 to 0.75.
  EXPECT_EQ(image->color, Color(0.25f, 0.25f, 0.25f, 0.75f));
  // The instant set does not cancel the fade. The next step computes from the fade's own start
  // colour and a progress of 0.5, so red leaves no trace.
  fade->ChangeColor(Color::red());
  EXPECT_EQ(image->color, Color::red());
  backend.Step();
  EXPECT_EQ(image->color, Color(0.5f, 0.5f, 0.5f, 0.5f));
  backend.StepFrames(2);
  EXPECT_EQ(image->color, Color(1, 1, 1, 0));
  EXPECT_EQ(done, 1);

  // From the current colour.
  fade->ChangeColor(Color{1, 1, 1, 1}, 0.5f);
  // The fade starts from the alpha of 0 that the last one left, and a single frame covers half of
  // 0.5 s.
  backend.Step();
  EXPECT_EQ(image->color, Color(1, 1, 1, 0.5f));
}

TEST_F(ChangersTest, MaterialColoursArePushedOnlyWhenTheyChangeAndOnlyToSlotsThatExist) {
  auto single = GameObject::Create("One");
  auto r1 = single->AddComponent<MeshRenderer>();
  auto shared = Material::Create("m");
  shared->SetColor(Color{0.2f, 0.2f, 0.2f, 1});
  r1->sharedMaterials = {shared};
  auto c1 = single->AddComponent<MaterialColorChanger>();
  // The remembered colour of an existing slot starts as the material's own. It therefore differs
  // from the wanted white, and the first step applies it.
  EXPECT_EQ(c1->prevColor1, Color(0.2f, 0.2f, 0.2f, 1));
  EXPECT_EQ(c1->prevColor2, Color::white()) << "no slot 1: its wanted colour";
  backend.Step();  // colour1 (white) differs from the material's: applied to the instance
  EXPECT_EQ(r1->sharedMaterials[0]->color(), Color::white());
  EXPECT_EQ(shared->color(), Color(0.2f, 0.2f, 0.2f, 1)) << "the shared material is left alone";
  // The renderer has one material, so these two colours have no slot to go to. The step must
  // neither enlarge the list nor record them as applied.
  c1->color2 = Color::red();
  c1->color3 = Color::blue();
  backend.Step();
  EXPECT_EQ(r1->sharedMaterials.size(), 1u);
  EXPECT_EQ(c1->prevColor2, Color::white()) << "a missing slot is never written";

  // The threshold: a change of 1e-6 in one channel is no change; 2e-5 is.
  auto three = GameObject::Create("Three");
  auto r3 = three->AddComponent<MeshRenderer>();
  r3->sharedMaterials = {Material::Create("a"), Material::Create("b"), Material::Create("c")};
  auto c3 = three->AddComponent<MaterialColorChanger>();
  backend.Step();
  c3->color2 = Color{1, 1 - 1e-6f, 1, 1};
  backend.Step();
  // An ignored change is not remembered either, so the next comparison is still against the colour
  // last applied.
  EXPECT_EQ(c3->prevColor2, Color::white());
  c3->color2 = Color{1, 1 - 2e-5f, 1, 1};
  backend.Step();
  EXPECT_EQ(c3->prevColor2.g, 1 - 2e-5f);
  EXPECT_EQ(r3->sharedMaterials[1]->color().g, 1 - 2e-5f);
  // These two calls bracket the threshold from both sides: a difference of 5e-6 does not count and
  // 1.1e-5 does. Alpha is compared like the other channels.
  EXPECT_FALSE(MaterialColorChanger::Differs(Color::white(), Color{1, 1, 1, 1 - 5e-6f}));
  EXPECT_TRUE(MaterialColorChanger::Differs(Color::white(), Color{1, 1, 1, 1 - 1.1e-5f}));
}

TEST_F(ChangersTest, SpriteColoursChangeBelowTheObjectAndFadeFromWhereEachStood) {
  auto own = go->AddComponent<SpriteRenderer>();
  auto changer = go->AddComponent<SpriteColorChanger>();
  auto child = GameObject::Create("Child");
  child->transform()->SetParent(go->transform());
  auto a = child->AddComponent<SpriteRenderer>();
  auto grandChild = GameObject::Create("GrandChild");
  grandChild->transform()->SetParent(child->transform());
  auto b = grandChild->AddComponent<SpriteRenderer>();
  // The grandchild starts black and the child white, so a single start colour shared by all
  // renderers would be noticed.
  b->color = Color::black();

  changer->ChangeColorFade(Color{1, 0, 0, 1}, 1.0f, Count());
  EXPECT_EQ(a->color, Color::white()) << "progress 0 at once";
  // Joins the hierarchy while the fade is running. The fade works on the renderers found at its
  // start, so this one keeps its white.
  auto late = GameObject::Create("Late");
  late->transform()->SetParent(go->transform());
  auto c = late->AddComponent<SpriteRenderer>();
  backend.StepFrames(2);
  // Halfway to red, white has become (1, 0.5, 0.5) and black (0.5, 0, 0).
  EXPECT_EQ(a->color, Color(1, 0.5f, 0.5f, 1));
  EXPECT_EQ(b->color, Color(0.5f, 0, 0, 1));
  backend.StepFrames(2);
  EXPECT_EQ(b->color, Color(1, 0, 0, 1));
  EXPECT_EQ(done, 1);
  EXPECT_EQ(c->color, Color::white()) << "added after the start";
  EXPECT_EQ(own->color, Color::white()) << "the object's own renderer is left alone";

  // Setting at once stops a running fade.
  changer->ChangeColorFade(Color::blue(), 1.0f, Count());
  backend.Step();
  // This call looks the renderers up again, so it reaches the late child too. Six more frames
  // would have ended the blue fade, yet the count stays at 1.
  changer->ChangeColor(Color::green());
  backend.StepFrames(6);
  EXPECT_EQ(a->color, Color::green());
  EXPECT_EQ(c->color, Color::green());
  EXPECT_EQ(done, 1);
}

}  // namespace
}  // namespace tl::test
