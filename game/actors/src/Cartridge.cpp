/*
 * Throws a physics body with random spin and force, then adds up frame time and destroys its own
 * game object in the first update that finds the lifetime used up.
 */
#include "actors/Cartridge.h"

#include "platform/core/Random.h"
#include "platform/core/Time.h"

namespace tl {

void Cartridge::SetCartridge() {
  if (!_rb) return;
  float r1 = Random::Range(1.0f, 4.0f);
  float r2 = Random::Range(1.0f, 4.0f);
  float r3 = Random::Range(2.0f, 4.0f);
  float r4 = Random::Range(0.0f, 2.0f);
  _rb->AddTorque(Vector3::right() * r1 + Vector3::forward() * r2, ForceMode::Impulse);
  _rb->AddForce(Vector3::up() * r3 + Vector3::right() * r4, ForceMode::Impulse);
}

void Cartridge::Update() {
  if (timer < lifetime) {
    timer += Time::deltaTime();
  } else {
    Object::Destroy(Ref<Object>(gameObject()));
  }
}

}  // namespace tl
