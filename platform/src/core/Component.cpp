/*
 * Gives a component the name, tag and transform of its game object, with fallbacks while it has
 * none.
 */
#include "platform/core/Component.h"

#include "platform/core/Transform.h"

namespace tl {

Component::Component() = default;
// The owner is not copied; CloneTree sets gameObject_ on the copy afterwards.
Component::Component(const Component& other) : Object(other), typeInfo_(other.typeInfo_) {}
Component::~Component() = default;

const std::string& Component::name() const {
  return gameObject_ ? gameObject_->name() : Object::name();
}

void Component::set_name(std::string name) {
  // Renaming an attached component renames its game object, so its sibling components report the
  // new name too.
  if (gameObject_)
    gameObject_->set_name(std::move(name));
  else
    Object::set_name(std::move(name));
}

Ref<GameObject> Component::gameObject() const { return Ref<GameObject>(gameObject_); }
Ref<Transform> Component::transform() const {
  return gameObject_ ? Ref<Transform>(gameObject_->transformPtr()) : Ref<Transform>();
}

const std::string& Component::tag() const {
  // Static because the function returns a reference, which must outlive the call.
  static const std::string untagged = "Untagged";
  return gameObject_ ? gameObject_->tag() : untagged;
}

bool Component::CompareTag(std::string_view tag) const { return this->tag() == tag; }

}  // namespace tl
