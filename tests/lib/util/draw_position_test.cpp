/*
 * Checks how strokes are recorded from pointer positions and how points are found along a
 * polyline. A stroke runs from BeginDraw through Drawing or DrawingSimple to EndDraw, which moves
 * it from a growing working buffer to storage of exact size. While a stroke is in progress its
 * last point is a loose tip that follows the pointer, and the points before it are fixed. The
 * static functions for interpolation, splitting and nearest point work on a plain array with a
 * count, and the tests feed them a small corner shape.
 */
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "util/DrawPositionData.h"

namespace tl {
namespace {

// Compares component by component, so a failure names the axis that is off.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Two legs of length 1 at a right angle, total length 2. Half of the length is therefore exactly
// the corner.
const std::vector<Vector3> kCorner = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};

TEST(DrawPositionData, DrawingInsertsEvenlySpacedPoints) {
  DrawPositionData d;
  d.BeginDraw({0, 0, 0});
  // BeginDraw leaves two points, the start and the tip. With the default spacing of 0.1 the
  // pointer at 0.35 adds fixed points at 0.1, 0.2 and 0.3, and the tip takes the rest, which makes
  // five.
  EXPECT_TRUE(d.Drawing({0.35f, 0, 0}));
  ASSERT_EQ(d.GetPositionCount(0), 5);
  const std::vector<Vector3>& p = d.GetPositions(0);
  float expected[] = {0, 0.1f, 0.2f, 0.3f, 0.35f};
  for (int i = 0; i < 5; ++i) ExpectNear(p[i], {expected[i], 0, 0});
  // 0.36 is only 0.06 from the last fixed point, so nothing is inserted. The tip moves and the
  // result is false.
  EXPECT_FALSE(d.Drawing({0.36f, 0, 0}));
  EXPECT_EQ(d.GetPositionCount(0), 5);
  ExpectNear(d.GetPositions(0)[4], {0.36f, 0, 0});

  // A turn: the new points step toward the pointer from the last fixed point.
  EXPECT_TRUE(d.Drawing({0.3f, 0.25f, 0}));
  ASSERT_EQ(d.GetPositionCount(0), 7);
  ExpectNear(d.GetPositions(0)[4], {0.3f, 0.1f, 0});
  ExpectNear(d.GetPositions(0)[5], {0.3f, 0.2f, 0});
  // Stops before index 6, the tip, whose distance to its neighbour may be shorter than the
  // spacing.
  for (int i = 1; i < 6; ++i) {
    EXPECT_NEAR(Vector3::Distance(d.GetPositions(0)[i - 1], d.GetPositions(0)[i]), 0.1f, 1e-5f);
  }
}

TEST(DrawPositionData, DrawingSimpleInsertsThePointerItself) {
  DrawPositionData d;
  d.BeginDraw({0, 0, 0});
  // Here one call adds at most one point, at the pointer itself, so fixed points may lie further
  // apart than the spacing.
  EXPECT_TRUE(d.DrawingSimple({0.35f, 0, 0}));
  EXPECT_FALSE(d.DrawingSimple({0.36f, 0, 0}));
  ASSERT_EQ(d.GetPositionCount(0), 3);
  ExpectNear(d.GetPositions(0)[1], {0.35f, 0, 0});
  ExpectNear(d.GetPositions(0)[2], {0.36f, 0, 0});
}

TEST(DrawPositionData, CountsStrokesAndKeepsFinishedOnes) {
  DrawPositionData d;
  d.Initialize(0.5f);
  // The spacing is also kept squared, 0.5² = 0.25.
  EXPECT_EQ(d.drawUpdateDistance2, 0.25f);
  EXPECT_EQ(d.DrawCount(), 0);
  d.BeginDraw({0, 0, 0});
  EXPECT_EQ(d.DrawCount(), 1);
  // Start and tip coincide at first, so interpolation has to cope with a length of zero.
  EXPECT_EQ(d.GetLength(0), 0.0f);
  ExpectNear(d.Lerp(0, 0.0f), {0, 0, 0});
  ExpectNear(d.Lerp(0, 1.0f), {0, 0, 0});
  ExpectNear(d.Lerp(0, 0.5f), {0, 0, 0});  // zero length: the first point
  // A remaining distance equal to the spacing still inserts a point, so the last fixed point and
  // the tip both lie at 2.
  d.Drawing({2, 0, 0});
  d.EndDraw();
  EXPECT_EQ(d.DrawCount(), 1);
  EXPECT_EQ(d.drawPositionCount, 0);
  ASSERT_EQ(d.GetPositions(0).size(), 6u);  // exact size: 0, 0.5, 1, 1.5, 2 and the tip at 2
  EXPECT_FLOAT_EQ(d.GetLength(0), 2.0f);
  d.BeginDraw({5, 5, 5});
  EXPECT_EQ(d.DrawCount(), 2);
  // During a stroke the array is larger than the stroke, 512 slots for two points here. Callers
  // must take the count from GetPositionCount, not from the size of the array.
  EXPECT_EQ(d.GetPositionCount(1), 2);
  EXPECT_EQ(d.GetPositions(1).size(), 512u);  // the working buffer
  EXPECT_THROW(d.GetPositions(2), std::out_of_range);
  EXPECT_THROW(d.GetLength(-1), std::out_of_range);
  d.AllReset();
  EXPECT_EQ(d.DrawCount(), 0);
  EXPECT_THROW(d.GetPositions(0), std::out_of_range);
}

TEST(DrawPositionData, BufferDoublesWhenFull) {
  DrawPositionData d;
  d.Initialize(1.0f);
  d.BeginDraw({0, 0, 0});
  // 1000 inserted points plus start and tip make 1002, more than the first 512 slots, so the
  // buffer doubles to 1024 in the middle of the call.
  d.Drawing({1000, 0, 0});  // 1000 points inserted in one call
  EXPECT_EQ(d.GetPositionCount(0), 1002);
  EXPECT_EQ(d.drawPositionArray.size(), 1024u);
  ExpectNear(d.GetPositions(0)[1000], {1000, 0, 0}, 1e-3f);
  d.EndDraw();
  EXPECT_EQ(d.GetPositions(0).size(), 1002u);
}

TEST(DrawPositionData, StrokeMustBeInProgress) {
  DrawPositionData d;
  EXPECT_THROW(d.Drawing({1, 0, 0}), std::logic_error);
  EXPECT_THROW(d.DrawingSimple({1, 0, 0}), std::logic_error);
  d.EndDraw();  // stores an empty stroke
  EXPECT_EQ(d.DrawCount(), 1);
  EXPECT_EQ(d.GetPositionCount(0), 0);
  EXPECT_EQ(d.GetLength(0), 0.0f);
}

TEST(DrawPositionData, NonPositiveSpacingOnlyMovesTheTip) {
  DrawPositionData d;
  // Steps of zero length would never reach the pointer, so no fixed points are inserted at all.
  d.Initialize(0.0f);
  d.BeginDraw({0, 0, 0});
  EXPECT_FALSE(d.Drawing({1, 0, 0}));
  EXPECT_EQ(d.GetPositionCount(0), 2);
  ExpectNear(d.GetPositions(0)[1], {1, 0, 0});
}

TEST(DrawPositionData, InfinitePointerOnlyMovesTheTip) {
  // A pointer ray parallel to the drawing plane projects to infinity; it must not make the
  // stroke grow without end.
  const float inf = std::numeric_limits<float>::infinity();
  for (Vector3 p : {Vector3{inf, 0, 0}, Vector3{0, -inf, 0}, Vector3{inf, inf, 1}}) {
    DrawPositionData d;
    d.BeginDraw({0, 0, 0});
    EXPECT_TRUE(d.Drawing({0.25f, 0, 0}));
    EXPECT_FALSE(d.Drawing(p));
    ASSERT_EQ(d.GetPositionCount(0), 4);
    ExpectNear(d.GetPositions(0)[2], {0.2f, 0, 0});
    const Vector3 tip = d.GetPositions(0)[3];
    // The difference of two equal infinities is NaN, so the tip is compared with == and not by
    // distance.
    EXPECT_TRUE(tip.x == p.x && tip.y == p.y && tip.z == p.z);
    // The next step still starts at the last fixed point, 0.2, and not at the infinite tip: 0.3 is
    // inserted and the count goes from 4 to 5.
    EXPECT_TRUE(d.Drawing({0.35f, 0, 0}));  // a finite pointer draws on as before
    EXPECT_EQ(d.GetPositionCount(0), 5);
  }
}

TEST(DrawPositionData, LerpOnArrays) {
  ExpectNear(DrawPositionData::Lerp(kCorner, 3, 2.0f, 0.5f), {1, 0, 0});
  // 0.75 of length 2 is 1.5: the whole first leg and half of the second. A fraction below 0 gives
  // the first point.
  ExpectNear(DrawPositionData::Lerp(kCorner, 3, 2.0f, 0.75f), {1, 0.5f, 0});
  ExpectNear(DrawPositionData::Lerp(kCorner, 3, 2.0f, -1.0f), {0, 0, 0});
  ExpectNear(DrawPositionData::Lerp(kCorner, 3, 2.0f, 1.0f), {1, 1, 0});
  ExpectNear(DrawPositionData::Lerp(kCorner, 3, 10.0f, 0.9f), {1, 1, 0});  // length too large
  ExpectNear(DrawPositionData::Lerp(kCorner, 1, 2.0f, 0.5f), {0, 0, 0});
  // A count of zero has no point to return, and a count beyond the array would read past its end.
  // The two cases throw different exceptions.
  EXPECT_THROW(DrawPositionData::Lerp(kCorner, 0, 2.0f, 0.5f), std::invalid_argument);
  EXPECT_THROW(DrawPositionData::Lerp(kCorner, 4, 2.0f, 0.5f), std::out_of_range);
}

TEST(DrawPositionData, LerpSplitReportsEvenlySpacedPoints) {
  using Report = std::vector<std::pair<int, Vector3>>;
  // Collects each reported index with its point, so that skipped indices show up as well.
  auto split = [](int splitCount, const std::vector<Vector3>& points, float length) {
    Report r;
    DrawPositionData::LerpSplit(splitCount, points, static_cast<int>(points.size()), length,
                                [&r](int k, Vector3 p) { r.emplace_back(k, p); });
    return r;
  };
  struct Case {
    int splitCount;
    std::vector<Vector3> points;
    float length;
    Report expected;
  } cases[] = {
      {4,
       kCorner,
       2.0f,
       {{0, {0, 0, 0}}, {1, {0.5f, 0, 0}}, {2, {1, 0, 0}}, {3, {1, 0.5f, 0}}, {4, {1, 1, 0}}}},
      {1, kCorner, 2.0f, {{0, {0, 0, 0}}, {1, {1, 1, 0}}}},
      {0, kCorner, 2.0f, {{0, {0, 0, 0}}}},
      {3, {{2, 2, 2}}, 0.0f, {{0, {2, 2, 2}}}},
      {3, {}, 0.0f, {}},
      {3,
       {{1, 0, 0}, {1, 0, 0}},
       0.0f,
       {{0, {1, 0, 0}}, {1, {1, 0, 0}}, {2, {1, 0, 0}}, {3, {1, 0, 0}}}},
      // A length larger than the points reach: the middle indices run out, the end is exact.
      {4, kCorner, 6.0f, {{0, {0, 0, 0}}, {1, {1, 0.5f, 0}}, {4, {1, 1, 0}}}},
  };
  for (const Case& c : cases) {
    Report got = split(c.splitCount, c.points, c.length);
    // Must stop the test on a mismatch, because the loop below indexes both lists by the same
    // counter.
    ASSERT_EQ(got.size(), c.expected.size()) << "splitCount " << c.splitCount;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].first, c.expected[i].first);
      ExpectNear(got[i].second, c.expected[i].second);
    }
  }

  DrawPositionData d;
  d.BeginDraw({0, 0, 0});
  d.Drawing({1, 0, 0});
  d.EndDraw();
  Report r;
  // The member overload takes a stroke index and uses that stroke's own points and length: one
  // half of length 1 is 0.5.
  d.LerpSplit(0, 2, [&r](int k, Vector3 p) { r.emplace_back(k, p); });
  ASSERT_EQ(r.size(), 3u);
  ExpectNear(r[1].second, {0.5f, 0, 0});
}

