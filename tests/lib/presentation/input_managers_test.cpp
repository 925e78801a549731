// The back-key stack and the touch effects.
#include <gtest/gtest.h>

#include <stdexcept>

#include "EngineFixture.h"
#include "platform/core/GameObject.h"
#include "platform/input/InputInjector.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/ui/UI.h"
#include "presentation/BackButtonManager.h"
#include "presentation/TouchEffectManager.h"

namespace tl {
namespace {

// The manager under test logs through lambdas that capture the fixture. The log therefore shows
// which action a press reached and in what order.
class BackButtonTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    back = GameObject::Create("Back")->AddComponent<BackButtonManager>();
    back->SetGenericAction([this] { log.push_back("fallback"); });
  }
  // The injected key takes effect during the step, so one call is one press handled in one frame.
  void Press() {
    InputInjector::PressKey(KeyCode::Escape);
    backend.Step();
  }
  Ref<BackButtonManager> back;
  std::vector<std::string> log;
};

TEST_F(BackButtonTest, NewestFirstThenTheFallback) {
  back->SetAction([this] { log.push_back("first"); });
  // The stack also takes an action with a bool parameter. It receives true when the back key runs
  // it and false when PopAction does.
  back->SetAction([this](bool byKey) { log.push_back(byKey ? "second by key" : "second by code"); });
  EXPECT_EQ(back->depth(), 2u);
  Press();
  Press();
  // Two presses have emptied the stack, so this one and the next reach the generic action, which
  // stays in place after it has run.
  Press();
  Press();
  EXPECT_EQ(log, (std::vector<std::string>{"second by key", "first", "fallback", "fallback"}));
  backend.Step();  // no press: nothing
  EXPECT_EQ(log.size(), 4u);
}

TEST_F(BackButtonTest, PopRunsWithFalseAndDestroyRunsNothing) {
  back->SetAction([this](bool byKey) { log.push_back(byKey ? "a key" : "a code"); });
  back->SetAction([this] { log.push_back("b"); });
  back->SetAction([this] { log.push_back("c"); });
  // This drops "c", the newest action, without running it. The two pops that follow run "b" and
  // then "a".
  back->DestroyOneAction();
  back->PopAction();
  back->PopAction();
  // Popping an empty stack does not reach the generic action either, or the log would hold a
  // "fallback".
  back->PopAction();  // empty: nothing, no error
  back->DestroyOneAction();
  EXPECT_EQ(log, (std::vector<std::string>{"b", "a code"}));
  back->SetAction([this] { log.push_back("d"); });
  back->DestroyAllAction();
  Press();
  EXPECT_EQ(log.back(), "fallback");
  EXPECT_EQ(Errors(), 0u);
}

TEST_F(BackButtonTest, AFailingActionIsRemovedSilentlyAndDisablingKeepsTheStack) {
  back->SetAction([this] { log.push_back("below"); });
  // The exception must not escape from the step, and the same press must not go on to the action
  // below. The log stays empty while the depth falls from 2 to 1.
  back->SetAction([]() { throw std::runtime_error("broken panel"); });
  Press();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(back->depth(), 1u);
  EXPECT_EQ(Errors(), 0u);
  // While disabled, a press runs neither the top action nor the generic one, and "below" waits for
  // SetEnable.
  back->SetDisable();
  Press();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(back->depth(), 1u);
  back->SetEnable();
  Press();
  EXPECT_EQ(log, (std::vector<std::string>{"below"}));
}

TEST_F(BackButtonTest, AnActionMayPushWhileRunning) {
  // The running action must leave the stack before its body runs. If it were removed afterwards,
  // the newly pushed "inner" would be on top and be dropped in its place.
  back->SetAction([this] {
    log.push_back("outer");
    back->SetAction([this] { log.push_back("inner"); });
  });
  Press();
  Press();
  EXPECT_EQ(log, (std::vector<std::string>{"outer", "inner"}));
}

class TouchEffectTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    Screen::Reset();
    auto camGo = GameObject::Create("Main Camera");
    camGo->set_tag("MainCamera");
    mainCam = camGo->AddComponent<Camera>();
    mainCam->orthographic = true;
    auto tmpl = GameObject::Create("TouchEffect");
    tmpl->SetActive(false);
    auto mgrGo = GameObject::Create("TouchEffects");
    // The manager's object is off while its template is assigned, so the field is already set when
    // the component becomes active.
    mgrGo->SetActive(false);
    touch = mgrGo->AddComponent<TouchEffectManager>();
    touch->effectTemplate = tmpl->transform();
    mgrGo->SetActive(true);
  }
  Ref<Camera> AddCamera(const char* name, float depth) {
    auto c = GameObject::Create(name)->AddComponent<Camera>();
    c->depth = depth;
    c->orthographic = true;
    return c;
  }
  // Press and release fall in separate frames, so the input sees a pointer that goes down and then
  // up.
  void Tap(Vector2 p) {
    InputInjector::SetPointer(p, true);
    backend.Step();
    InputInjector::SetPointer(p, false);
    backend.Step();
  }
  Ref<Camera> mainCam;
  Ref<TouchEffectManager> touch;
};

TEST_F(TouchEffectTest, CameraChoice) {
  EXPECT_EQ(TouchEffectManager::ChooseCamera(), mainCam);
  auto low = AddCamera("low", -20.0f);
  // The depths are now -20 and -12, both under the limit, so the camera tagged as main is the one
  // returned.
  mainCam->depth = -12.0f;
  EXPECT_EQ(TouchEffectManager::ChooseCamera(), mainCam);  // nothing above -10
  auto a = AddCamera("a", 3.0f);
  auto b = AddCamera("b", 3.0f);
  EXPECT_EQ(TouchEffectManager::ChooseCamera(), a);  // equal depths: the first listed
  b->depth = 4.0f;
  EXPECT_EQ(TouchEffectManager::ChooseCamera(), b);
  // Just "low" stays active. Its depth of -20 is too small and it has no main tag, so the result
  // is null.
  mainCam->gameObject()->SetActive(false);
  a->gameObject()->SetActive(false);
  b->gameObject()->SetActive(false);
  EXPECT_FALSE(TouchEffectManager::ChooseCamera());  // one camera, not tagged main
  (void)low;
}

TEST_F(TouchEffectTest, SpawnsAtTheTouchExceptOnShareButtons) {
  auto canvas = UI::CreateCanvas("Canvas", {540, 960});
  // Both targets are plain images, so what sets them apart is the object's name. On the 540 x 960
  // canvas this one is centred on (270, 180) and the other on (270, 780).
  auto share = UI::Create<Image>("Card_shareButton_1", canvas->transform());
  share->rectTransform()->anchoredPosition = Vector2(0, -300);
  share->rectTransform()->sizeDelta = Vector2(200, 100);
  auto other = UI::Create<Image>("nextButton", canvas->transform());
  other->rectTransform()->anchoredPosition = Vector2(0, 300);
  other->rectTransform()->sizeDelta = Vector2(200, 100);

  Tap(Vector2(270, 180));  // on the share button
  EXPECT_EQ(touch->transform()->childCount(), 0);
  Tap(Vector2(270, 780));  // on another button
  Tap(Vector2(100, 500));  // on nothing
  // Of three taps, two leave an effect. Child 1 belongs to the last tap, at (100, 500).
  ASSERT_EQ(touch->transform()->childCount(), 2);
  auto fx = touch->transform()->GetChild(1);
  const Vector3 expected = mainCam->ScreenToWorldPoint(Vector3(100, 500, 0));
  EXPECT_NEAR(fx->position().x, expected.x, 1e-4f);
  EXPECT_NEAR(fx->position().y, expected.y, 1e-4f);
  // The effect lies on the plane z = 0, whatever depth the camera's conversion gives.
  EXPECT_EQ(fx->position().z, 0.0f);
  EXPECT_NE(fx->gameObject()->name().find("TouchEffect"), std::string::npos);

  // A child that the manager did not spawn must survive the clearing. The step after the call lets
  // the destruction finish before the children are counted.
  auto keep = GameObject::Create("Unrelated");
  keep->transform()->SetParent(touch->transform());
  touch->AllDestroyEffects();
  backend.Step();
  ASSERT_EQ(touch->transform()->childCount(), 1);
  EXPECT_EQ(touch->transform()->GetChild(0)->gameObject(), keep);
}

}  // namespace
}  // namespace tl
