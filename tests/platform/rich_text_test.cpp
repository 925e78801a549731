// Colour markup in label texts and the scroll view's movement after a drag.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/input/InputInjector.h"
#include "platform/render/Screen.h"
#include "platform/ui/RichText.h"
#include "platform/ui/TextLabel.h"
#include "platform/ui/UI.h"

namespace tl {
namespace {

// Parse cuts a text into runs of one colour. Tags nest: in the second nested row y is red, and z
// returns to the green around it. A tag it cannot read stays in the text together with its closing
// tag, an unclosed tag holds to the end, and a run without letters is dropped.
TEST(RichTextTest, ColourTagsSplitRunsNestAndLeaveOtherMarkupAsText) {
  struct Case {
    const char* text;
    std::vector<std::pair<std::string, Color>> runs;
  };
  // Text outside any tag takes this colour, which the caller passes in.
  const Color base = Color::black();
  const Case cases[] = {
      {"plain", {{"plain", base}}},
      {"a<color=#ff000080>b</color>c", {{"a", base}, {"b", Color(1, 0, 0, 128 / 255.0f)}, {"c", base}}},
      {"<color=#0f0>x<color=red>y</color>z</color>",
       {{"x", Color(0, 1, 0, 1)}, {"y", Color::red()}, {"z", Color(0, 1, 0, 1)}}},
      {"<b>bold</b> <color=#zz>?</color>", {{"<b>bold</b> <color=#zz>?</color>", base}}},
      {"open <color=#ffffff00>rest", {{"open ", base}, {"rest", Color(1, 1, 1, 0)}}},
      {"<color=blue></color>", {}},
  };
  for (const Case& c : cases) {
    std::vector<RichTextRun> runs = RichText::Parse(c.text, base);
    // An assert, because the loop below indexes both lists and needs them equally long.
    ASSERT_EQ(runs.size(), c.runs.size()) << c.text;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].text, c.runs[i].first) << c.text;
      EXPECT_EQ(runs[i].color, c.runs[i].second) << c.text;
    }
  }
  // The tags go but the letters stay, even those coloured fully transparent.
  EXPECT_EQ(RichText::Strip("He<color=#ffffff00>llo</color>"), "Hello");
}

// Both kinds of label take the same calls, though one is drawn through a Text and the other
// through a TextMesh on its object.
TEST(RichTextTest, UiAndWorldLabelsShareTheTextInterface) {
  Engine::Reset();
  auto ui = GameObject::Create("U")->AddComponent<UiLabel>();
  auto world = GameObject::Create("W")->AddComponent<WorldLabel>();
  ui->SetText("12");
  world->SetText("12");
  ui->SetColor(Color::red());
  world->SetColor(Color::red());
  EXPECT_EQ(ui->GetText(), world->GetText());
  EXPECT_EQ(ui->GetColor(), world->GetColor());
  EXPECT_TRUE(ui->GetComponent<Text>()) << "a UI label is drawn as a UI text";
  EXPECT_TRUE(world->GetComponent<TextMesh>()) << "a world label as a label in the world";
  Engine::Reset();
}

TEST(ScrollInertiaTest, ContentGlidesAfterAFlickAndStopsOnRequest) {
  Engine::Reset();
  Screen::Reset();
  Screen::SetResolution(540, 960);
  HeadlessBackend backend;
  Ref<Canvas> canvas = UI::CreateCanvas("Canvas", {540, 960});
  Ref<RectTransform> view = UI::CreateRect("View", canvas->transform());
  view->sizeDelta = {400, 300};
  view->gameObject()->AddComponent<Image>();
  Ref<ScrollRect> scroll = view->gameObject()->AddComponent<ScrollRect>();
  scroll->vertical = false;
  // Unrestricted has no edge that could pull the content back, so what moves it after the release
  // is its speed alone.
  scroll->movementType = ScrollRect::MovementType::Unrestricted;
  Ref<RectTransform> content = UI::CreateRect("Content", view->transform());
  content->sizeDelta = {4000, 300};
  scroll->content = content;
  backend.Step();
  // The middle of the 540 by 960 screen.
  Vector2 p{270, 480};
  InputInjector::SetPointer(p, true);
  backend.Step();
  // Drags left by 20 pixels a frame, to -120 in all. The release happens at that same point, so it
  // adds no movement of its own.
  for (int i = 1; i <= 6; ++i) {
    InputInjector::SetPointer(p + Vector2{-20.0f * i, 0}, true);
    backend.Step();
  }
  InputInjector::SetPointer(p + Vector2{-120, 0}, false);
  backend.Step();
  float released = content->anchoredPosition.x;
  EXPECT_LT(scroll->velocity().x, 0.0f);
  backend.StepFrames(10);
  float glided = content->anchoredPosition.x;
  EXPECT_LT(glided, released) << "goes on moving after the release";
  // Enough frames for the speed to become exactly zero, not merely small; the position must then
  // stay exactly equal.
  backend.StepFrames(600);
  EXPECT_EQ(scroll->velocity(), Vector2::zero()) << "and slows to a stop";
  float rest = content->anchoredPosition.x;
  backend.StepFrames(10);
  EXPECT_EQ(content->anchoredPosition.x, rest);

  scroll->set_velocity({-500, 0});
  // StopMovement has to clear the speed before a frame can use it, so the content does not move at
  // all.
  scroll->StopMovement();
  backend.StepFrames(3);
  EXPECT_EQ(content->anchoredPosition.x, rest);
  Engine::Reset();
  Screen::Reset();
}

}  // namespace
}  // namespace tl
