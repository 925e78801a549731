// Events wired by designers in the scene data: read with their errors, and run when raised.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UI.h"
#include "presentation/PageScrollView.h"
#include "scene/SceneData.h"

namespace tl::test {
namespace {

// Stands in for a component with one wired event, so the reader can be tested without a real
// pager.
struct Wired {
  std::vector<PersistentCall> onPageChanged;
};
// The table writes into w when Apply runs, after this function has returned, so w must outlive the
// table.
FieldTable Table(Wired& w) {
  FieldTable f;
  f.Calls("onPageChanged", w.onPageChanged);
  return f;
}

TEST(WiredEvents, CallsAreReadWithTheirArgumentsAndBadOnesNamed) {
  auto d = SceneData::Parse(
      R"({"Pager":{"onPageChanged":[{"target":"Canvas/Label","method":"SetText"},)"
      R"({"target":"Dots","method":"SetActive","argument":"false"}]}})",
      "Main.json");
  Wired w;
  d.Apply("Pager", Table(w));
  ASSERT_EQ(w.onPageChanged.size(), 2u);
  EXPECT_EQ(w.onPageChanged[0].target, "Canvas/Label");
  EXPECT_EQ(w.onPageChanged[0].method, "SetText");
  // A call without an argument stays nullopt rather than becoming an empty string; that difference
  // decides at run time whether the event's own value is passed on.
  EXPECT_FALSE(w.onPageChanged[0].argument.has_value());
  EXPECT_EQ(w.onPageChanged[1].argument, "false");

  // Each text is paired with the member path its error must carry. A fault inside a call gives
  // index and key, as in onPageChanged[0].when for a key that is not known; an object in place of
  // the list gives the bare event name.
  const std::pair<const char*, const char*> bad[] = {
      {R"({"Pager":{"onPageChanged":[{"target":"A","method":"Explode"}]}})",
       "onPageChanged[0].method"},
      {R"({"Pager":{"onPageChanged":[{"method":"SetText"}]}})", "onPageChanged[0].target"},
      {R"({"Pager":{"onPageChanged":[{"target":"A","method":"SetText","argument":3}]}})",
       "onPageChanged[0].argument"},
      {R"({"Pager":{"onPageChanged":[{"target":"A","method":"SetText","when":"now"}]}})",
       "onPageChanged[0].when"},
      {R"({"Pager":{"onPageChanged":{"target":"A"}}})", "onPageChanged"},
  };
  for (const auto& [text, member] : bad) {
    SCOPED_TRACE(text);
    Wired x;
    try {
      // Parse and Apply share the try block, so either may raise the error. ADD_FAILURE does not
      // stop the loop, and the remaining texts are still tried.
      SceneData::Parse(text, "Main.json").Apply("Pager", Table(x));
      ADD_FAILURE() << "no error";
    } catch (const SceneDataError& e) {
      EXPECT_EQ(e.member(), member);
    }
  }
}

class WiredEventsRun : public EngineFixture {};

TEST_F(WiredEventsRun, APageChangeRunsTheWiredCallsWithItsPageOrTheirOwnArgument) {
  Ref<Canvas> canvas = UI::CreateCanvas("Canvas", {540, 960});
  Ref<Text> label = UI::Create<Text>("Label", canvas->transform());
  Ref<RectTransform> dots = UI::CreateRect("Dots", canvas->transform());
  Ref<RectTransform> view = UI::CreateRect("Pager", canvas->transform());
  view->sizeDelta = {500, 300};
  // The pager's object stays inactive until its content, pages and calls are set, so activation
  // finds them complete.
  view->gameObject()->SetActive(false);
  Ref<PageScrollView> pager = view->gameObject()->AddComponent<PageScrollView>();
  Ref<RectTransform> content = UI::CreateRect("Content", view->transform());
  content->anchorMin = content->anchorMax = {0, 0.5f};
  content->pivot = {0, 0.5f};
  content->gameObject()->AddComponent<GridLayoutGroup>()->cellSize = {500, 300};
  for (int i = 0; i < 3; ++i) UI::CreateRect("Page", content->transform());
  pager->content = content;
  // The first call has no argument and receives the page, giving "2" after ChangePage(2); the
  // third passes its own "false" whatever the page is.
  pager->onPageChanged.persistentCalls = {
      {"Canvas/Label", "SetText", std::nullopt},
      {"Nowhere", "SetText", std::string("x")},  // logged; the rest still runs
      {"Dots", "SetActive", std::string("false")},
  };
  view->gameObject()->SetActive(true);
  backend.Step();
  pager->ChangePage(2);
  backend.StepFrames(40);
  EXPECT_EQ(label->text, "2");
  EXPECT_FALSE(dots->gameObject()->activeSelf());
  // The one error belongs to the missing target. The Dots call stands after it in the list, so the
  // dots being switched off shows that a failed call does not end the run.
  EXPECT_EQ(Errors(), 1u);
}

TEST_F(WiredEventsRun, CallsReachSwitchedOffObjectsByPathAndSlidersPassTheirExactValue) {
  Ref<Canvas> canvas = UI::CreateCanvas("Canvas", {540, 960});
  Ref<RectTransform> panel = UI::CreateRect("Panel", canvas->transform());
  Ref<Text> note = UI::Create<Text>("Note", panel->transform());
  panel->gameObject()->SetActive(false);
  Ref<Button> open = UI::CreateButton("Open", canvas->transform());
  open->onClick.persistentCalls = {{"Canvas/Panel", "ToggleActive", std::nullopt}};
  Ref<Slider> slider = UI::Create<Slider>("Volume", canvas->transform());
  slider->onValueChanged.persistentCalls = {{"Canvas/Panel/Note", "SetText", std::nullopt}};

  // The same inactive panel is missed by its bare name but found by its path from the root, with
  // or without a leading slash.
  EXPECT_FALSE(PersistentCalls::FindTarget("Panel")) << "by name: active objects only";
  EXPECT_TRUE(PersistentCalls::FindTarget("Canvas/Panel/Note") == note->gameObject());
  EXPECT_TRUE(PersistentCalls::FindTarget("/Canvas/Panel") == panel->gameObject());
  EXPECT_FALSE(PersistentCalls::FindTarget("Canvas/Missing"));
  slider->set_value(0.1f);  // reaches the hidden note
  EXPECT_EQ(note->text, "0.1");
  EXPECT_EQ(std::stof(note->text), 0.1f);
  // The text has to read back as the same float: six digits, 0.333333, would give a different
  // value. The 0.1 above also has to stay short, not 0.100000001.
  slider->set_value(1.0f / 3.0f);
  EXPECT_EQ(std::stof(note->text), 1.0f / 3.0f) << note->text;

  // The panel starts inactive, so the first click must find a switched-off target; the second
  // click flips it back.
  open->onClick.Invoke();
  EXPECT_TRUE(panel->gameObject()->activeSelf());
  open->onClick.Invoke();
  EXPECT_FALSE(panel->gameObject()->activeSelf());
  EXPECT_EQ(Errors(), 0u);
}

}  // namespace
}  // namespace tl::test
