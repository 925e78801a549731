// The screen fade and the texture blend: timing in unscaled time, the automatic fade-in, replaced
// fades and blends, once-per-frame advancing.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/render/GUI.h"
#include "platform/render/Screen.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/texture/Texture2D.h"
#include "presentation/CustomFadeMaterial.h"
#include "presentation/FadeManager.h"

namespace tl {
namespace {

// Tests two timed effects: FadeTest a full-screen overlay drawn through GUI, BlendTest a blend
// between two textures on a sprite renderer's material. Both step the backend at 60 frames a
// second and compare alpha or blend value, callbacks and the resulting picture. Make() sets
// isAutoFadeIn while the object is inactive, because activation runs Awake, which acts on it. One
// FadeManager stays the shared instance and a second removes itself. In both effects a newer
// request replaces the running one, whose callback is then never called.
class FadeTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    Screen::Reset();
  }
  Ref<FadeManager> Make(bool autoFadeIn) {
    auto go = GameObject::Create("Fade");
    go->SetActive(false);
    auto f = go->AddComponent<FadeManager>();
    f->isAutoFadeIn = autoFadeIn;
    go->SetActive(true);  // Awake runs with the scene's values
    return f;
  }
};

TEST_F(FadeTest, FadeOutIsLinearInUnscaledTimeAndEndsInOrder) {
  auto f = Make(false);
  EXPECT_FALSE(f->IsFading());
  EXPECT_EQ(f->fadeAlpha, 0.0f);
  std::vector<std::string> order;
  f->onFadeOutEnd.AddListener([&] { order.push_back("event"); });
  Time::SetTimeScale(0.0f);  // a paused game still fades
  f->FadeOut(0.5f, [&] { order.push_back("callback"); }, Color(1, 0, 0, 1));
  backend.StepFrames(15);  // a quarter second
  // 15 frames are 0.25 s, half of the 0.5 s fade. The alpha of the drawn colour follows fadeAlpha.
  EXPECT_NEAR(f->fadeAlpha, 0.5f, 1e-4f);
  EXPECT_NEAR(f->fadeColor.a, 0.5f, 1e-4f);
  // One command after fifteen frames: the list holds the draws of the latest frame only.
  ASSERT_EQ(GUI::DrawList().size(), 1u);
  const GuiDrawCommand& c = GUI::DrawList()[0];
  EXPECT_EQ(c.position, Rect(0, 0, 540, 960));
  EXPECT_EQ(c.color.r, 1.0f);
  EXPECT_NEAR(c.color.a, 0.5f, 1e-4f);
  EXPECT_TRUE(order.empty());
  backend.StepFrames(15);
  EXPECT_FALSE(f->IsFading());
  EXPECT_EQ(f->fadeAlpha, 1.0f);
  // Listeners of the event run before the callback passed to FadeOut.
  EXPECT_EQ(order, (std::vector<std::string>{"event", "callback"}));
  // FadeIn keeps the red of the fade-out.
  f->FadeIn(0.0f);
  backend.Step();
  EXPECT_EQ(f->fadeAlpha, 0.0f);
  EXPECT_EQ(f->fadeColor.r, 1.0f);
  EXPECT_TRUE(GUI::DrawList().empty());  // clear: nothing drawn
}

TEST_F(FadeTest, AutomaticFadeInWaitsTwoFramesCoveredThenTakesHalfASecond) {
  int ends = 0;
  auto f = Make(true);
  f->onFadeInEnd.AddListener([&] { ++ends; });
  EXPECT_TRUE(f->IsFading());
  backend.Step();  // the first frame after creation: still covered, waiting
  EXPECT_EQ(f->fadeAlpha, 1.0f);
  EXPECT_TRUE(f->IsFading());
  int frames = 0;  // the fade-in starts in the second frame
  // The limit of 100 makes a fade that never ends fail the checks below instead of hanging the
  // test.
  while (f->IsFading() && frames < 100) {
    backend.Step();
    ++frames;
  }
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(f->fadeAlpha, 0.0f);
  EXPECT_EQ(frames, 30);  // 0.5 s at 60 frames a second
}

