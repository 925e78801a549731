/*
 * Records pointer strokes as lists of points and answers geometric questions about them. The
 * stroke in progress lives in a reusable buffer whose first drawPositionCount entries are valid;
 * its last point is a tip that follows the pointer, and the points before it are fixed. Initialize
 * sets the spacing, then each stroke runs through BeginDraw, Drawing or DrawingSimple, and
 * EndDraw, which copies it to the finished strokes. The queries take a stroke index and pass that
 * stroke's points, count and length to static versions that also work on other arrays.
 */
#include "util/DrawPositionData.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace tl {
namespace {

void CheckCount(const std::vector<Vector3>& array, int count) {
  // The array may be longer than count, since the live buffer has spare slots. A negative count
  // becomes a huge unsigned number and throws as well.
  if (static_cast<std::size_t>(count) > array.size()) {
    throw std::out_of_range("DrawPositionData: count " + std::to_string(count) +
                            " exceeds the array's " + std::to_string(array.size()) + " points");
  }
}

}  // namespace

void DrawPositionData::Initialize(float distance) {
  drawUpdateDistance = distance;
  // The square is compared with squared distances, which saves a root on each pointer move.
  drawUpdateDistance2 = distance * distance;
}

// The live buffer keeps its storage; a count of zero is enough to make its old points invisible.
void DrawPositionData::AllReset() {
  drawPositionCount = 0;
  drawCounter = 0;
  resultDrawPositionArray.clear();
}

void DrawPositionData::AddDrawPosition(Vector3 position) {
  // Growing one step early leaves a spare slot after the new point: the size goes 0, 2, 4, 8 as
  // points are added.
  if (static_cast<std::size_t>(drawPositionCount) + 1 >= drawPositionArray.size()) {
    drawPositionArray.resize(std::max<std::size_t>(drawPositionArray.size() * 2, 2));
  }
  drawPositionArray[drawPositionCount] = position;
  ++drawPositionCount;
}

void DrawPositionData::InsertDrawPosition(int index, Vector3 position) {
  if (static_cast<std::size_t>(index) + 1 >= drawPositionArray.size() ||
      static_cast<std::size_t>(drawPositionCount) + 1 > drawPositionArray.size()) {
    drawPositionArray.resize(std::max<std::size_t>(drawPositionArray.size() * 2, 2));
  }
  // The ranges overlap and move up by one, so the copy has to run from the back. Drawing inserts
  // at drawPositionCount - 1, which moves only the tip.
  std::copy_backward(drawPositionArray.begin() + index,
                     drawPositionArray.begin() + drawPositionCount,
                     drawPositionArray.begin() + drawPositionCount + 1);
  drawPositionArray[index] = position;
  ++drawPositionCount;
}

void DrawPositionData::RequireStroke() const {
  if (drawPositionCount < 2) {
    throw std::logic_error("DrawPositionData: no stroke in progress (call BeginDraw first)");
  }
}

// The first copy is the fixed start and the second is the tip, which gives Drawing the two points
// it needs. The count is not reset here, so the previous stroke must have been closed by EndDraw
// or AllReset.
void DrawPositionData::BeginDraw(Vector3 position) {
  AddDrawPosition(position);
  AddDrawPosition(position);
}

// Lays fixed points at exact spacing along the line to the pointer, then moves the tip there. With
// spacing 1, a start at x = 0 and the pointer at x = 2.5, it inserts 1 and 2 and leaves the tip at
// 2.5. Returns whether a point was inserted.
bool DrawPositionData::Drawing(Vector3 position) {
  RequireStroke();
  bool inserted = false;
  // A spacing that is not positive would never reach the pointer: only the tip moves then.
  while (drawUpdateDistance > 0) {
    Vector3 a = drawPositionArray[drawPositionCount - 2];
    float d2 = (position - a).sqrMagnitude();
    if (d2 < drawUpdateDistance2) break;
    // An infinite pointer would have points inserted toward it for ever.
    if (!std::isfinite(d2)) break;
    float d = std::sqrt(d2);
    Vector3 direction = d > 1e-5f ? (position - a) / d : Vector3::zero();
    Vector3 next = a + direction * drawUpdateDistance;
    if (next.x == a.x && next.y == a.y && next.z == a.z) break;  // spacing lost to rounding
    InsertDrawPosition(drawPositionCount - 1, next);
    inserted = true;
  }
  drawPositionArray[drawPositionCount - 1] = position;
  return inserted;
}

// Inserts at most one point per call, at the pointer itself, so gaps can exceed the spacing: the
// same move from 0 to 2.5 inserts only 2.5.
bool DrawPositionData::DrawingSimple(Vector3 position) {
  RequireStroke();
  bool inserted = false;
  Vector3 a = drawPositionArray[drawPositionCount - 2];
  if ((position - a).sqrMagnitude() >= drawUpdateDistance2) {
    InsertDrawPosition(drawPositionCount - 1, position);
    inserted = true;
  }
  drawPositionArray[drawPositionCount - 1] = position;
  return inserted;
}

void DrawPositionData::EndDraw() {
  ++drawCounter;
  // Keeps the number of finished strokes equal to drawCounter, on which the index checks rely.
  resultDrawPositionArray.resize(drawCounter);
  resultDrawPositionArray.back().assign(drawPositionArray.begin(),
                                        drawPositionArray.begin() + drawPositionCount);
  drawPositionCount = 0;
}

// The stroke in progress counts as the last one, at index drawCounter.
int DrawPositionData::DrawCount() const {
  return drawCounter + (drawPositionCount > 0 ? 1 : 0);
}

