#pragma once
// A pool of reusable copies of a template component: Rent hands out an idle instance (made by
// CreateInstance when there is none) and activates it, Return deactivates it and keeps it, Clear
// destroys the idle ones. CreateInstance may be overridden.
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"

namespace tl {

template <class T>
class SimpleObjectPool {
 public:
  SimpleObjectPool(Ref<T> templateObject, Ref<Transform> parentTransform)
      : template_(std::move(templateObject)), parentTransform(std::move(parentTransform)) {}
  virtual ~SimpleObjectPool() = default;

  Ref<T> Rent() {
    while (!idle_.empty()) {
      Ref<T> t = idle_.back();
      idle_.pop_back();
      if (!t) continue;  // destroyed while it waited
      t->gameObject()->SetActive(true);
      return t;
    }
    Ref<T> made = CreateInstance();
    if (made) made->gameObject()->SetActive(true);
    return made;
  }
  void Return(const Ref<T>& instance) {
    if (!instance) return;
    instance->gameObject()->SetActive(false);
    idle_.push_back(instance);
  }
  // Destroys the idle instances (rented ones stay with their renters).
  void Clear() {
    for (auto& t : idle_)
      if (t) Object::Destroy(Ref<Object>(t->gameObject()));
    idle_.clear();
  }
  std::size_t Count() const { return idle_.size(); }

  const Ref<T>& templateObject() const { return template_; }

 protected:
  // A new copy of the template under the parent.
  virtual Ref<T> CreateInstance() { return Object::Instantiate(template_, parentTransform); }

  const Ref<T> template_;
  const Ref<Transform> parentTransform;

 private:
  std::vector<Ref<T>> idle_;
};

}  // namespace tl
