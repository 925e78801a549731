#pragma once
// Placement of a game object: local position, rotation and scale under an optional parent,
// with ordered children.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace tl {

enum class Space { World, Self };

class Transform : public Component {
 public:
  Transform();
  Transform(const Transform& other);  // copies the local placement only
  ~Transform() override;

  // World placement (computed through the parents).
  Vector3 position() const;
  // Inline for a root transform (the common case in per-frame movers): no call.
  void set_position(Vector3 p) {
    if (parent_) {
      SetPositionUnderParent(p);
      return;
    }
    localPosition_ = p;
    MarkChanged();
  }
  Quaternion rotation() const;
  void set_rotation(Quaternion q);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void set_eulerAngles(Vector3 e) { set_rotation(Quaternion::Euler(e)); }
  // Product of the scales along the parent chain (exact without rotated non-uniform scales).
  Vector3 lossyScale() const;
  void SetPositionAndRotation(Vector3 p, Quaternion q);

  // Placement relative to the parent.
  Vector3 localPosition() const noexcept { return localPosition_; }
  void set_localPosition(Vector3 p) noexcept {
    localPosition_ = p;
    MarkChanged();
  }
  Quaternion localRotation() const noexcept { return localRotation_; }
  void set_localRotation(Quaternion q) noexcept {
    localRotation_ = q;
    MarkChanged();
  }
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void set_localEulerAngles(Vector3 e) { set_localRotation(Quaternion::Euler(e)); }
  Vector3 localScale() const noexcept { return localScale_; }
  void set_localScale(Vector3 s) noexcept {
    localScale_ = s;
    MarkChanged();
  }

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }

  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
  Vector3 InverseTransformDirection(Vector3 world) const {
    return Quaternion::Inverse(rotation()) * world;
  }
  Vector3 TransformVector(Vector3 local) const;
  Vector3 InverseTransformVector(Vector3 world) const;
  // TransformVector of the local right, up and forward axes, in one walk up the parents.
  void TransformAxes(Vector3& right, Vector3& up, Vector3& forward) const;

  void Translate(Vector3 translation, Space relativeTo = Space::Self);
  void Rotate(Vector3 eulers, Space relativeTo = Space::Self);
  void Rotate(Vector3 axis, float angle, Space relativeTo = Space::Self);
  void LookAt(Vector3 worldPosition, Vector3 worldUp = Vector3::up());
  void LookAt(const Ref<Transform>& target, Vector3 worldUp = Vector3::up());

  // Hierarchy.
  Ref<Transform> parent() const;
  Transform* parentPtr() const noexcept { return parent_; }
  // Re-parents (nullptr: to the scene root). With worldPositionStays the world placement is
  // kept, otherwise the local one. Parenting under itself or a descendant is refused with an
  // error in the log. Activation follows the new parent.
  void SetParent(const Ref<Transform>& parent, bool worldPositionStays = true);
  void set_parent(const Ref<Transform>& parent) { SetParent(parent, true); }
  Ref<Transform> root() const;
  int childCount() const noexcept { return static_cast<int>(children_.size()); }
  // Throws std::out_of_range for an index outside 0 ... childCount-1.
  Ref<Transform> GetChild(int index) const;
  const std::vector<Transform*>& children() const noexcept { return children_; }
  // Direct child by name, or a path "a/b" below this one; inactive children included.
  Ref<Transform> Find(std::string_view name) const;
  bool IsChildOf(const Ref<Transform>& parent) const;  // true for itself too
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  void DetachChildren();

  // Change tracking: every change of this transform's placement or parent, and of its object's
  // activation or layer, lists it once until the physics world has brought the colliders in its
  // subtree up to date (so that unchanged colliders cost nothing per query). Transforms with no
  // colliders at or below them are not listed: nothing depends on them (a collider added later
  // is read in full, and a subtree with colliders moved under them is listed itself).
  void MarkChanged() noexcept {
    if (changedIndex_ < 0 && colliderLayers_ != 0) ListChanged();
  }
  bool IsListedChanged() const noexcept { return changedIndex_ >= 0; }
  // The listed transforms, taking them all off the list, or only those with colliders on the
  // given layers (the others stay listed), for the physics world.
  static const std::vector<Transform*>& ChangedList() noexcept;
  static void TakeChanged(std::vector<Transform*>& out) noexcept;
  static void TakeChanged(std::vector<Transform*>& out, std::uint32_t layers) noexcept;
  // Counts changes of parents anywhere (and of rigid bodies, which the physics world reports):
  // what a collider is attached to is looked up again only when it moved.
  static std::uint64_t& HierarchyEpoch() noexcept;
  // The layers that colliders on this transform or below it may be on: set by the physics
  // world for a collider's transform and all its parents, carried up to new parents on
  // re-parenting and to the object's new layer, never cleared. Subtrees without colliders are
  // skipped when a change is brought to the colliders, and changes under which no collider is
  // on a layer a query looks at wait for a later one.
  bool MayHoldColliders() const noexcept { return colliderLayers_ != 0; }
  std::uint32_t colliderLayers() const noexcept { return colliderLayers_; }
  void MarkHoldsColliders(std::uint32_t layers) noexcept {
    for (Transform* t = this; t && (t->colliderLayers_ & layers) != layers; t = t->parent_)
      t->colliderLayers_ |= layers;
  }
  // The physics world's record of the colliders on this transform (it outlives them: a
  // game object's components go before its transform). Not copied with the transform.
  void* physicsColliders() const noexcept { return physicsColliders_; }
  void set_physicsColliders(void* head) noexcept { physicsColliders_ = head; }

 private:
  friend struct detail::EngineAccess;
  void ListChanged() noexcept;
  void SetPositionUnderParent(Vector3 p);
  void UnlistChanged() noexcept;
  // What every placement change reads and writes lies together: the parent, the change
  // tracking and the local position share a cache line more often than not.
  Transform* parent_ = nullptr;
  std::int32_t changedIndex_ = -1;
  std::uint32_t colliderLayers_ = 0;
  void* physicsColliders_ = nullptr;
  Vector3 localPosition_{};
  Quaternion localRotation_{};
  Vector3 localScale_{1.0f, 1.0f, 1.0f};
  std::vector<Transform*> children_;
};

}  // namespace tl
