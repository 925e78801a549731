#pragma once
// Brings an animator back to where it was when its object is switched on again: `Save` records
// each layer's current state (full-path hash, normalised time) and the chosen parameters;
// every activation restores them. Call `RestoreAnimator(root)` just before switching `root` off.
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/core/MonoBehaviour.h"
#include "presentation/AnimatorParameter.h"

namespace tl {

class ResumeAnimator : public MonoBehaviour {
 public:
  struct LayerInfo {
    int nameHash = 0;
    float time = 0.0f;
  };
  using Value = std::variant<bool, float, int>;

  Ref<Animator> anim;
  std::vector<LayerInfo> layerInfo;
  // Same index as the parameter asset's infos; empty until the first save, a slot stays empty
  // for a parameter of type NONE.
  std::vector<std::optional<Value>> parameters;
  std::shared_ptr<AnimatorParameter> parameter;

  void Awake() override;
  void OnEnable() override { Restore(); }

  void Save();
  void Restore();
  // Saves every ResumeAnimator on `target` and its active descendants.
  static void RestoreAnimator(const Ref<GameObject>& target);
};

}  // namespace tl
