/*
 * Implements the scene hierarchy: each transform stores its pose relative to its parent, and world
 * values are computed on demand by walking the parent chain, with nothing cached. World setters
 * convert back into the parent's space before storing. Moved transforms are collected in one
 * shared list, where each remembers its own index, so that consumers can take the changes in bulk
 * and a dying transform can remove itself. The list and the hierarchy epoch are plain statics
 * without locking, so changes must come from one thread at a time.
 */
#include "platform/core/Transform.h"

#include <algorithm>
#include <stdexcept>

#include "EngineImpl.h"
#include "platform/core/Debug.h"

namespace tl {

using detail::EngineAccess;

namespace {
std::vector<Transform*>& Changed() {
  static std::vector<Transform*> list;
  return list;
}

// An axis with scale 0 has no inverse; it yields 0 rather than infinity or NaN.
Vector3 SafeDivide(Vector3 v, Vector3 s) {
  return {s.x != 0.0f ? v.x / s.x : 0.0f, s.y != 0.0f ? v.y / s.y : 0.0f,
          s.z != 0.0f ? v.z / s.z : 0.0f};
}
}  // namespace

Transform::Transform() = default;

// Takes over the local pose alone; parent, children and changed-list entry are not copied from the
// source.
Transform::Transform(const Transform& other)
    : Component(other),
      localPosition_(other.localPosition_),
      localRotation_(other.localRotation_),
      localScale_(other.localScale_) {}

Transform::~Transform() { UnlistChanged(); }

// Expects a transform that is not listed yet: a second call would leave two entries, with just the
// later one reachable through changedIndex_.
void Transform::ListChanged() noexcept {
  auto& list = Changed();
  changedIndex_ = static_cast<std::int32_t>(list.size());
  list.push_back(this);
}

void Transform::UnlistChanged() noexcept {
  if (changedIndex_ < 0) return;
  auto& list = Changed();
  auto i = static_cast<std::size_t>(changedIndex_);
  if (i < list.size() && list[i] == this) {
    // The last entry fills the gap and learns its new index. When this transform is itself the
    // last, the reset below still leaves it at -1.
    list[i] = list.back();
    list[i]->changedIndex_ = static_cast<std::int32_t>(i);
    list.pop_back();
  }
  changedIndex_ = -1;
}

const std::vector<Transform*>& Transform::ChangedList() noexcept { return Changed(); }

std::uint64_t& Transform::HierarchyEpoch() noexcept {
  static std::uint64_t epoch = 0;
  return epoch;
}

// Hands over the whole list and drops what out held before, reusing its storage. Taken transforms
// are no longer tracked, so their destruction does not remove them from out; use the pointers
// before that can happen.
void Transform::TakeChanged(std::vector<Transform*>& out) noexcept {
  auto& list = Changed();
  out.swap(list);
  list.clear();
  for (Transform* t : out) t->changedIndex_ = -1;
}

// Appends the transforms whose collider layers match and compacts the rest in place. With [A, B,
// C] and a match on B, out gains B and the list becomes [A, C], C now at index 1.
void Transform::TakeChanged(std::vector<Transform*>& out, std::uint32_t layers) noexcept {
  auto& list = Changed();
  std::size_t kept = 0;
  for (Transform* t : list) {
    if ((t->colliderLayers_ & layers) != 0) {
      t->changedIndex_ = -1;
      out.push_back(t);
    } else {
      t->changedIndex_ = static_cast<std::int32_t>(kept);
      list[kept++] = t;
    }
  }
  list.resize(kept);
}

// Scale, then rotation, then translation, repeated for each ancestor. Without rotation, local (1,
// 0, 0) at scale 2 and position (5, 0, 0) gives (7, 0, 0) in the parent's space.
Vector3 Transform::TransformPoint(Vector3 local) const {
  Vector3 p = localPosition_ + localRotation_ * Vector3::Scale(localScale_, local);
  return parent_ ? parent_->TransformPoint(p) : p;
}

// Undoes the ancestors first, from the root down, then this transform's steps in reverse: 7 minus
// 5 is 2, divided by scale 2 is 1.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  Vector3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
  return SafeDivide(Quaternion::Inverse(localRotation_) * (p - localPosition_), localScale_);
}

Vector3 Transform::TransformVector(Vector3 local) const {
  Vector3 v = localRotation_ * Vector3::Scale(localScale_, local);
  return parent_ ? parent_->TransformVector(v) : v;
}

// Carries all three axes up in a single walk, giving what TransformVector would for each. Scale is
// included, so the results are not unit length in general.
void Transform::TransformAxes(Vector3& right, Vector3& up, Vector3& forward) const {
  right = Vector3::right(), up = Vector3::up(), forward = Vector3::forward();
  for (const Transform* t = this; t; t = t->parent_) {
    right = t->localRotation_ * Vector3::Scale(t->localScale_, right);
    up = t->localRotation_ * Vector3::Scale(t->localScale_, up);
    forward = t->localRotation_ * Vector3::Scale(t->localScale_, forward);
  }
}

Vector3 Transform::InverseTransformVector(Vector3 world) const {
  Vector3 v = parent_ ? parent_->InverseTransformVector(world) : world;
  return SafeDivide(Quaternion::Inverse(localRotation_) * v, localScale_);
}

