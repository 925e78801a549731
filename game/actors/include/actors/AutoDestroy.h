#pragma once
#include "platform/core/MonoBehaviour.h"

namespace tl {

// Ends an effect object by itself `lifetime` seconds after it starts.
class AutoDestroy : public MonoBehaviour {
 public:
  float lifetime = 1.0f;
  void Start() override { Object::Destroy(Ref<Object>(gameObject()), lifetime); }
};

}  // namespace tl
