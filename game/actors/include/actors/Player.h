#pragma once
// One fighter: stats, label, animation, the drag-and-merge gesture, death and revival.
#include "actors/PlayerAnimType.h"
#include "flow/PlayerParams.h"
#include "platform/anim/Animator.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/input/EventSystems.h"
#include "platform/physics/Collider.h"
#include "platform/tween/Tween.h"
#include "platform/ui/TextMesh.h"

#include <vector>

namespace tl {

class Player : public MonoBehaviour,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerEnterHandler,
               public IPointerExitHandler,
               public IBeginDragHandler,
               public IDragHandler,
               public IEndDragHandler {
 public:
  Ref<TextMesh> text_debug;
  Ref<Transform> _trn;
  Ref<Transform> _body;
  Ref<Collider> _collider;                     // the body's
  std::vector<Ref<Collider>> _partColliders;   // the gear's, grabbed as the body is
  Ref<Transform> _shotPos;
  bool withCartridge = false;

 private:
  Vector3 initPos;
  Vector3 dragPos;
  Vector3 dragOffset;
  Vector3 dropPos;

 public:
  int posIndex = 0;

 private:
  TweenHandle bodyTwn;

 public:
  int tier = 0;

 private:
  bool isGrabbed = false;
  bool isDragged = false;

 public:
  int maxHp = 10;
  int currentHp = 10;
  int atk = 10;
  float shotInterval = 1.0f;
  float shotTimer = 0.0f;
  Ref<GameObject> shadow;
  Ref<Animator> _animator;

  Player();

  bool IsAlive() const { return currentHp > 0; }
  bool IsWarrior() const;
  // Read-only views for the driver and the tests.
  Vector3 InitPos() const { return initPos; }
  bool IsGrabbedSelf() const { return isGrabbed; }
  bool IsDraggedSelf() const { return isDragged; }
  const TweenHandle& BodyTween() const { return bodyTwn; }

  void SetPlayer(int posIndex, int tier, const PlayerParams& playerParams);
  void ShowLv(bool isVisible);
  void UpdateDebugText();
  void PlayAnim(PlayerAnimType type, float duration);

  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;
  void OnPointerEnter(PointerEventData& eventData) override;
  void OnPointerExit(PointerEventData& eventData) override;
  void OnBeginDrag(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnEndDrag(PointerEventData& eventData) override;

  // Whether the pointer can take the fighter: all its colliders on or off.
  void SetPickable(bool on);
  // What the pointer can take of it: the bounds of all its colliders.
  Bounds PickBounds() const;

  void GrabBody();
  void DropBody();
  void DoMergeAnim();
  void TakeDamage(int damage);
  bool ElapseShotTimer(float deltaTime);
  void DoDefeat();
  void DoRespawn();

 private:
  void PlayAnim(int hash, float duration);
  // The ground point under the pointer (the zero point when the ray misses the ground).
  static Vector3 PointerGround();

  int anim_warrior_Idle;
  int anim_warrior_Run;
  int anim_warrior_Death;
  int anim_warrior_Slash;
  int anim_warrior_Victory;
  int anim_gun_idle;
  int anim_gun_MargeIdle;
  int anim_gun_shot;
  int anim_gun_fail;
  int anim_gun_clear;
};

}  // namespace tl
