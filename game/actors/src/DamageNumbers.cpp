#include "actors/DamageNumbers.h"

#include <algorithm>

#include "flow/CountText.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace tl {

void DamageNumbers::Pop(const void* struck, Vector3 at, int damage, bool toFighter) {
  if (ExistsInstance()) Instance()->Show(struck, at, damage, toFighter);
}

// The labels are made with the scene, not at the first blow of a run.
void DamageNumbers::Awake() {
  if (pool_.empty()) Build();
}

void DamageNumbers::Build() {
  pool_.resize(kPoolSize);
  for (int i = 0; i < kPoolSize; ++i) {
    Ref<GameObject> go = GameObject::Create("DamageNumber");
    go->transform()->SetParent(transform(), false);
    Ref<TextMesh> t = go->AddComponent<TextMesh>();
    t->anchor = TextAnchor::MiddleCenter;
    t->alignment = TextAlignment::Center;
    t->fontSize = 48;
    t->fontStyle = FontStyle::Bold;
    t->characterSize = characterSize;
    go->SetActive(false);
    pool_[i].label = t;
  }
}

void DamageNumbers::Show(const void* struck, Vector3 at, int damage, bool toFighter) {
  if (pool_.empty()) Build();
  // A number for the same unit still young takes this hit too (and keeps rising).
  for (Number& n : pool_) {
    if (!n.live || n.struck != struck || n.age >= mergeSeconds || !n.label) continue;
    n.damage += damage;
    n.label->text = CountText(n.damage);
    return;
  }
  Number& n = pool_[next_];
  next_ = (next_ + 1) % kPoolSize;
  if (!n.label) return;
  n.from = at;
  n.age = 0.0f;
  n.struck = struck;
  n.damage = damage;
  if (!n.live) ++live_;
  n.live = true;
  n.label->text = CountText(damage);
  n.label->color = toFighter ? toFighterColor : toEnemyColor;
  n.label->characterSize = characterSize;
  n.label->gameObject()->SetActive(true);
  Place(n);
}

void DamageNumbers::Place(Number& n) {
  const float k = std::clamp(n.age / life, 0.0f, 1.0f);
  // Quick to rise at first, slowing down; fully opaque for the first half, then fading.
  const float up = rise * (1.0f - (1.0f - k) * (1.0f - k));
  n.label->transform()->set_position(n.from + Vector3(0.0f, up, 0.0f));
  Color c = n.label->color;
  c.a = k < 0.5f ? 1.0f : 1.0f - (k - 0.5f) * 2.0f;
  n.label->color = c;
}

void DamageNumbers::Update() {
  if (live_ == 0) return;
  const float dt = Time::deltaTime();
  for (Number& n : pool_) {
    if (!n.live) continue;
    n.age += dt;
    if (n.age >= life) {
      n.live = false;
      n.struck = nullptr;
      --live_;
      n.label->gameObject()->SetActive(false);
      continue;
    }
    Place(n);
  }
}

}  // namespace tl
