#pragma once
// The glow of the merge phase: while a fighter is held, its drawn parts and those of every
// fighter it could merge with (same tier, not the last) are put on the outline layer, which the
// camera's OutlineFilter draws a halo around; when it is let go they return to their layers.
// Only drawing changes: colliders stay on the fighters' own layer.
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"

namespace tl {

class Player;

class MergeGlow : public MonoBehaviour {
 public:
  int outlineLayer = 14;

  void LateUpdate() override;
  void OnDisable() override;

  // Fighters glowing now (for tests).
  const std::vector<Ref<Player>>& glowing() const { return glowing_; }

 private:
  void Restore();
  std::vector<Ref<Player>> glowing_;
  std::vector<std::pair<Ref<GameObject>, int>> moved_;  // drawn part, its own layer
};

}  // namespace tl
