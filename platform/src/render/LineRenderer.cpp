/*
 * Stores the points of a line and turns them into world positions and a bounding box. Points are
 * kept as given, and WorldPosition decides at read time whether they go through the object's
 * transform; bounds builds on that. The count has to be set before points are written, because
 * SetPosition throws rather than growing the list.
 */
#include "platform/render/LineRenderer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace tl {

void LineRenderer::set_positionCount(int count) {
  positions_.resize(static_cast<std::size_t>(std::max(0, count)));
}

void LineRenderer::SetPosition(int index, Vector3 position) {
  if (index < 0 || index >= positionCount())
    throw std::out_of_range("LineRenderer::SetPosition: index " + std::to_string(index) +
                            " outside 0.." + std::to_string(positionCount() - 1));
  positions_[static_cast<std::size_t>(index)] = position;
}

Vector3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || index >= positionCount())
    throw std::out_of_range("LineRenderer::GetPosition: index " + std::to_string(index) +
                            " outside 0.." + std::to_string(positionCount() - 1));
  return positions_[static_cast<std::size_t>(index)];
}

Vector3 LineRenderer::WorldPosition(int index) const {
  Vector3 p = GetPosition(index);
  if (useWorldSpace) return p;
  const GameObject* go = gameObjectPtr();
  return go ? go->transformPtr()->TransformPoint(p) : p;
}

Bounds LineRenderer::bounds() const {
  if (positions_.empty()) return Renderer::bounds();
  // Seeding the box with the first point keeps the world origin out of it.
  Bounds b(WorldPosition(0), Vector3());
  for (int i = 1; i < positionCount(); ++i) b.Encapsulate(WorldPosition(i));
  float widest = 0.0f;
  // Padding uses the widest key by magnitude: keys 0.1 and 0.4 with multiplier 2 pass 0.8 to
  // Expand.
  for (const Keyframe& k : widthCurve.keys()) widest = std::max(widest, std::fabs(k.value));
  b.Expand(widest * std::fabs(widthMultiplier));
  return b;
}

}  // namespace tl
