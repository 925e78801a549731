// Which animators are stepped every frame (behaviour opt-outs, non-looping states held at their
// end), and the renderer list's holes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/render/Graphics.h"
#include "platform/render/MeshRenderer.h"

namespace tl {
namespace {

// Records every update it gets; `everyFrame` and `untilEnd` pick what it asks for.
struct Recorder : StateMachineBehaviour {
  bool everyFrame = true;
  bool untilEnd = false;
  std::shared_ptr<std::vector<float>> updates = std::make_shared<std::vector<float>>();
  void OnStateUpdate(Animator&, const AnimatorStateInfo& info, int) override {
    updates->push_back(info.normalizedTime);
  }
  bool UpdatesEveryFrame(bool finished) const override {
    return everyFrame && !(untilEnd && finished);
  }
  std::shared_ptr<StateMachineBehaviour> Clone() const override {
    return std::make_shared<Recorder>(*this);  // shares `updates` with the original
  }
};

class AnimatorUpdatesTest : public ::testing::Test {
 protected:
  void TearDown() override { Engine::Reset(); }
  Ref<Animator> Make(bool loop, float length, std::shared_ptr<Recorder> rec) {
    Engine::Reset();
    auto c = std::make_shared<AnimatorController>("unit");
    c->AddState("Idle", 1.0f, true);
    c->AddState("Act", length, loop).behaviours.push_back(rec);
    auto go = GameObject::Create("unit");
    auto anim = go->AddComponent<Animator>();
    anim->SetController(c);
    anim->Play(Animator::StringToHash("Act"));
    return anim;
  }
  HeadlessBackend backend{0.125};  // exact in binary, so state ends fall on frames
};

TEST_F(AnimatorUpdatesTest, BehavioursChooseWhetherTheyAreUpdatedEveryFrame) {
  struct Case {
    bool loop, everyFrame, untilEnd;
    std::size_t updatesIn20Frames;
  } cases[] = {
      {true, true, false, 20},   // the usual behaviour: every frame
      {false, true, false, 20},  // ... even after a state that does not loop has ended
      {true, false, false, 0},   // opted out: never stepped
      {false, true, true, 4},    // until the end of a 0.5 s state, the end included
      {true, true, true, 20},    // a looping state never ends
  };
  for (const Case& c : cases) {
    auto rec = std::make_shared<Recorder>();
    rec->everyFrame = c.everyFrame;
    rec->untilEnd = c.untilEnd;
    Ref<Animator> anim = Make(c.loop, 0.5f, rec);
    backend.StepFrames(20);
    SCOPED_TRACE(testing::Message() << "loop " << c.loop << " every " << c.everyFrame
                                    << " untilEnd " << c.untilEnd);
    EXPECT_EQ(rec->updates->size(), c.updatesIn20Frames);
    if (c.untilEnd && !c.loop) {
      EXPECT_FLOAT_EQ(rec->updates->back(), 1.0f);
    }
    // Stepped or not, the state's time reads the same.
    AnimatorStateInfo info = anim->GetCurrentAnimatorStateInfo();
    EXPECT_TRUE(info.IsName("Act"));
    EXPECT_NEAR(info.normalizedTime, c.loop ? 5.0f : 1.0f, 1e-4f);
    EXPECT_EQ(info.fullPathHash, Animator::StringToHash("Base Layer.Act"));
  }
}

TEST_F(AnimatorUpdatesTest, AStateEnteredAgainAfterItsEndIsUpdatedAgain) {
  auto rec = std::make_shared<Recorder>();
  rec->untilEnd = true;
  Ref<Animator> anim = Make(false, 0.375f, rec);
  backend.StepFrames(10);
  ASSERT_EQ(rec->updates->size(), 3u);
  anim->Play(Animator::StringToHash("Act"));
  backend.StepFrames(10);
  EXPECT_EQ(rec->updates->size(), 6u);
  // A cross-fade out of the held state steps it again while the fade lasts (two frames; the
  // state is left in the second).
  anim->CrossFadeInFixedTime(Animator::StringToHash("Idle"), 0.25f);
  backend.StepFrames(2);
  EXPECT_EQ(rec->updates->size(), 7u);
  backend.StepFrames(5);
  EXPECT_EQ(rec->updates->size(), 7u);
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo().IsName("Idle"));
}

TEST_F(AnimatorUpdatesTest, DestroyedRenderersLeaveTheDrawnListInCreationOrder) {
  Engine::Reset();
  std::vector<Ref<GameObject>> objects;
  for (int i = 0; i < 9; ++i) {
    objects.push_back(GameObject::Create("r" + std::to_string(i)));
    objects.back()->AddComponent<MeshRenderer>();
  }
  int base = Graphics::rendererCount();
  ASSERT_GE(base, 9);
  // Every other one, then most of the rest, so that the list is compacted on the way.
  for (int i : {0, 2, 4, 6, 8, 1, 5}) Object::DestroyImmediate(objects[i]);
  EXPECT_EQ(Graphics::rendererCount(), base - 7);
  auto names = [] {
    std::vector<std::string> n;
    for (const auto& r : Graphics::CollectFrame().renderers) n.push_back(r->gameObject()->name());
    return n;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"r3", "r7"}));
  auto late = GameObject::Create("late");
  late->AddComponent<MeshRenderer>();
  Object::DestroyImmediate(objects[3]);
  EXPECT_EQ(names(), (std::vector<std::string>{"r7", "late"}));
  EXPECT_EQ(Graphics::rendererCount(), base - 7);
}

TEST_F(AnimatorUpdatesTest, PreDrawHooksRunOncePerCollectedFrame) {
  Engine::Reset();
  int calls = 0;
  int id = Graphics::AddPreDrawHook([&] { ++calls; });
  backend.StepFrames(3);
  EXPECT_EQ(calls, 0);  // nothing draws
  Graphics::CollectFrame();
  Graphics::CollectFrame();
  EXPECT_EQ(calls, 2);
  Graphics::RemovePreDrawHook(id);
  Graphics::CollectFrame();
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace tl