Vector3 Transform::position() const {
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

// Requires a parent; it is dereferenced without a check.
void Transform::SetPositionUnderParent(Vector3 p) {
  localPosition_ = parent_->InverseTransformPoint(p);
  MarkChanged();
}

Quaternion Transform::rotation() const {
  return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::set_rotation(Quaternion q) {
  // Solves parentRotation * local = q for the local rotation.
  localRotation_ = parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q;
  MarkChanged();
}

// Multiplies scales per axis and ignores rotation, so it is inexact when a rotated child sits
// under a non-uniformly scaled parent.
Vector3 Transform::lossyScale() const {
  return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
  set_position(p);
  set_rotation(q);
}

void Transform::Translate(Vector3 translation, Space relativeTo) {
  if (relativeTo == Space::World)
    set_position(position() + translation);
  else
    set_position(position() + TransformDirection(translation));
}

void Transform::Rotate(Vector3 eulers, Space relativeTo) {
  Quaternion q = Quaternion::Euler(eulers);
  // Multiplying on the right turns about the transform's own axes, on the left about the world's.
  if (relativeTo == Space::Self)
    set_localRotation(localRotation_ * q);
  else
    set_rotation(q * rotation());
}

void Transform::Rotate(Vector3 axis, float angle, Space relativeTo) {
  if (relativeTo == Space::Self)
    set_localRotation(localRotation_ * Quaternion::AngleAxis(angle, axis));
  else
    set_rotation(Quaternion::AngleAxis(angle, axis) * rotation());
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp) {
  Vector3 d = worldPosition - position();
  // Closer than 1e-6 units there is no usable direction, so the rotation is kept.
  if (d.sqrMagnitude() < 1e-12f) return;
  set_rotation(Quaternion::LookRotation(d, worldUp));
}

void Transform::LookAt(const Ref<Transform>& target, Vector3 worldUp) {
  if (target) LookAt(target->position(), worldUp);
}

Ref<Transform> Transform::parent() const { return Ref<Transform>(parent_); }

void Transform::SetParent(const Ref<Transform>& parentRef, bool worldPositionStays) {
  Transform* p = parentRef.Get();
  if (p == parent_) return;
  // Walking up from the new parent finds a cycle before any link changes; a cycle would make the
  // parent walks endless.
  for (Transform* a = p; a; a = a->parent_) {
    if (a == this) {
      Debug::LogError("Cannot make '" + name() + "' a child of itself or of its own descendant");
      return;
    }
  }
  // The world pose has to be read while the old parent is still linked.
  Vector3 wp{}, ws{};
  Quaternion wr{};
  if (worldPositionStays) {
    wp = position();
    wr = rotation();
    ws = lossyScale();
  }
  EngineAccess::Reparent(this, p);
  if (worldPositionStays) {
    // World scale 2 under a parent of world scale 4 becomes local scale 0.5.
    set_localScale(p ? SafeDivide(ws, p->lossyScale()) : ws);
    set_rotation(wr);
    set_position(wp);
  }
  // Comes last so that the enable and disable callbacks it may trigger see the final parent and
  // pose.
  if (GameObject* go = gameObjectPtr()) EngineAccess::RefreshActive(go);
}

Ref<Transform> Transform::root() const {
  const Transform* t = this;
  while (t->parent_) t = t->parent_;
  return Ref<Transform>(const_cast<Transform*>(t));
}

Ref<Transform> Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount())
    throw std::out_of_range("Transform child out of bounds: " + std::to_string(index) + " of " +
                            std::to_string(childCount()));
  return Ref<Transform>(children_[static_cast<std::size_t>(index)]);
}

// Follows a slash-separated path in which ".." goes up and empty segments are skipped, so "a//b"
// equals "a/b". The first child with a matching name is taken without backtracking: if a second
// "a" holds the "b", the search fails. A path that ends back at the start also gives an empty
// reference.
Ref<Transform> Transform::Find(std::string_view path) const {
  const Transform* t = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (head.empty()) continue;
    const Transform* next = nullptr;
    if (head == "..") {
      next = t->parent_;
    } else {
      for (Transform* c : t->children_)
        if (c->name() == head) {
          next = c;
          break;
        }
    }
    if (!next) return {};
    t = next;
  }
  return t == this ? Ref<Transform>() : Ref<Transform>(const_cast<Transform*>(t));
}

// A transform counts as a child of itself here.
bool Transform::IsChildOf(const Ref<Transform>& p) const {
  const Transform* target = p.Get();
  if (!target) return false;
  for (const Transform* a = this; a; a = a->parent_)
    if (a == target) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  if (!parent_) {
    // Roots: order among the scene's roots (creation order).
    int i = 0;
    for (GameObject* go : EngineAccess::E().objects) {
      if (!go || go->transformPtr()->parent_) continue;
      if (go->transformPtr() == this) return i;
      ++i;
    }
    return 0;
  }
  auto& sib = parent_->children_;
  return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& sib = parent_->children_;
  sib.erase(std::find(sib.begin(), sib.end(), this));
  // The index applies to the list after removal: moving A to 1 in [A, B, C] gives [B, A, C].
  // Clamping lets SetAsLastSibling pass the old size.
  index = std::clamp(index, 0, static_cast<int>(sib.size()));
  sib.insert(sib.begin() + index, this);
}

void Transform::SetAsLastSibling() {
  if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}

void Transform::DetachChildren() {
  // Iterates over a copy, because each SetParent erases from children_.
  auto kids = children_;
  for (Transform* c : kids) c->SetParent(Ref<Transform>(), true);
}

}  // namespace tl
