#include "scene/StatePose.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/math/Mathf.h"
#include "platform/render/Graphics.h"
#include "platform/tween/Ease.h"

namespace tl {

namespace {

constexpr float kTau = 6.2831853f;

// The first transform of that name under `root`, breadth first.
Ref<Transform> FindPart(const Ref<Transform>& root, std::string_view name) {
  std::vector<Ref<Transform>> queue{root};
  for (std::size_t i = 0; i < queue.size(); ++i) {
    Ref<Transform> t = queue[i];  // a copy: the queue grows below
    for (int c = 0; c < t->childCount(); ++c) {
      Ref<Transform> child = t->GetChild(c);
      if (child->name() == name) return child;
      queue.push_back(child);
    }
  }
  return nullptr;
}

// Idle poses whose animator plays them now, brought up to date before a frame is drawn.
std::vector<StatePose*>& Drawn() {
  static std::vector<StatePose*> list;
  return list;
}

}  // namespace

StatePose::~StatePose() { UnlistDrawn(); }

void StatePose::ListDrawn(Animator& animator, int stateHash) {
  static const bool hooked = [] {
    Graphics::AddPreDrawHook(&StatePose::ApplyDrawn);
    return true;
  }();
  (void)hooked;
  drawnBy_ = Ref<Animator>(&animator);
  drawnState_ = stateHash;
  if (drawnIndex_ >= 0) return;
  drawnIndex_ = static_cast<std::ptrdiff_t>(Drawn().size());
  Drawn().push_back(this);
}

void StatePose::UnlistDrawn() {
  drawnBy_ = nullptr;
  if (drawnIndex_ < 0) return;
  auto& list = Drawn();
  StatePose* last = list.back();
  list[static_cast<std::size_t>(drawnIndex_)] = last;
  last->drawnIndex_ = drawnIndex_;
  list.pop_back();
  drawnIndex_ = -1;
}

void StatePose::ApplyDrawn() {
  auto& list = Drawn();
  // Backwards, so that taking one off the list (the last moves into its place) skips nothing.
  for (std::size_t i = list.size(); i-- > 0;) {
    StatePose* p = list[i];
    Animator* a = p->drawnBy_.Get();
    if (!a) {
      p->UnlistDrawn();
      continue;
    }
    AnimatorStateInfo info = a->GetCurrentAnimatorStateInfo();
    if (info.shortNameHash != p->drawnState_) {
      // Still being faded into: it moves the parts once it is the current state.
      if (a->IsInTransition() && a->GetNextAnimatorStateInfo().shortNameHash == p->drawnState_)
        continue;
      p->UnlistDrawn();
      continue;
    }
    // Animators that are switched off do not advance, so their parts stay as they were.
    if (!a->isActiveAndEnabled()) continue;
    p->Apply(*a, p->Evaluate(info.normalizedTime * info.length, info.length));
  }
}

StatePose::Pose StatePose::Evaluate(float s, float length) const {
  Pose p;
  float len = std::max(length, 1e-3f);
  float u = std::clamp(s / len, 0.0f, 1.0f);
  switch (kind) {
    case Kind::Idle:
      // Breathing: a slow, small bob.
      p.offset.y = 0.025f * (0.5f - 0.5f * std::cos(kTau * s / len));
      break;
    case Kind::Run:
      // Two strides a second, leaning into the run.
      p.offset.y = 0.09f * std::fabs(std::sin(kTau * 1.25f * s));
      p.euler.x = 12.0f * facing;
      break;
    case Kind::Slash: {
      // Wind up briefly, then a quick forward cut that settles back.
      float k = u < 0.25f ? -0.4f * (u / 0.25f) : std::sin(Mathf::PI * (u - 0.25f) / 0.75f);
      p.euler.x = 30.0f * k * facing;
      p.offset.z = 0.15f * std::max(0.0f, k) * facing;
      break;
    }
    case Kind::Fall: {
      // Topples over sideways (clear to see from behind) with a small bounce, lies still, then
      // sinks a little.
      float f = tl::Evaluate(Ease::OutBounce, std::min(1.0f, s / 0.5f));
      p.euler.z = 85.0f * f * facing;
      p.euler.x = -10.0f * f * facing;
      p.offset.y = -0.25f * std::clamp((s - 0.7f) / 0.6f, 0.0f, 1.0f);
      break;
    }
    case Kind::Cheer:
      // Happy hops, two a second.
      p.offset.y = 0.35f * std::fabs(std::sin(kTau * s));
      p.euler.y = 20.0f * std::sin(kTau * 0.5f * s);
      break;
    case Kind::Recoil:
      // The kick of a shot: back at once, then forward again.
      p.offset.z = -0.12f * (1.0f - u) * facing;
      p.euler.x = -8.0f * (1.0f - u) * facing;
      break;
    case Kind::Lunge: {
      float k = std::sin(Mathf::PI * u);
      p.offset.z = 0.35f * k * facing;
      p.euler.x = 18.0f * k * facing;
      break;
    }
    case Kind::Flinch: {
      // Knocked back and shaken, fading out.
      float k = 1.0f - u;
      p.offset.z = -0.15f * k * facing;
      p.offset.x = 0.05f * k * std::sin(s * 70.0f);
      p.euler.x = -14.0f * k * facing;
      break;
    }
    case Kind::Open: {
      float f = tl::Evaluate(Ease::OutBack, std::min(1.0f, s / 0.45f));
      p.euler.x = 110.0f * f;  // the front comes up and over to the back
      p.treasure = tl::Evaluate(Ease::OutBack, std::clamp((s - 0.1f) / 0.5f, 0.0f, 1.0f));
      break;
    }
  }
  return p;
}

void StatePose::Apply(Animator& animator, const Pose& pose) {
  if (!looked_) {
    looked_ = true;
    Ref<Transform> root = animator.transform();
    pose_ = FindPart(root, "Pose");
    treasure_ = FindPart(root, "Treasure");
  }
  if (pose_) {
    pose_->set_localPosition(pose.offset);
    pose_->set_localRotation(Quaternion::Euler(pose.euler));
  }
  if (treasure_) {
    float k = pose.treasure;
    treasure_->set_localScale(Vector3(k, k, k));
    treasure_->gameObject()->SetActive(k > 0.01f);
  }
}

void StatePose::OnStateEnter(Animator& animator, const AnimatorStateInfo& info, int) {
  Apply(animator, Evaluate(0.0f, info.length));
  if (kind == Kind::Idle) ListDrawn(animator, info.shortNameHash);
}

void StatePose::OnStateUpdate(Animator& animator, const AnimatorStateInfo& info, int) {
  float seconds = info.normalizedTime * info.length;
  Apply(animator, Evaluate(seconds, info.length));
}

void StatePose::OnStateExit(Animator& animator, const AnimatorStateInfo&, int) {
  Apply(animator, Pose{});
}

std::shared_ptr<StateMachineBehaviour> StatePose::Clone() const {
  // A copy on another animator finds the parts of its own actor.
  return std::make_shared<StatePose>(kind, facing);
}

}  // namespace tl
