#pragma once
// Freehand strokes through 3D positions, recorded as polylines whose fixed points lie a fixed
// distance apart, and geometric questions about any stroke: length, the point at a fraction of
// the arc length, evenly spaced points, the nearest point to a position.
#include <functional>
#include <vector>

#include "platform/math/Vector3.h"

namespace tl {

class DrawPositionData {
 public:
  float drawUpdateDistance = 0.1f;
  // Working buffer of the stroke in progress: its size is its capacity, which only grows.
  std::vector<Vector3> drawPositionArray = std::vector<Vector3>(512);
  // Finished strokes, one exact-size array each, in the order they were ended.
  std::vector<std::vector<Vector3>> resultDrawPositionArray;
  int drawPositionCount = 0;
  int drawCounter = 0;
  float drawUpdateDistance2 = 0.01f;

  void Initialize(float drawUpdateDistance);
  void AllReset();

  void BeginDraw(Vector3 position);
  // Moves the tip, inserting fixed points drawUpdateDistance apart on the way; true when at
  // least one was inserted. Throws std::logic_error when no stroke is in progress.
  bool Drawing(Vector3 position);
  // Moves the tip; the position itself becomes a fixed point when it is at least the spacing
  // away from the last one.
  bool DrawingSimple(Vector3 position);
  void EndDraw();

  int DrawCount() const;
  // For the stroke in progress this is the working buffer itself, longer than the stroke.
  // An index outside 0 ... DrawCount() - 1 throws std::out_of_range.
  const std::vector<Vector3>& GetPositions(int index) const;
  int GetPositionCount(int index) const;
  float GetLength(int index) const;

  Vector3 Lerp(int index, float t) const;
  // Throws std::invalid_argument when count <= 0.
  static Vector3 Lerp(const std::vector<Vector3>& array, int count, float length, float t);

  using SplitCallback = std::function<void(int, Vector3)>;
  void LerpSplit(int index, int splitCount, const SplitCallback& callback) const;
  static void LerpSplit(int splitCount, const std::vector<Vector3>& array, int count, float length,
                        const SplitCallback& callback);

  Vector3 NearestPointOnLinesSegment(int index, Vector3 p) const;
  // Throws std::invalid_argument when count <= 0.
  static Vector3 NearestPointOnLinesSegment(const std::vector<Vector3>& positionArray, int count,
                                            Vector3 p);

 private:
  void AddDrawPosition(Vector3 position);
  void InsertDrawPosition(int index, Vector3 position);
  void RequireStroke() const;
  void CheckIndex(int index) const;
  static Vector3 NearestPointOnLineSegment(Vector3 a, Vector3 b, Vector3 p);
};

}  // namespace tl
