#include "actors/Shot.h"

#include "actors/ActorManager.h"
#include "actors/Enemy.h"
#include "platform/core/Time.h"

namespace tl {

void Shot::SetShot(int tier_, int damage_, float speed_) {
  tier = tier_;
  damage = damage_;
  speed = speed_;
  isActive = true;
}

void Shot::Update() {
  if (!isActive) return;
  Ref<Transform> t = _trn ? _trn : transform();
  t->set_position(t->position() + t->forward() * (speed * Time::deltaTime()));
}

void Shot::OnTriggerEnter(Ref<Collider> other) {
  // A bullet ends at its first contact; a second collider met in the same step is ignored.
  if (!isActive || !other) return;
  isActive = false;
  if (Ref<Enemy> enemy = other->gameObject()->GetComponent<Enemy>()) enemy->TakeDamage(damage);
  Ref<Transform> t = _trn ? _trn : transform();
  ActorManager::Instance()->CreateShotHitFx(tier, t->position());
  Object::Destroy(Ref<Object>(gameObject()));
}

}  // namespace tl
