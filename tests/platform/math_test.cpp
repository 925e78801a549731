/*
 * Checks rotations against known angles and directions, seeded random numbers for repeatability
 * and range, and log capture at three levels.
 */
#include <gtest/gtest.h>

#include "platform/core/Debug.h"
#include "platform/core/Random.h"
#include "platform/math/Quaternion.h"

namespace tl {
namespace {

TEST(Quaternion, EulerRoundTripsThroughZThenXThenY) {
  struct Row { Vector3 euler; };
  // The angles lie in 0 to 360, the form expected back: 350 must not return as -10. X stays clear
  // of 90, where Euler angles are no longer unique.
  for (Row r : {Row{{10, 20, 30}}, Row{{350, 5, 90}}, Row{{45, 270, 0}}, Row{{0, 0, 0}}}) {
    Vector3 back = Quaternion::Euler(r.euler).eulerAngles();
    EXPECT_NEAR(back.x, r.euler.x, 1e-3) << r.euler.x;
    EXPECT_NEAR(back.y, r.euler.y, 1e-3);
    EXPECT_NEAR(back.z, r.euler.z, 1e-3);
  }
  // Z is applied first, then X, then Y: turning +x by z=90 gives +y, then x=90 sends +y to +z.
  Vector3 v = Quaternion::Euler(90, 0, 90) * Vector3::right();
  EXPECT_EQ(v, Vector3(0, 0, 1));
}

TEST(Quaternion, LookRotationPointsForward) {
  Vector3 dir = Vector3(1, 2, 3).normalized();
  EXPECT_EQ(Quaternion::LookRotation(dir) * Vector3::forward(), dir);
  // A quarter turn about Y takes forward to right, so its inverse takes right back to forward.
  EXPECT_EQ(Quaternion::Inverse(Quaternion::Euler(0, 90, 0)) * Vector3::right(), Vector3::forward());
}

TEST(Random, SeededGeneratorsRepeatAndStayInRange) {
  PseudoRandom a(42), b(42);
  for (int i = 0; i < 1000; ++i) {
    // The upper bound is excluded: the results run from 3 to 8.
    int x = a.Next(3, 9);
    EXPECT_EQ(x, b.Next(3, 9));
    EXPECT_GE(x, 3);
    EXPECT_LT(x, 9);
  }
  Random::InitState(7);
  int first = Random::Range(0, 1000);
  Random::InitState(7);
  EXPECT_EQ(first, Random::Range(0, 1000));
}

TEST(Log, CaptureSeesEveryLevel) {
  LogCapture capture;
  Debug::Log("a");
  Debug::LogWarning("b");
  Debug::LogError("c");
  EXPECT_EQ(capture.Count(LogLevel::Info, "a"), 1u);
  EXPECT_EQ(capture.Count(LogLevel::Warning, "b"), 1u);
  EXPECT_EQ(capture.Count(LogLevel::Error, "c"), 1u);
}

}  // namespace
}  // namespace tl