TEST(DrawPositionData, NearestPointOnPolyline) {
  struct Case {
    Vector3 p;
    Vector3 expected;
  } cases[] = {
      {{2, 0.5f, 0}, {1, 0.5f, 0}},    {{0.5f, 5, 0}, {1, 1, 0}},       {{-3, 0, 0}, {0, 0, 0}},
      {{0.25f, -2, 0}, {0.25f, 0, 0}}, {{0.5f, 0.5f, 0}, {0.5f, 0, 0}},  // equally near both
                                                                         // segments: the earlier
                                                                         // one wins
  };
  for (const Case& c : cases)
    ExpectNear(DrawPositionData::NearestPointOnLinesSegment(kCorner, 3, c.p), c.expected);
  ExpectNear(DrawPositionData::NearestPointOnLinesSegment(kCorner, 1, {9, 9, 9}), {0, 0, 0});
  // Both ends coincide, so there is no direction to project on, and the shared point is the
  // answer.
  std::vector<Vector3> dot = {{1, 1, 1}, {1, 1, 1}};
  ExpectNear(DrawPositionData::NearestPointOnLinesSegment(dot, 2, {5, 0, 0}), {1, 1, 1});
  EXPECT_THROW(DrawPositionData::NearestPointOnLinesSegment(kCorner, 0, {}), std::invalid_argument);
}

}  // namespace
}  // namespace tl
