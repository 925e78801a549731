// Caption reveals in real time, count-up texts and the ticker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/ui/RichText.h"
#include "platform/ui/UI.h"
#include "presentation/AutoScrollText.h"
#include "presentation/RichTextWithCaptionSpeed.h"
#include "presentation/TextWithCaptionSpeed.h"
#include "presentation/TextWithCountUp.h"
#include "presentation/TextWithCountUpFloat.h"
#include "presentation/TextWithCountUpInfiniteFloat.h"
#include "presentation/TextWithCountUpInt.h"
#include "presentation/UiLabelWithCountUpInt.h"
#include "presentation/WorldLabelWithCountUpInt.h"

namespace tl::test {
namespace {

// Runs caption reveals, number count-ups and a scrolling ticker frame by frame and compares their
// texts, stored values, callbacks and positions with figures worked out from the frame length. An
// animation starts with a call or by activating its object, and stepping the backend is what moves
// time on, so the frame length has to be set before the steps that depend on it. Counters captured
// in the callbacks tell apart animations that finish, are cut short or are replaced.
class TextWidgetsTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    canvas = UI::CreateCanvas("Canvas");
    backend.Step();
  }
  template <class T>
  Ref<T> Make(const char* name) {
    return UI::Create<T>(name, canvas->transform());
  }
  Ref<Canvas> canvas;
};

TEST_F(TextWidgetsTest, RevealCountsCharactersInRealTimeWhateverTheTimeScale) {
  auto caption = Make<TextWithCaptionSpeed>("Caption");
  int ends = 0;
  caption->onEndChangingCaption.AddListener([&] { ++ends; });
  Time::SetTimeScale(0.0f);  // a paused game does not slow the reveal
  backend.set_frameDelta(0.05);
  // The interval is left at its default; twenty characters give a full wait of 1.0 s, so it is
  // 0.05 s a character, one frame here.
  caption->BeginChangingCaption(std::string(20, 'a'));
  EXPECT_EQ(caption->text, "") << "nothing shown inside the call";
  EXPECT_FLOAT_EQ(caption->TimeUnitlDisplay(), 1.0f);
  std::vector<std::size_t> shown;
  // The bound of 25 frames ends the loop even if the reveal never finishes, with a few frames to
  // spare over the 20 it needs.
  for (int i = 0; i < 25 && caption->IsChangingCaption(); ++i) {
    backend.Step();
    shown.push_back(caption->text.size());
  }
  EXPECT_FALSE(caption->IsChangingCaption());
  EXPECT_EQ(caption->text, std::string(20, 'a'));
  EXPECT_EQ(ends, 1);
  // Counts climb one character per 0.05 s and reach 20 after one second.
  ASSERT_GE(shown.size(), 19u);
  EXPECT_LE(shown.size(), 21u);
  for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_GE(shown[i], shown[i - 1]);
  EXPECT_EQ(shown.back(), 20u);
}

TEST_F(TextWidgetsTest, EmptyTextsZeroIntervalsAndImmediateEndFinishAtOnce) {
  auto caption = Make<TextWithCaptionSpeed>("Caption");
  int ends = 0;
  caption->onEndChangingCaption.AddListener([&] { ++ends; });
  caption->BeginChangingCaption("");
  backend.Step();
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(caption->IsChangingCaption());
  backend.StepFrames(3);
  EXPECT_EQ(ends, 1);

  caption->BeginChangingCaption("Hello", 0.0f);
  backend.Step();
  EXPECT_EQ(caption->text, "Hello");
  EXPECT_EQ(ends, 2);

  int mine = 0;
  // Fourteen characters at 1 s each would need 14 s, so one frame later the reveal has barely
  // begun. ImmidiateEnd has to fill in the rest and fire both the listener and the callback inside
  // the call, since no step follows it.
  caption->BeginChangingCaption("A long caption", 1.0f, [&] { ++mine; });
  backend.Step();
  caption->ImmidiateEnd();
  EXPECT_EQ(caption->text, "A long caption");
  EXPECT_EQ(ends, 3);
  EXPECT_EQ(mine, 1);
  EXPECT_FALSE(caption->IsChangingCaption());
}

TEST_F(TextWidgetsTest, EachRevealRunsOnlyItsOwnCallbackAndAReplacedRevealDropsIt) {
  auto caption = Make<TextWithCaptionSpeed>("Caption");
  int first = 0, second = 0, third = 0;
  caption->BeginChangingCaption("ab", 0.0f, [&] { ++first; });
  backend.Step();
  // Two characters at 1 s each outlast the single frame stepped here, so this reveal is still
  // running when the next one takes its place.
  caption->BeginChangingCaption("cd", 1.0f, [&] { ++second; });
  backend.Step();
  caption->BeginChangingCaption("ef", 0.0f, [&] { ++third; });  // replaces the running one
  backend.Step();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(third, 1);
  caption->text = "ghi";
  caption->BeginChangingCaption(0.0f);  // the label's own text
  backend.Step();
  EXPECT_EQ(caption->text, "ghi");
  EXPECT_EQ(first + second + third, 2);
}