TEST_F(FadeTest, AReplacedFadeNeverReachesItsEnd) {
  auto f = Make(false);
  int outEnds = 0, firstCalls = 0, secondCalls = 0;
  f->onFadeOutEnd.AddListener([&] { ++outEnds; });
  f->FadeOut(1.0f, [&] { ++firstCalls; });
  backend.StepFrames(30);
  f->FadeIn(0.25f, [&] { ++secondCalls; });
  backend.Step();
  // At this point the fade-out stood near 0.5, but the fade-in begins at 1: one frame of 0.25 s
  // takes off about 0.067, leaving about 0.933.
  EXPECT_NEAR(f->fadeAlpha, 1.0f - (1.0f / 60.0f) / 0.25f, 1e-4f);  // restarted from opaque
  // Two seconds are well past the end of the replaced one-second fade, so its callback and event
  // would have fired by now if it were still running.
  backend.StepFrames(120);
  EXPECT_EQ(firstCalls, 0);
  EXPECT_EQ(outEnds, 0);
  EXPECT_EQ(secondCalls, 1);
}

TEST_F(FadeTest, ExtraOverlayPassesInAFrameDrawButDoNotAdvance) {
  auto f = Make(false);
  f->FadeOut(1.0f, ActionExtensions::EmptyAction);
  backend.StepFrames(6);
  const float alpha = f->fadeAlpha;
  // Each pass draws, so four calls on top of the frame's own pass give five commands, while alpha
  // moves once per frame.
  for (int i = 0; i < 4; ++i) f->OnGUI();  // the same frame, passed again
  EXPECT_EQ(f->fadeAlpha, alpha);
  EXPECT_EQ(GUI::DrawList().size(), 5u);
  backend.Step();
  EXPECT_NEAR(f->fadeAlpha, alpha + 1.0f / 60.0f, 1e-4f);
}

TEST_F(FadeTest, ShowCoversFullyAfterAFadeInAndHideClears) {
  auto f = Make(false);
  f->FadeIn(0.0f);
  backend.Step();
  EXPECT_EQ(f->fadeColor.a, 0.0f);
  // The fade-in has left the colour's alpha at 0. Show has to raise it again, or the overlay would
  // be drawn fully transparent.
  f->Show();
  backend.Step();
  ASSERT_EQ(GUI::DrawList().size(), 1u);
  EXPECT_EQ(GUI::DrawList()[0].color.a, 1.0f);
  EXPECT_FALSE(f->IsFading());
  f->Hide();
  backend.Step();
  EXPECT_TRUE(GUI::DrawList().empty());
}

TEST_F(FadeTest, ASecondManagerRemovesItselfAndTransitionLoadsTheScene) {
  auto f = Make(false);
  // Leaves the screen covered, so any influence of the second manager's automatic fade-in would
  // show as an alpha below 1.
  f->FadeOut(0.0f, ActionExtensions::EmptyAction);
  backend.Step();
  auto second = Make(true);
  backend.Step();
  EXPECT_FALSE(second);
  EXPECT_EQ(FadeManager::Instance(), f);
  EXPECT_EQ(f->fadeAlpha, 1.0f);

  int built = 0;
  SceneManager::RegisterScene("Next", [&] { ++built; });
  // 0.1 s is six frames: the scene is not built after five, and after eight it has been built
  // exactly once.
  f->FadeOutToTransition(0.1f, "Next");
  backend.StepFrames(5);
  EXPECT_EQ(built, 0);
  backend.StepFrames(3);
  EXPECT_EQ(built, 1);
}

