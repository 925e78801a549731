/*
 * Sends a coin flying across the canvas to the target when an enemy dies. LateUpdate finds the
 * deaths by comparing each enemy with its flag from the frame before, and Launch makes a text
 * object that MoveTo carries until its end callback destroys it.
 */
#include "scene/CoinFly.h"

#include "actors/ActorManager.h"
#include "actors/Enemy.h"
#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/ui/UI.h"
#include "presentation/MoveTo.h"

namespace tl {

void CoinFly::LateUpdate() {
  if (!ActorManager::ExistsInstance() || !canvas || !target) return;
  const auto& enemies = ActorManager::Instance()->enemyLists;
  // The flags pair with enemies by index, so a list of another size starts them afresh as alive.
  if (alive_.size() != enemies.size()) alive_.assign(enemies.size(), true);
  Ref<Camera> cam = Camera::main();
  for (std::size_t i = 0; i < enemies.size(); ++i) {
    bool alive = enemies[i] && enemies[i]->IsAlive();
    if (alive_[i] && !alive && enemies[i] && cam) {
      Vector3 s = cam->WorldToScreenPoint(enemies[i]->transform()->position() + Vector3(0, 1, 0));
      // A point behind the camera has no usable screen position, so no coin is launched for it.
      if (s.z > 0.0f) Launch({s.x, s.y});
    }
    alive_[i] = alive;
  }
}

void CoinFly::Launch(Vector2 screenFrom) {
  // Screen pixels per canvas unit: at a factor of 2, a screen x of 300 becomes 150 on the canvas.
  float k = canvas->scaleFactor();
  if (!(k > 0.0f)) return;
  Vector2 to = target->screenPivot();
  Ref<Text> coin = UI::Create<Text>("FlyingCoin", canvas->transform());
  Ref<RectTransform> rt = coin->rectTransform();
  rt->anchorMin = rt->anchorMax = {0.0f, 0.0f};
  rt->sizeDelta = {fontSize * 1.5f, fontSize * 1.5f};
  coin->text = "\u25CF";
  coin->fontSize = fontSize;
  coin->alignment = TextAnchor::MiddleCenter;
  coin->color = Color(1.0f, 0.8f, 0.15f, 1.0f);
  coin->raycastTarget = false;
  // Canvas units from its lower-left corner: the coin's position moves it there.
  Vector3 from(screenFrom.x / k, screenFrom.y / k, 0.0f), end(to.x / k, to.y / k, 0.0f);
  coin->transform()->set_position(from);
  Ref<MoveTo> move = coin->gameObject()->AddComponent<MoveTo>();
  ++flying_;
  Ref<GameObject> go = coin->gameObject();
  move->ChangePosition(from, end, seconds, [this, go] {
    --flying_;
    Object::Destroy(go);
  }, EasingType::Smooth);
}

}  // namespace tl