void DrawPositionData::CheckIndex(int index) const {
  if (index < 0 || index >= DrawCount()) {
    throw std::out_of_range("DrawPositionData: stroke index " + std::to_string(index) +
                            " outside 0 ... " + std::to_string(DrawCount() - 1));
  }
}

// For the live stroke this is the whole buffer, spare slots included, so read only
// GetPositionCount entries. The reference shows later edits of the stroke.
const std::vector<Vector3>& DrawPositionData::GetPositions(int index) const {
  CheckIndex(index);
  return index < drawCounter ? resultDrawPositionArray[index] : drawPositionArray;
}

int DrawPositionData::GetPositionCount(int index) const {
  CheckIndex(index);
  return index < drawCounter ? static_cast<int>(resultDrawPositionArray[index].size())
                             : drawPositionCount;
}

float DrawPositionData::GetLength(int index) const {
  const std::vector<Vector3>& points = GetPositions(index);
  int count = GetPositionCount(index);
  float length = 0;
  for (int i = 1; i < count; ++i) length += Vector3::Distance(points[i - 1], points[i]);
  return length;
}

Vector3 DrawPositionData::Lerp(int index, float t) const {
  return Lerp(GetPositions(index), GetPositionCount(index), GetLength(index), t);
}

Vector3 DrawPositionData::Lerp(const std::vector<Vector3>& array, int count, float length,
                               float t) {
  if (count <= 0) throw std::invalid_argument("");
  CheckCount(array, count);
  if (count == 1 || t <= 0) return array[0];
  if (t >= 1) return array[count - 1];
  // Walks the segments by distance. For x = 0, 1, 4 with length 4 and t = 0.5, 2 remains; the
  // first segment takes 1, and 1/3 of the second gives x = 2.
  float remaining = length * t;
  for (int i = 0; i + 1 < count; ++i) {
    float s = Vector3::Distance(array[i], array[i + 1]);
    if (remaining <= s) {
      // A zero-length stroke would divide 0 by 0 here: its first point is the answer.
      float f = s > 0 ? std::clamp(remaining / s, 0.0f, 1.0f) : 0.0f;
      return array[i] + (array[i + 1] - array[i]) * f;
    }
    remaining -= s;
  }
  // Reached when rounding, or a length larger than the real one, leaves distance over after the
  // last segment.
  return array[count - 1];
}

void DrawPositionData::LerpSplit(int index, int splitCount, const SplitCallback& callback) const {
  LerpSplit(splitCount, GetPositions(index), GetPositionCount(index), GetLength(index), callback);
}

void DrawPositionData::LerpSplit(int splitCount, const std::vector<Vector3>& array, int count,
                                 float length, const SplitCallback& callback) {
  if (count < 1) return;
  CheckCount(array, count);
  callback(0, array[0]);
  if (splitCount < 1 || count == 1) return;
  if (splitCount > 1) {
    // A stroke that never moved has two coinciding points and no direction, so each split reports
    // the first one.
    if (count == 2 && (array[1] - array[0]).sqrMagnitude() < 9.9999994e-11f) {
      for (int k = 1; k < splitCount; ++k) callback(k, array[0]);
    } else {
      float step = length / static_cast<float>(splitCount);
      // r is the distance from array[j - 1] to the next split point. j and r carry over between
      // splits, so the array is walked only once.
      float r = 0;
      int j = 1;
      for (int k = 1; k < splitCount; ++k) {
        r += step;
        bool reported = false;
        while (j < count) {
          float s = Vector3::Distance(array[j - 1], array[j]);
          if (s >= r) {
            float f = s > 0 ? r / s : 0.0f;
            callback(k, array[j - 1] + (array[j] - array[j - 1]) * f);
            reported = true;
            break;
          }
          r -= s;
          ++j;
        }
        // Past the last segment no later split can land either; only the end point is still
        // reported.
        if (!reported) break;
      }
    }
  }
  callback(splitCount, array[count - 1]);
}

Vector3 DrawPositionData::NearestPointOnLinesSegment(int index, Vector3 p) const {
  return NearestPointOnLinesSegment(GetPositions(index), GetPositionCount(index), p);
}

Vector3 DrawPositionData::NearestPointOnLinesSegment(const std::vector<Vector3>& positionArray,
                                                     int count, Vector3 p) {
  if (count <= 0) throw std::invalid_argument("");
  CheckCount(positionArray, count);
  if (count == 1) return positionArray[0];
  float best = 3.4028235e38f;
  Vector3 result = p;
  for (int i = 0; i + 1 < count; ++i) {
    Vector3 q = NearestPointOnLineSegment(positionArray[i + 1], positionArray[i], p);
    float d2 = (q - p).sqrMagnitude();
    // The strict comparison lets the earliest segment win a tie.
    if (d2 < best) {
      best = d2;
      result = q;
    }
  }
  return result;
}

Vector3 DrawPositionData::NearestPointOnLineSegment(Vector3 a, Vector3 b, Vector3 p) {
  float len = (b - a).magnitude();
  Vector3 u = len > 1e-5f ? (b - a) / len : Vector3::zero();
  // The projection is clamped to the segment: from a = (0,0,0) to b = (4,0,0), p = (5,3,0)
  // projects to 5 and yields (4,0,0). A segment too short for a direction yields a.
  float s = std::clamp(Vector3::Dot(p - a, u), 0.0f, len);
  return a + u * s;
}

}  // namespace tl