TEST_F(TextWidgetsTest, RichRevealKeepsTheRestTransparentSoTheLineKeepsItsWidth) {
  auto caption = Make<RichTextWithCaptionSpeed>("Rich");
  caption->UpdateText("Hello", 2);
  EXPECT_EQ(caption->text, "He<color=#ffffff00>llo</color>");
  std::vector<RichTextRun> runs = RichText::Parse(caption->text, Color::black());
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text, "He");
  EXPECT_EQ(runs[0].color, Color::black());
  EXPECT_EQ(runs[1].text, "llo");
  EXPECT_EQ(runs[1].color, Color(1, 1, 1, 0));
  EXPECT_EQ(RichText::Strip(caption->text), "Hello");

  // Counts are UTF-16 units; a character is never cut in half.
  caption->UpdateText("\xC3\xA9t\xF0\x9F\x98\x80!", 3);  // é t 😀 ! : 1 + 1 + 2 + 1 units
  // The third and fourth units are the two halves of the emoji, so a count of 3 would split it;
  // the cut moves back to 2 units and the whole emoji stays hidden.
  EXPECT_EQ(caption->text, "\xC3\xA9t<color=#ffffff00>\xF0\x9F\x98\x80!</color>");
  EXPECT_EQ(TextWithCaptionSpeedParent::Utf16Length("\xC3\xA9t\xF0\x9F\x98\x80!"), 5);
}

TEST_F(TextWidgetsTest, IntCountShowsTheStartAtOnceTruncatesAndEndsExactly) {
  auto coins = Make<TextWithCountUpInt>("Coins");
  int done = 0;
  coins->CountUpAnimation("{0} G", 100, 1.0f, [&] { ++done; });
  EXPECT_EQ(coins->text, "0 G") << "progress 0 is shown at once";
  std::vector<int> values{coins->value};
  while (done == 0 && values.size() < 200) {
    backend.Step();
    values.push_back(coins->value);
  }
  EXPECT_EQ(coins->text, "100 G");
  EXPECT_EQ(coins->value, 100);
  EXPECT_EQ(done, 1);
  // Intermediate values are the truncated linear count (smoothed time = 1/60 per frame).
  ASSERT_GT(values.size(), 30u);
  // 100 / 60 is 1.67, stored as 1; after 30 frames the count is halfway, at 50. Index 0 holds the
  // value from before the first step, so index n is the value after n frames.
  EXPECT_EQ(values[1], static_cast<int>(100.0f * (1.0f / 60.0f)));
  EXPECT_EQ(values[30], static_cast<int>(100.0f * (30.0f / 60.0f)));

  // A count down from the stored value; ChangeValue stops it where it is and shows the value.
  coins->CountUpAnimation("{0:N0}", -2500, 1.0f);
  backend.StepFrames(6);
  EXPECT_LT(coins->value, 100);
  coins->ChangeValue("{0:N0}", 1234);
  // 100 frames outlast the 1 s count, so a count still alive would have overwritten 1,234.
  backend.StepFrames(100);
  EXPECT_EQ(coins->text, "1,234");
  EXPECT_EQ(coins->value, 1234);
}

TEST_F(TextWidgetsTest, InactiveCountShowsTheTargetAndLeavesTheStoredValue) {
  auto coins = Make<TextWithCountUpInt>("Coins");
  coins->ChangeValue("{0}", 10);
  coins->gameObject()->SetActive(false);
  int done = 0;
  // On an inactive object the call itself shows 50 and runs the callback, with no frame in
  // between. The stored value stays 10, which is why the next count starts from 10 and not 50.
  coins->CountUpAnimation("{0}", 50, 1.0f, [&] { ++done; });
  EXPECT_EQ(coins->text, "50");
  EXPECT_EQ(done, 1);
  EXPECT_EQ(coins->value, 10);
  coins->gameObject()->SetActive(true);
  coins->CountUpAnimation("{0}", 70, 1.0f);
  EXPECT_EQ(coins->text, "10") << "starts again from the stored value";
}

