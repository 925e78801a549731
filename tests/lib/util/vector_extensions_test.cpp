/*
 * Checks the vector helpers against hand-worked values: component edits, distance limits,
 * rounding, rotations and signed angles. Results that floats hold exactly are compared with Same
 * or ==, and those that go through trigonometry get a tolerance. The random helpers are seeded
 * first and then sampled many times against their bounds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/Random.h"
#include "util/Vector2Extensions.h"
#include "util/Vector3Extensions.h"

namespace tl {
namespace {

using V3 = Vector3Extensions;
using V2 = Vector2Extensions;

// The tolerance is absolute and applies to each component on its own.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Exact comparison: a NaN component makes it false, while -0 equals 0, which the rounding test
// needs.
bool Same(Vector3 a, Vector3 b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The helpers return a new vector and leave v alone, so each line starts again from (1, 2, 3).
TEST(Vector3Extensions, ComponentFamiliesAndMeasures) {
  Vector3 v{1, 2, 3};
  EXPECT_TRUE(Same(V3::SetX(v, 9), {9, 2, 3}));
  EXPECT_TRUE(Same(V3::SetY(v, 9), {1, 9, 3}));
  EXPECT_TRUE(Same(V3::SetZ(v, 9), {1, 2, 9}));
  EXPECT_TRUE(Same(V3::AddX(v, 1), {2, 2, 3}));
  EXPECT_TRUE(Same(V3::AddY(v, 1), {1, 3, 3}));
  EXPECT_TRUE(Same(V3::AddZ(v, 1), {1, 2, 4}));
  EXPECT_TRUE(Same(V3::MulX(v, 2), {2, 2, 3}));
  EXPECT_TRUE(Same(V3::MulY(v, 2), {1, 4, 3}));
  EXPECT_TRUE(Same(V3::MulZ(v, 2), {1, 2, 6}));
  EXPECT_TRUE(Same(V3::Mul(v, {2, 3, 4}), {2, 6, 12}));
  EXPECT_TRUE(Same(V3::Div(v, {2, 4, 3}), {0.5f, 0.5f, 1}));
  // Dividing by zero gives infinity; there is no guard and no exception.
  EXPECT_TRUE(std::isinf(V3::Div(v, {0, 1, 1}).x));
  // The z component ends up in y.
  EXPECT_EQ(V3::ToVector2XZ(v).y, 3.0f);
  EXPECT_EQ(V3::ToVector2(v).y, 2.0f);
  // 1 + 4 + 9 = 14, without the square root.
  EXPECT_EQ(V3::MagnitudeNotSqrt(v), 14.0f);
  EXPECT_TRUE(Same(V3::Center({0, 0, 0}, {2, 4, -6}), {1, 2, -3}));
  // The diagonal constants are not unit vectors: 0.8509035 * sqrt(2) is about 1.2034.
  EXPECT_NEAR(V3::upright.magnitude(), 1.2034f, 1e-4f);
  EXPECT_TRUE(Same(V3::downleft, {-0.8509035f, -0.8509035f, 0}));
}

TEST(Vector3Extensions, NearChecksCompareSquaredDistances) {
  Vector3 a{0, 0, 0}, b{3, 4, 0};
  // 9 + 16 = 25 against 5 * 5 = 25, and equality passes.
  EXPECT_TRUE(V3::NearCheck(a, b, 5));  // on the limit
  EXPECT_FALSE(V3::NearCheck(a, b, 4.99f));
  // With two limits the distance must lie between them, and the lower one is inclusive as well.
  EXPECT_TRUE(V3::NearCheck(a, b, 5, 6));
  EXPECT_FALSE(V3::NearCheck(a, b, 5.01f, 6));
  EXPECT_TRUE(V3::NearCheckX(a, b, 3));
  EXPECT_FALSE(V3::NearCheckY(a, b, 3));
  EXPECT_TRUE(V3::NearCheckZ(a, b, 0));
  // The difference counts without its sign: -3 is 3 away.
  EXPECT_TRUE(V3::NearCheckX(a, {-3, 0, 0}, 3));
}

// Min and Max pick one whole vector by its length; taken per component, the first Min would be (0,
// 0, 0).
TEST(Vector3Extensions, MinMaxRoundAndFixIfNaN) {
  EXPECT_TRUE(Same(V3::Min({1, 0, 0}, {0, 1, 0}), {0, 1, 0}));  // tie: the second
  EXPECT_TRUE(Same(V3::Max({1, 0, 0}, {0, 1, 0}), {0, 1, 0}));
  EXPECT_TRUE(Same(V3::Min({1, 0, 0}, {0, 2, 0}), {1, 0, 0}));
  EXPECT_TRUE(Same(V3::Max({1, 0, 0}, {0, 2, 0}), {0, 2, 0}));

  // Halves go to the even neighbour: 0.5 to 0, 1.5 to 2, -2.5 to -2.
  EXPECT_TRUE(Same(V3::Round({0.5f, 1.5f, -2.5f}, {0, 0, 0}), {0, 2, -2}));
  // The second vector is added before rounding: 0.2 + 0.4 = 0.6 gives 1, although each part alone
  // would give 0.
  EXPECT_TRUE(Same(V3::Round({0.2f, 0, 0}, {0.4f, 0, 0}), {1, 0, 0}));
  EXPECT_TRUE(Same(V3::Round({2.5f, -0.5f, -1.5f}, {0, 0, 0}), {2, 0, -2}));
  EXPECT_TRUE(Same(V3::Round({1.25f, 0, 0}, {1.25f, 0.49f, 0}), {2, 0, 0}));

  float inf = std::numeric_limits<float>::infinity();
  // NaN components become 0 one by one; infinities pass through.
  Vector3 fixed = V3::FixIfNaN({std::nanf(""), inf, 1});
  EXPECT_EQ(fixed.x, 0.0f);
  EXPECT_EQ(fixed.y, inf);
  EXPECT_EQ(fixed.z, 1.0f);
  EXPECT_EQ(V3::FixIfNaN({-inf, std::nanf(""), std::nanf("")}).x, -inf);
}

// A positive quarter turn takes Y to Z about the X axis, Z to X about Y, and X to Y about Z.
TEST(Vector3Extensions, Rotations) {
  ExpectNear(V3::RotateXDeg({0, 1, 0}, 90), {0, 0, 1});
  ExpectNear(V3::RotateYDeg({1, 0, 0}, 90), {0, 0, -1});
  ExpectNear(V3::RotateYDeg({0, 0, 1}, 90), {1, 0, 0});
  ExpectNear(V3::RotateZDeg({1, 0, 0}, 90), {0, 1, 0});
  ExpectNear(V3::RotateZRad({1, 0, 0}, 3.14159265f), {-1, 0, 0});
  ExpectNear(V3::Rotate({1, 0, 0}, {0, 90, 0}), {0, 0, -1});
  // Z first, then X, then Y: (1,0,0) -> Z 90 -> (0,1,0) -> X 90 -> (0,0,1) -> Y 90 -> (1,0,0).
  ExpectNear(V3::Rotate({1, 0, 0}, {90, 90, 90}), {1, 0, 0});
  // Another order would give a different result here.
  ExpectNear(V3::Rotate({0, 0, 1}, {90, 0, 90}), {0, -1, 0});
}

TEST(Vector3Extensions, SignedGroundAngle) {
  struct Case {
    Vector3 target;
    float expected;
  } cases[] = {
      {{1, 5, 0}, 90}, {{-1, 0, 0}, -90},    {{0, 0, 3}, 0},
      {{1, 0, 1}, 45}, {{-1, -9, -1}, -135}, {{0, 0, 0}, 0},
  };
  // Heights are ignored and the right side is positive, so (-1, -9, -1) is behind to the left at
  // -135. A zero offset gives 0.
  for (const Case& c : cases) {
    EXPECT_NEAR(V3::ForwardToTargetPositionXZAngle({0, 0, 0}, Vector3{0, 0, 1}, c.target),
                c.expected, 1e-3f);
    // The y of a Vector2 forward stands for world z.
    EXPECT_NEAR(V3::ForwardToTargetPositionXZAngle({0, 0, 0}, Vector2{0, 1}, c.target), c.expected,
                1e-3f);
    // Neither the height nor the length of the forward vector changes the angle.
    EXPECT_NEAR(V3::ForwardToVectorXZAngle({0, 7, 2}, c.target), c.expected, 1e-3f);
  }
  EXPECT_NEAR(
      std::fabs(V3::ForwardToTargetPositionXZAngle({0, 0, 0}, Vector3{0, 0, 1}, {0, 0, -1})),
      180.0f, 1e-3f);
  // From another position and forward: facing +X at (2,0,2), a target at (2,0,0) is to the right.
  EXPECT_NEAR(V3::ForwardToTargetPositionXZAngle({2, 0, 2}, Vector3{1, 0, 0}, {2, 0, 0}), 90,
              1e-3f);
}

TEST(Vector3Extensions, RandomInsideConeStaysInTheCone) {
  // A fixed seed makes the draws repeatable, which the check on the largest angle below relies on.
  Random::InitState(12);
  Vector3 forward{0, 0, 1}, up{0, 1, 0};
  float maxSeen = 0;
  for (int i = 0; i < 500; ++i) {
    Vector3 d = V3::RandomInsideCone(forward, up, forward, 30);
    EXPECT_NEAR(d.magnitude(), 1.0f, 1e-4f);
    float angle = Vector3::Angle(forward, d);
    EXPECT_LE(angle, 30.01f);
    maxSeen = std::max(maxSeen, angle);
  }
  // Staying inside is not enough: some draws must also come near the 30 degree edge.
  EXPECT_GT(maxSeen, 25.0f);
  // A cone of 0 degrees leaves just the forward direction, apart from rounding.
  for (int i = 0; i < 50; ++i) {
    EXPECT_LT(Vector3::Angle(forward, V3::RandomInsideCone(forward, up, forward, 0)), 0.05f);
  }
}

TEST(Vector2Extensions, FamiliesRotationsAndAngles) {
  Vector2 v{1, 2};
  EXPECT_EQ(V2::SetX(v, 5), Vector2(5, 2));
  EXPECT_EQ(V2::SetY(v, 5), Vector2(1, 5));
  EXPECT_EQ(V2::Set(v, 5), Vector2(5, 5));
  EXPECT_EQ(V2::AddX(v, 1), Vector2(2, 2));
  EXPECT_EQ(V2::AddY(v, 1), Vector2(1, 3));
  EXPECT_EQ(V2::Add(v, 1), Vector2(2, 3));
  EXPECT_EQ(V2::MulX(v, 3), Vector2(3, 2));
  EXPECT_EQ(V2::MulY(v, 3), Vector2(1, 6));
  EXPECT_EQ(V2::Mul(v, 3), Vector2(3, 6));
  EXPECT_EQ(V2::Mul(v, Vector2(2, 0.5f)), Vector2(2, 1));
  EXPECT_EQ(V2::Div(v, Vector2(2, 4)), Vector2(0.5f, 0.5f));
  Vector3 xz = V2::ToVector3XZ(v);
  EXPECT_TRUE(Same(xz, {1, 0, 2}));
  EXPECT_EQ(V2::MagnitudeNotSqrt(v), 5.0f);
  EXPECT_EQ(V2::Dot(v, {3, 4}), 11.0f);
  // 1 * 4 - 2 * 3 = -2, so the order of the arguments decides the sign.
  EXPECT_EQ(V2::Cross(v, {3, 4}), -2.0f);
  EXPECT_TRUE(V2::NearCheck({0, 0}, {3, 4}, 5));
  EXPECT_FALSE(V2::NearCheck({0, 0}, {3, 4}, 4.9f));

  // A positive RotateDeg turns counter-clockwise, the opposite sense to TargetAngle below.
  Vector2 r = V2::RotateDeg({1, 0}, 90);
  EXPECT_NEAR(r.x, 0, 1e-6f);
  EXPECT_NEAR(r.y, 1, 1e-6f);
  EXPECT_NEAR(V2::TargetAngle({0, 1}, {1, 0}), 90, 1e-4f);  // clockwise: positive
  EXPECT_NEAR(V2::TargetAngle({0, 1}, {-1, 1}), -45, 1e-4f);
  EXPECT_NEAR(V2::TargetAngle({0, 1}, {0, 0}), 0, 1e-4f);
  // The offset is (2, 1) - (1, 1) = (1, 0), to the right of the forward (0, 1).
  EXPECT_NEAR(V2::ForwardToTargetPositionAngle({1, 1}, {0, 1}, {2, 1}), 90, 1e-4f);

  Random::InitState(4);
  for (int i = 0; i < 200; ++i) {
    // The start lies on +X, so atan2 of the result is the turn itself; it may go either way by up
    // to 20 degrees.
    Vector2 turned = V2::RandomRotateDeg({1, 0}, 20);
    EXPECT_NEAR(turned.magnitude(), 1.0f, 1e-5f);
    EXPECT_LE(std::fabs(std::atan2(turned.y, turned.x)) * 57.29578f, 20.001f);
  }
}

}  // namespace
}  // namespace tl