// The renderer is added before the blend component, which works on that renderer's own material
// instance.
class BlendTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    go = GameObject::Create("Picture");
    renderer = go->AddComponent<SpriteRenderer>();
    blend = go->AddComponent<CustomFadeMaterial>();
  }
  // Each call makes a new texture, so comparing pointers is enough to tell one sprite from
  // another.
  static std::shared_ptr<Sprite> MakeSprite() {
    auto t = Texture2D::Create(4, 4);
    return Sprite::Create(t, Rect(0, 0, 4, 4), Vector2(0.5f, 0.5f));
  }
  // Reads the blend value from the material itself, so the tests see what the shader receives.
  float Lerp() const { return blend->material->GetFloat("_TexLerp"); }
  Ref<GameObject> go;
  Ref<SpriteRenderer> renderer;
  Ref<CustomFadeMaterial> blend;
};

TEST_F(BlendTest, ChangeBlendsThenSwapsTexturesAndCallsBack) {
  ASSERT_TRUE(blend->material);
  EXPECT_EQ(blend->material, renderer->sharedMaterial());  // the renderer's own instance
  auto a = MakeSprite();
  int calls = 0;
  // The incoming texture is put in the second slot inside this call; the sprite and the main
  // texture change only when the blend ends.
  blend->Change(a, 0.5f, [&] { ++calls; });
  EXPECT_EQ(blend->material->GetTexture("_SubTex"), a->texture());
  backend.StepFrames(10);
  EXPECT_GT(Lerp(), 0.0f);
  EXPECT_LT(Lerp(), 1.0f);
  EXPECT_EQ(calls, 0);
  backend.StepFrames(40);
  EXPECT_EQ(calls, 1);
  // Once the new texture is the main one, the blend value returns to 0, ready for another change.
  EXPECT_EQ(Lerp(), 0.0f);
  EXPECT_EQ(blend->material->mainTexture(), a->texture());
  EXPECT_EQ(renderer->sprite, a);
}

TEST_F(BlendTest, ASecondChangeDropsTheFirstAndStartsWhereItStood) {
  auto a = MakeSprite(), b = MakeSprite();
  int first = 0, second = 0;
  blend->Change(a, 1.0f, [&] { ++first; });
  backend.StepFrames(30);
  const float reached = Lerp();
  blend->Change(b, 1.0f, [&] { ++second; });
  EXPECT_EQ(blend->material->GetTexture("_SubTex"), b->texture());
  backend.Step();
  // The second blend goes on from the value the first had reached instead of dropping back to 0.
  EXPECT_GE(Lerp(), reached);
  backend.StepFrames(90);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(renderer->sprite, b);
}

TEST_F(BlendTest, InactiveObjectsChangeAtOnceAndDisablingCompletes) {
  auto a = MakeSprite(), b = MakeSprite();
  go->SetActive(false);
  int calls = 0;
  // An inactive object does not wait for frames: textures, sprite and callback are all done before
  // Change returns.
  blend->Change(a, 1.0f, [&] { ++calls; });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(blend->material->mainTexture(), a->texture());
  EXPECT_EQ(renderer->sprite, a);

  go->SetActive(true);
  blend->Change(b, 1.0f, [&] { ++calls; });
  backend.StepFrames(10);
  // Only 10 of the 60 frames have passed. Disabling finishes the change within this call, callback
  // included, so the object is not left half blended.
  blend->set_enabled(false);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Lerp(), 0.0f);
  EXPECT_EQ(renderer->sprite, b);
}

TEST_F(BlendTest, ChangeImmidiateDropsTheInterruptedCompletion) {
  auto a = MakeSprite(), b = MakeSprite();
  int calls = 0;
  blend->Change(a, 1.0f, [&] { ++calls; });
  backend.StepFrames(10);
  blend->ChangeImmidiate(b);
  EXPECT_EQ(blend->material->mainTexture(), b->texture());
  // The second slot is set to b as well, so neither slot still refers to the texture of a.
  EXPECT_EQ(blend->material->GetTexture("_SubTex"), b->texture());
  // Disabling completes a pending change, as the previous test shows; here the interrupted one
  // must already be forgotten.
  blend->set_enabled(false);  // must not bring sprite a back
  EXPECT_EQ(renderer->sprite, b);
  EXPECT_EQ(blend->material->mainTexture(), b->texture());
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace tl
