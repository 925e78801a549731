#pragma once
#include "platform/core/MonoBehaviour.h"
#include "platform/physics/Rigidbody.h"

namespace tl {

// A cartridge thrown out by a shot; tumbles as a rigid body and removes itself after its
// lifetime.
class Cartridge : public MonoBehaviour {
 public:
  float lifetime = 0.6f;
  Ref<Rigidbody> _rb;

  // Throws the cartridge up and to the right, spinning.
  void SetCartridge();
  void Update() override;
  float Timer() const { return timer; }

 private:
  float timer = 0.0f;
};

}  // namespace tl
