#pragma once
// The cell under a held fighter lights up with what letting go there would do: gold over a
// fighter it merges with, red where the drop is refused (a fighter of another tier, or of the
// last tier, or an occupied cell), white over a free cell it would move to. Nothing is lit while
// no fighter is held. The glow of the fighters it could merge with is MergeGlow's.
#include <vector>

#include "platform/core/MonoBehaviour.h"
#include "platform/render/MeshRenderer.h"

namespace tl {

class DragFeedback : public MonoBehaviour {
 public:
  enum class Look { None, Empty, Merge, Refused };

  std::vector<Ref<MeshRenderer>> cells;  // one flat highlight per cell, by cell index
  Color emptyColor = Color(1.0f, 1.0f, 1.0f, 0.55f);
  Color mergeColor = Color(1.0f, 0.82f, 0.2f, 0.8f);
  Color refusedColor = Color(1.0f, 0.2f, 0.15f, 0.75f);

  void LateUpdate() override;
  void OnDisable() override;
  // The cell lit for the held fighter (-1 while none is) and how it is lit.
  int TargetCell() const { return target_; }
  Look TargetLook() const { return look_; }
  static const char* Name(Look l);

 private:
  void Show(int cell, Look look);
  int target_ = -1;
  Look look_ = Look::None;
};

}  // namespace tl