TEST_F(TextWidgetsTest, OtherCountUpsShareTheCountAndFormat) {
  auto plain = Make<TextWithCountUp>("Plain");
  plain->CountUpAnimation("{0:F2}", 1.0f, 2.0f, 0.5f);
  EXPECT_EQ(plain->text, "1.00");
  backend.StepFrames(40);
  EXPECT_EQ(plain->text, "2.00");

  auto f = Make<TextWithCountUpFloat>("Float");
  f->CountUpAnimation("{0:F1}", 4.0f, 0.5f);
  backend.StepFrames(15);
  EXPECT_GT(f->value, 0.0f);
  EXPECT_LT(f->value, 4.0f);
  backend.StepFrames(30);
  EXPECT_EQ(f->text, "4.0");

  auto big = Make<TextWithCountUpInfiniteFloat>("Big");
  big->isFloat = false;
  big->ChangeValue("{0}", InfiniteFloat(1500.0f));
  // With isFloat off the text comes from ToStringInt(1, 3). The expected strings are built by the
  // same call, so they check which formatter is used and not its output.
  EXPECT_EQ(big->text, InfiniteFloat(1500.0f).ToStringInt(1, 3));
  big->CountUpAnimation("x{0}", InfiniteFloat(3.0f, 2), 0.25f);
  backend.StepFrames(30);
  EXPECT_EQ(big->text, "x" + InfiniteFloat(3.0f, 2).ToStringInt(1, 3));

  auto ui = Make<UiLabelWithCountUpInt>("UiLabel");
  ui->CountUpAnimation("{0}", 7, 0.1f);
  auto world = GameObject::Create("World")->AddComponent<WorldLabelWithCountUpInt>();
  world->CountUpAnimation("Lv{0}", 3, 0.1f);
  backend.StepFrames(12);
  EXPECT_EQ(ui->GetText(), "7");
  EXPECT_EQ(world->GetText(), "Lv3");
}

TEST_F(TextWidgetsTest, TickerEntersFastRestsLeavesAndComesBack) {
  auto parent = UI::CreateRect("Strip", canvas->transform());
  parent->sizeDelta = {300, 40};
  auto rt = UI::CreateRect("Ticker", parent->transform());
  rt->sizeDelta = {200, 40};
  backend.set_frameDelta(0.1);
  auto ticker = rt->gameObject()->AddComponent<AutoScrollText>();  // speed 100
  EXPECT_FLOAT_EQ(ticker->parentSizeX, 300.0f);
  // 300 units at 300 per second: at the left edge after one second.
  backend.StepFrames(9);
  // Entry runs at three times the speed: after 9 frames x is about 300 - 270 = 30. Two frames
  // later it would have passed the edge, and the exact 0 shows that it is clamped there.
  EXPECT_GT(rt->anchoredPosition.x, 0.0f);
  backend.StepFrames(2);
  EXPECT_EQ(rt->anchoredPosition.x, 0.0f);
  backend.StepFrames(18);  // resting two seconds
  EXPECT_EQ(rt->anchoredPosition.x, 0.0f);
  // Leaving at 100 per second until past its own width (two seconds), then half a second off
  // screen, then in again from the right.
  std::vector<float> trace;
  for (int i = 0; i < 30; ++i) {
    backend.Step();
    trace.push_back(rt->anchoredPosition.x);
  }
  // Finds the last sample before x rises, which marks the jump back to the right. At 10 units a
  // frame the ticker overshoots -200 by about one step at most, and a first entry frame of 30
  // units from 300 leaves it near 270.
  std::size_t back = 0;
  while (back + 1 < trace.size() && trace[back + 1] <= trace[back]) ++back;
  ASSERT_LT(back + 1, trace.size()) << "never came back";
  EXPECT_LE(trace[back], -200.0f);
  EXPECT_GT(trace[back], -215.0f);
  EXPECT_NEAR(trace[3] - trace[4], 10.0f, 1e-3f) << "leaves at the plain speed";
  // Held off screen for half a second before re-entering.
  int held = 0;
  for (std::size_t i = 1; i <= back; ++i) held += trace[i] == trace[i - 1];
  EXPECT_GE(held, 4);
  EXPECT_GT(trace[back + 1], 200.0f);
}

TEST_F(TextWidgetsTest, TickerWithoutASpeedRestsInsteadOfSpinning) {
  auto parent = UI::CreateRect("Strip", canvas->transform());
  auto rt = UI::CreateRect("Ticker", parent->transform());
  rt->anchoredPosition.x = 55.0f;
  rt->gameObject()->SetActive(false);
  // The component is added while the object is inactive, so the speed is set before each
  // activation starts the ticker. With no positive speed it could never travel left, so it goes to
  // 0 and leaves no task running.
  auto ticker = rt->gameObject()->AddComponent<AutoScrollText>();
  for (float speed : {0.0f, -20.0f}) {
    ticker->speed = speed;
    rt->gameObject()->SetActive(true);
    backend.StepFrames(5);
    EXPECT_EQ(rt->anchoredPosition.x, 0.0f);
    EXPECT_EQ(ticker->runningTaskCount(), 0u);
    rt->gameObject()->SetActive(false);
  }
}

}  // namespace
}  // namespace tl::test
