/*
 * Supports four separate jobs: saving and restoring an animator, re-pointing materials at shaders,
 * keeping a sibling order, and filling a dialog. An AnimatorParameter asset holds a list of
 * parameter types and hashes, built from a controller or read from JSON. ResumeAnimator walks that
 * list to know which accessor to use for each value, and keeps its saved values under the same
 * indexes. Awake has to size the layer list before Save can fill it, and Restore replays only what
 * Save has stored.
 */
#include <algorithm>
#include <cmath>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"
#include "platform/render/Shader.h"
#include "presentation/AnimateHierarchyOrder.h"
#include "presentation/AnimatorParameter.h"
#include "presentation/PurchaseInfomationDialog.h"
#include "presentation/ResumeAnimator.h"
#include "presentation/ShaderResetter.h"

namespace tl {

namespace {
// The JSON form holds the parameter list alone. The controller is not part of it, so ToJson drops
// it and FromJson does not set one.
struct StoredParameters {
  std::vector<AnimatorParameterInfo> parameterInfos;
  TL_JSON_FIELDS(StoredParameters, parameterInfos)
};

// A kind outside the four cases ends as NONE, which Save and Restore both pass over.
ParameterType TypeOf(AnimatorParameterKind kind) {
  switch (kind) {
    case AnimatorParameterKind::Float: return ParameterType::FLOAT;
    case AnimatorParameterKind::Int: return ParameterType::INT;
    case AnimatorParameterKind::Bool: return ParameterType::BOOL;
    case AnimatorParameterKind::Trigger: return ParameterType::TRIGGER;
  }
  return ParameterType::NONE;
}
}  // namespace

std::shared_ptr<AnimatorParameter> AnimatorParameter::FromController(
    const std::shared_ptr<AnimatorController>& controller) {
  auto asset = std::make_shared<AnimatorParameter>();
  asset->animatorController = controller;
  // Without a controller the caller still gets an asset, with an empty list, and not null.
  if (!controller) return asset;
  for (const AnimatorControllerParameter& p : controller->parameters())
    asset->parameterInfos.push_back({TypeOf(p.kind), p.nameHash, p.name});
  return asset;
}

std::shared_ptr<AnimatorParameter> AnimatorParameter::FromJson(std::string_view json) {
  StoredParameters stored = JsonUtility::FromJson<StoredParameters>(json);
  for (std::size_t i = 0; i < stored.parameterInfos.size(); ++i) {
    // The type arrives as a plain number, so its range is checked before any switch relies on it.
    // One bad entry rejects the whole text: type 7 in the third entry throws
    // "parameterInfos[2].type: unknown parameter type 7".
    int t = static_cast<int>(stored.parameterInfos[i].type);
    if (t < 0 || t > 4)
      throw JsonError("parameterInfos[" + std::to_string(i) + "].type: unknown parameter type " +
                      std::to_string(t));
  }
  auto asset = std::make_shared<AnimatorParameter>();
  asset->parameterInfos = std::move(stored.parameterInfos);
  return asset;
}

std::string AnimatorParameter::ToJson() const {
  return JsonUtility::ToJson(StoredParameters{parameterInfos});
}

// ---------------------------------------------------------------------------------------------

void ResumeAnimator::Awake() {
  anim = GetComponent<Animator>();
  // One slot per layer, counted once here. Without an animator the list stays empty and both Save
  // and Restore return early.
  layerInfo.assign(anim ? static_cast<std::size_t>(anim->layerCount()) : 0u, LayerInfo{});
}

// Takes a snapshot of the state and normalized time of each layer, then of the listed parameters.
// A later call overwrites the earlier snapshot.
void ResumeAnimator::Save() {
  if (!anim) return;
  for (std::size_t i = 0; i < layerInfo.size(); ++i) {
    AnimatorStateInfo s = anim->GetCurrentAnimatorStateInfo(static_cast<int>(i));
    layerInfo[i] = {s.fullPathHash, s.normalizedTime};
  }
  if (!parameter) return;
  const auto& infos = parameter->parameterInfos;
  // Values are matched to entries by index, so a list of another length makes the old values
  // meaningless and they are dropped. An empty slot means "nothing saved" to Restore.
  if (parameters.size() != infos.size()) parameters.assign(infos.size(), std::nullopt);
  for (std::size_t i = 0; i < infos.size(); ++i) {
    int hash = infos[i].hashName;
    switch (infos[i].type) {
      case ParameterType::FLOAT: parameters[i] = anim->GetFloat(hash); break;
      case ParameterType::INT: parameters[i] = anim->GetInteger(hash); break;
      case ParameterType::BOOL:
      // Triggers share the bool accessor here and in Restore, so the stored value holds a bool in
      // both cases.
      case ParameterType::TRIGGER: parameters[i] = anim->GetBool(hash); break;
      case ParameterType::NONE: break;
    }
  }
}

// Puts the saved states back first and the parameters second. Layers and parameters with nothing
// saved are left as they are.
void ResumeAnimator::Restore() {
  if (!anim) return;
  for (std::size_t i = 0; i < layerInfo.size(); ++i) {
    // Hash 0 names no state: nothing was saved for this layer yet, and it stays in the state
    // the animator is in.
    if (layerInfo[i].nameHash == 0) continue;
    anim->Play(layerInfo[i].nameHash, static_cast<int>(i), layerInfo[i].time);
  }
  if (!parameter || parameters.empty()) return;
  const auto& infos = parameter->parameterInfos;
  for (std::size_t i = 0; i < infos.size() && i < parameters.size(); ++i) {
    // Empty for an entry of type NONE, which Save never fills.
    if (!parameters[i]) continue;
    int hash = infos[i].hashName;
    const Value& v = *parameters[i];
    switch (infos[i].type) {
      case ParameterType::FLOAT:
        // The list may have changed since Save without changing its length. A value whose stored
        // type no longer fits the entry is skipped here, where std::get would throw.
        if (auto* f = std::get_if<float>(&v)) anim->SetFloat(hash, *f);
        break;
      case ParameterType::INT:
        if (auto* n = std::get_if<int>(&v)) anim->SetInteger(hash, *n);
        break;
      case ParameterType::BOOL:
      case ParameterType::TRIGGER:
        if (auto* b = std::get_if<bool>(&v)) anim->SetBool(hash, *b);
        break;
      case ParameterType::NONE: break;
    }
  }
}

void ResumeAnimator::RestoreAnimator(const Ref<GameObject>& target) {
  if (!target) return;
  for (const Ref<ResumeAnimator>& r : target->GetComponentsInChildren<ResumeAnimator>(false))
    if (r) r->Save();
}

// ---------------------------------------------------------------------------------------------

void ShaderResetter::Awake() {
  // The flag only skips the reset; the component is removed in either case.
  if (!reseted) Reset();
  Object::Destroy(Ref<Object>(this));
}

void ShaderResetter::Reset() {
  for (const ResetTarget& target : resetTargets) {
    // An empty name is not looked up and takes the same warning path as an unknown shader.
    std::shared_ptr<Shader> shader =
        target.shaderName.empty() ? nullptr : Shader::Find(target.shaderName);
    if (!shader) {
      Debug::LogWarning(target.shaderName + " not exists shader.");
      continue;
    }
    for (const Ref<Renderer>& r : target.renderers)
      if (r)
        if (auto m = r->sharedMaterial()) m->SetShader(shader);
    for (const Ref<Image>& image : target.images)
      if (image && image->material) image->material->SetShader(shader);
  }
  // Set even when some shaders were not found, so Awake does not try those targets again.
  reseted = true;
}

// ---------------------------------------------------------------------------------------------

void AnimateHierarchyOrder::Awake() { siblingOrder = static_cast<float>(transform()->GetSiblingIndex()); }

// Goes through the float field so that both overloads share the rounding and clamping below.
void AnimateHierarchyOrder::UpdateOrder(int order) {
  siblingOrder = static_cast<float>(order);
  UpdateOrder();
}

void AnimateHierarchyOrder::UpdateOrder() {
  // NaN and infinities have no nearest index, and converting NaN to int further down would be
  // undefined.
  if (!std::isfinite(siblingOrder)) return;
  // Nearest integer, a tie going to the even neighbour (2.5 -> 2, 3.5 -> 4).
  double whole = std::floor(static_cast<double>(siblingOrder));
  double frac = static_cast<double>(siblingOrder) - whole;
  // Also holds below zero because whole comes from floor: -1.5 gives whole -2 and frac 0.5, -2 is
  // even, so the result is -2; -2.5 gives whole -3, which is odd, so it also becomes -2.
  double rounded = frac > 0.5 ? whole + 1.0 : frac < 0.5 ? whole : (std::fmod(whole, 2.0) == 0.0 ? whole : whole + 1.0);
  siblingOrder = static_cast<float>(rounded);
  Ref<Transform> t = transform();
  // Clamped while still a double, which holds both int limits exactly; casting a value outside the
  // int range would be undefined.
  int index = static_cast<int>(std::clamp(rounded, -2147483648.0, 2147483647.0));
  if (index != t->GetSiblingIndex()) {
    t->SetSiblingIndex(index);
    // Read back so that the field holds the place the transform reports, which may differ from the
    // one asked for.
    siblingOrder = static_cast<float>(t->GetSiblingIndex());
  }
}

// ---------------------------------------------------------------------------------------------

void PurchaseInfomationDialog::OnUpdateInfomation(const std::string& title,
                                                  const std::string& explanation) {
  // Either text may be unset; the dialog is still shown with the other one filled.
  gameObject()->SetActive(true);
  if (titleText) titleText->text = title;
  if (explanationText) explanationText->text = explanation;
}

}  // namespace tl
