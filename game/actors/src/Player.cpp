/*
 * Runs one fighter through two phases: dragging between cells before the run, and taking damage,
 * shooting, defeat and respawn during it. A gesture starts in GrabBody and ends in a merge or in
 * DropBody, with ActorManager holding the fighter being carried and the one under the pointer. The
 * last resting place is kept in initPos, which serves both a refused drop and a respawn. Game mode
 * decides which animations defeat and respawn use.
 */
#include "actors/Player.h"

#include <string>

#include "actors/ActorManager.h"
#include "flow/StageManager.h"

namespace tl {

Player::Player()
    : anim_warrior_Idle(Animator::StringToHash("Sword And Shield Idle")),
      anim_warrior_Run(Animator::StringToHash("Sword And Shield Run")),
      anim_warrior_Death(Animator::StringToHash("Sword And Shield Death")),
      anim_warrior_Slash(Animator::StringToHash("Sword And Shield Slash")),
      anim_warrior_Victory(Animator::StringToHash("Victory")),
      anim_gun_idle(Animator::StringToHash("gun_idle")),
      anim_gun_MargeIdle(Animator::StringToHash("gun_MargeIdle")),
      anim_gun_shot(Animator::StringToHash("gun_shot")),
      anim_gun_fail(Animator::StringToHash("gun_fail")),
      anim_gun_clear(Animator::StringToHash("gun_clear")) {}

bool Player::IsWarrior() const {
  return StageManager::Instance()->gameMode == GameMode::Warrior;
}

void Player::SetPlayer(int posIndex_, int tier_, const PlayerParams& playerParams) {
  posIndex = posIndex_;
  tier = tier_;
  Vector3 p = ActorManager::Instance()->GetPlayerPosByPosIndex(posIndex);
  // The cell's height is dropped, so a fighter always rests at y = 0; DropBody places it the same
  // way.
  initPos = Vector3(p.x, 0.0f, p.z);
  maxHp = playerParams.hp;
  currentHp = playerParams.hp;
  atk = playerParams.atk;
  withCartridge = playerParams.withCartridge;
  shotInterval = playerParams.interval;
  UpdateDebugText();
}

void Player::ShowLv(bool isVisible) {
  if (text_debug) text_debug->gameObject()->SetActive(isVisible);
}

void Player::UpdateDebugText() {
  if (!text_debug) return;
  bool lv = StageManager::Instance()->PLAYER_TEXT_TYPE == TextType::Lv;
  // Tiers count from zero but are shown from one: tier 0 reads "1".
  text_debug->text = std::to_string(lv ? tier + 1 : currentHp);
}

void Player::PlayAnim(PlayerAnimType type, float duration) {
  const char* name = PlayerAnimStateName(type);
  // A type without a state name is ignored here, so hash 0 never reaches the animator on its
  // account.
  if (!name) return;
  int hash = 0;
  switch (type) {
    case PlayerAnimType::warrior_Idle: hash = anim_warrior_Idle; break;
    case PlayerAnimType::warrior_Run: hash = anim_warrior_Run; break;
    case PlayerAnimType::warrior_Death: hash = anim_warrior_Death; break;
    case PlayerAnimType::warrior_Slash: hash = anim_warrior_Slash; break;
    case PlayerAnimType::warrior_Victory: hash = anim_warrior_Victory; break;
    case PlayerAnimType::gun_idle: hash = anim_gun_idle; break;
    case PlayerAnimType::gun_MargeIdle: hash = anim_gun_MargeIdle; break;
    case PlayerAnimType::gun_shot: hash = anim_gun_shot; break;
    case PlayerAnimType::gun_fail: hash = anim_gun_fail; break;
    case PlayerAnimType::gun_clear: hash = anim_gun_clear; break;
  }
  PlayAnim(hash, duration);
}

void Player::PlayAnim(int hash, float duration) {
  if (_animator) _animator->CrossFadeInFixedTime(hash, duration);
}

Vector3 Player::PointerGround() {
  Vector3 result;
  StageManager::Instance()->GetPosition(result);
  return result;
}

void Player::OnPointerDown(PointerEventData&) {
  if (!ActorManager::Instance()->IsGrabbed()) GrabBody();
}

void Player::SetPickable(bool on) {
  if (_collider) _collider->set_enabled(on);
  for (const Ref<Collider>& c : _partColliders)
    if (c) c->set_enabled(on);
}

Bounds Player::PickBounds() const {
  // Without a main collider the box starts as a single point at the fighter's position, and the
  // part colliders then stretch it. That point therefore stays inside the result.
  Bounds b = _collider ? _collider->bounds() : Bounds(_trn ? _trn->position() : Vector3(), Vector3());
  for (const Ref<Collider>& c : _partColliders)
    if (c) b.Encapsulate(c->bounds());
  return b;
}

void Player::GrabBody() {
  if (isGrabbed) return;
  // Fighters stay put while the run is under way: only the merge phase takes them up.
  if (StageManager::Instance()->Phase() != StagePhase::Preparing) return;
  auto actors = ActorManager::Instance();
  actors->SetMergeFrom(Ref<Player>(this));
  // Keeps the gap between fighter and pointer so the body does not jump to the pointer on the
  // first drag. With the fighter at x = 2 and the pointer at 1.5 the offset is 0.5; moving the
  // pointer to 3 puts the fighter at 3.5.
  dragOffset = _trn->position() - PointerGround();
  // A carried fighter must not catch the pointer itself, or it would cover the fighter beneath it
  // that could become the merge target.
  SetPickable(false);
  // The running tween is stopped where it is, without jumping to its end, so the lift starts from
  // the body's present height.
  bodyTwn.Kill(false);
  bodyTwn = Tweens::LocalMoveY(_body, 1.0f, 0.8f).SetEase(Ease::OutElastic);
  isGrabbed = true;
}

void Player::OnBeginDrag(PointerEventData&) { isDragged = true; }

void Player::OnDrag(PointerEventData&) {
  if (!isGrabbed) return;
  dragPos = PointerGround();
  _trn->set_position(dragPos + dragOffset);
}

void Player::OnPointerEnter(PointerEventData&) {
  auto actors = ActorManager::Instance();
  if (actors->IsGrabbed() && actors->mergeFrom.Get() != this) actors->SetMergeTo(Ref<Player>(this));
}

void Player::OnPointerExit(PointerEventData&) {
  auto actors = ActorManager::Instance();
  if (actors->IsGrabbed() && actors->mergeTo.Get() == this) actors->SetMergeTo(nullptr);
}

void Player::OnPointerUp(PointerEventData&) {
  auto actors = ActorManager::Instance();
  // Handles a press released without dragging. After a drag the release is left to OnEndDrag,
  // which has to try the merge before anything is dropped.
  if (!isDragged && actors->IsGrabbed() && actors->mergeFrom.Get() == this) DropBody();
}

void Player::OnEndDrag(PointerEventData&) {
  isDragged = false;
  if (!isGrabbed) return;
  // A drop happens only when the merge is refused; after a successful one this method leaves the
  // grab state alone.
  if (!ActorManager::Instance()->DoMerge()) DropBody();
}

void Player::DropBody() {
  if (!isGrabbed) return;
  auto actors = ActorManager::Instance();
  // The cell is chosen from the point under the pointer, not from the body, which may be off by
  // dragOffset.
  dropPos = PointerGround();
  int cell = actors->GetNearestPosIndex(dropPos);
  if (actors->CanDropToPosIndex(cell)) {
    Vector3 p = actors->GetPlayerPosByPosIndex(cell);
    _trn->set_position(Vector3(p.x, 0.0f, p.z));
    posIndex = cell;
    actors->SavePlayerInfos();
  } else {
    // No usable cell: back to where the fighter stood before the grab, with posIndex unchanged and
    // nothing saved.
    _trn->set_position(initPos);
  }
  initPos = _trn->position();
  actors->SetMergeFrom(nullptr);
  // The fighter last entered is no merge target for a later gesture.
  actors->SetMergeTo(nullptr);
  SetPickable(true);
  // Unlike the grab, this finishes the running tween first, so the lowering starts from that
  // tween's end value.
  bodyTwn.Complete();
  bodyTwn = Tweens::LocalMoveY(_body, 0.0f, 0.3f).SetEase(Ease::OutBounce);
  isGrabbed = false;
}

void Player::DoMergeAnim() {
  bodyTwn.Complete();
  bodyTwn = Tweens::PunchScale(_body, Vector3(0.1f, 0.1f, 0.1f), 0.4f, 10, 1.0f)
                .SetEase(Ease::OutBounce);
}

void Player::TakeDamage(int damage) {
  currentHp -= damage;
  UpdateDebugText();
}

bool Player::ElapseShotTimer(float deltaTime) {
  // The test comes before the addition, and the firing call adds no time. With an interval of 0.5
  // and frames of 0.2 the timer reads 0.2, 0.4, 0.6, and the fourth call fires.
  if (shotInterval < shotTimer) {
    shotTimer = 0.0f;
    return true;
  }
  shotTimer += deltaTime;
  return false;
}

void Player::DoDefeat() {
  if (text_debug) text_debug->text.clear();
  if (IsWarrior()) {
    PlayAnim(PlayerAnimType::warrior_Death, 0.0f);
    return;
  }
  PlayAnim(PlayerAnimType::gun_fail, 0.0f);
  Ref<Player> self(this);
  Tweens::DelayedCall(
      0.2f,
      [self] {
        // The fighter may be gone by the time the delay ends, hence the check. The position is
        // read now rather than at the defeat, so the effect appears where the fighter is at that
        // moment.
        if (!self) return;
        ActorManager::Instance()->CreateGunDieFx(self->tier, self->_trn->position());
        if (self->shadow) self->shadow->SetActive(false);
      },
      true);
}

void Player::DoRespawn() {
  currentHp = maxHp;
  UpdateDebugText();
  // The label comes back as the stage's label setting says.
  ShowLv(StageManager::Instance()->PLAYER_TEXT_VISIBLE);
  // Must precede the effects below, since the second one reads the transform's position.
  _trn->set_position(initPos);
  auto actors = ActorManager::Instance();
  actors->CreateCommonFx(0, initPos + Vector3(0.0f, 1.0f, 0.0f));
  actors->CreateCommonFx(1, _trn->position() + Vector3(0.0f, 1.0f, 0.0f));
  if (IsWarrior()) {
    PlayAnim(PlayerAnimType::warrior_Idle, 0.0f);
  } else {
    PlayAnim(PlayerAnimType::gun_MargeIdle, 0.0f);
    // Undoes the hiding done by the delayed part of DoDefeat.
    if (shadow) shadow->SetActive(true);
    shotTimer = 0.0f;
  }
  gameObject()->SetActive(true);
}

}  // namespace tl
