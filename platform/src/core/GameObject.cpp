/*
 * Implements game objects: creation, lookup by name or tag, active state, layer, and walks up and
 * down the hierarchy. Searches scan the engine's object list in creation order and pass over
 * objects that are inactive or being destroyed. Parent and child links belong to the Transform, so
 * the walks go through it, while creating objects, attaching components and spreading the active
 * state are left to EngineAccess.
 */
#include "platform/core/GameObject.h"

#include <stdexcept>

#include "EngineImpl.h"
#include "platform/core/Debug.h"

namespace tl {

using detail::EngineAccess;

GameObject::GameObject(std::string name) : Object(std::move(name)) {}

// The copy starts without components and inactive in the hierarchy; CloneTree adds its Transform
// and components and then refreshes the active state.
GameObject::GameObject(const GameObject& other)
    : Object(other),
      tag_(other.tag_),
      layer_(other.layer_),
      activeSelf_(other.activeSelf_),
      activeInHierarchy_(false) {}

GameObject::~GameObject() {
  // Components go in reverse order of addition; the Transform last.
  while (!components_.empty()) components_.pop_back();
}

Ref<GameObject> GameObject::Create(std::string name) {
  return Ref<GameObject>(EngineAccess::NewGameObject(std::move(name)));
}

Ref<GameObject> GameObject::Find(std::string_view name) {
  if (name.empty()) return {};
  auto& e = EngineAccess::E();
  auto slash = name.find('/');
  std::string_view head = slash == std::string_view::npos ? name : name.substr(0, slash);
  bool rooted = !name.empty() && name.front() == '/';
  if (rooted) {
    name.remove_prefix(1);
    // Positions found before the leading slash was dropped no longer fit: for "/Menu/Ok" the first
    // slash was at 0 and is now at 4.
    slash = name.find('/');
    head = slash == std::string_view::npos ? name : name.substr(0, slash);
  }
  for (GameObject* go : e.objects) {
    if (!go || go->destroying_ || !go->activeInHierarchy_) continue;
    if (slash == std::string_view::npos) {
      if (go->name() == name) return Ref<GameObject>(go);
      continue;
    }
    if (rooted && go->transform_->parentPtr()) continue;
    // For "Menu/Panel/Ok" the head is "Menu", and its Transform is asked for "Panel/Ok". If that
    // is absent or inactive, the scan goes on to the next object named "Menu".
    if (go->name() != head) continue;
    Ref<Transform> t = go->transform_->Find(name.substr(slash + 1));
    if (t && t->gameObjectPtr()->activeInHierarchy_) return t->gameObject();
  }
  return {};
}

Ref<GameObject> GameObject::FindWithTag(std::string_view tag) {
  for (GameObject* go : EngineAccess::E().objects)
    if (go && !go->destroying_ && go->activeInHierarchy_ && go->tag_ == tag) return Ref<GameObject>(go);
  return {};
}

Ref<Transform> GameObject::transform() const { return Ref<Transform>(transform_); }

void GameObject::SetActive(bool value) {
  if (activeSelf_ == value) return;
  activeSelf_ = value;
  if (transform_) transform_->MarkChanged();
  // The flag covers this object alone; whether it is active in the hierarchy is worked out here,
  // after the flag has changed.
  EngineAccess::RefreshActive(this);
}

void GameObject::set_layer(int layer) {
  // The range also keeps the shift below inside a 32-bit mask: layer 5 gives 32, layer 31 the top
  // bit.
  if (layer < 0 || layer > 31) {
    Debug::LogError("A game object can only be in one layer. The layer needs to be in the range [0...31]");
    return;
  }
  if (layer_ != layer && transform_) {
    // Colliders here move to the new layer: queries on it must see the change.
    if (transform_->MayHoldColliders()) transform_->MarkHoldsColliders(1u << layer);
    transform_->MarkChanged();
  }
  layer_ = layer;
}

bool GameObject::IsPersistent() const {
  // Only the root's flag counts, so a child's answer follows the root it currently hangs under.
  const Transform* t = transform_;
  while (t->parentPtr()) t = t->parentPtr();
  return t->gameObjectPtr()->persistent_;
}

Ref<Component> GameObject::GetComponentAt(std::size_t index) const {
  if (index >= components_.size()) return {};
  return Ref<Component>(components_[index].get());
}

void GameObject::AttachComponent(std::unique_ptr<Component> c, const detail::ComponentTypeInfo* info) {
  EngineAccess::AttachComponent(this, std::move(c), info);
}

void GameObject::VisitHierarchy(bool includeInactive,
                                const std::function<bool(const GameObject*)>& visit) const {
  // Depth first, this object first; an inactive object hides its subtree unless asked.
  std::vector<const GameObject*> stack{this};
  while (!stack.empty()) {
    const GameObject* go = stack.back();
    stack.pop_back();
    if (!includeInactive && !go->activeInHierarchy_) continue;
    // Returning false ends the whole walk, not just this subtree.
    if (!visit(go)) return;
    const auto& ch = go->transform_->children();
    // Pushed in reverse because the stack hands back the last one first: children A, B, C are
    // pushed as C, B, A and visited as A, B, C.
    for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back((*it)->gameObjectPtr());
  }
}

void GameObject::VisitAncestors(bool includeInactive,
                                const std::function<bool(const GameObject*)>& visit) const {
  for (const Transform* t = transform_; t; t = t->parentPtr()) {
    const GameObject* go = t->gameObjectPtr();
    // An inactive object is skipped but the climb continues, unlike in VisitHierarchy, where it
    // hides what lies below.
    if (!includeInactive && !go->activeInHierarchy_) continue;
    if (!visit(go)) return;
  }
}

}  // namespace tl
