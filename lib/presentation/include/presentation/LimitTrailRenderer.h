#pragma once
// A line drawn behind a moving object, limited by age and by length. Every frame, after the
// frame's updates, it ages its recorded points, records the object's position, drops points
// older than `time` (keeping one older point at the tail, so the line reaches back to where the
// object was `time` ago) and hands the newest part of the path, at most `length` long, to its
// line renderers, newest point first.
#include <vector>

#include "platform/core/MonoBehaviour.h"
#include "platform/math/Vector3.h"
#include "platform/render/LineRenderer.h"

namespace tl {

class LimitTrailRenderer : public MonoBehaviour {
 public:
  struct TimePosition {
    float age = 0.0f;  // seconds since it was recorded
    Vector3 position;  // world space
  };

  float time = 1.0f;
  float length = 10.0f;
  std::vector<Ref<LineRenderer>> lineRendererArray;
  std::vector<TimePosition> worldList;  // oldest first
  std::vector<Vector3> localList;       // this frame's line, newest first

  void OnEnable() override { worldList.clear(); }
  void LateUpdate() override;

  // Appends (`deltaTime` as its age, position) as the newest point.
  void InsertPosition(Vector3 position, float deltaTime);
  // Moves every recorded point by `offset` (when the world under the trail shifts).
  void AddPosition(Vector3 offset);

  // One frame: ages every point by `deltaTime`, records `position`, then drops, builds the line
  // and hands it on.
  void Step(float deltaTime, Vector3 position);

 private:
  void DropOld();
  void BuildLine();
  void Apply();
};

}  // namespace tl
