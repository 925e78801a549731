// The stage's widgets as a player meets them: the "How to play" pages, the greyed Buy button, the
// run-progress bar and the result card. None of them may change what the logic does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "MainSceneFixture.h"
#include "actors/PlayerGroup.h"
#include "platform/core/GameObject.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/Text.h"
#include "platform/ui/UI.h"
#include "presentation/GaugeX.h"
#include "presentation/MoveTo.h"
#include "actors/Enemy.h"
#include "scene/CoinFly.h"
#include "scene/HowToPlayPanel.h"
#include "scene/RunProgress.h"
#include "scene/SceneSound.h"

namespace tl::test {
namespace {

class WidgetsTest : public MainSceneFixture {
 protected:
  Ref<HowToPlayPanel> Help() {
    return GameObject::Find("HowToPlay")->GetComponent<HowToPlayPanel>();
  }
  // Presses a button and waits for a page slide to end.
  void Press(const Ref<Button>& b) {
    ASSERT_TRUE(Click(b)) << b->name() << " is not clickable";
    backend.StepSeconds(0.5);
  }
  // The names of the page's graphics that the frame would draw inside the pages' view.
  std::vector<std::string> DrawnOnPage(const Ref<HowToPlayPanel>& help, int page) {
    const Transform* pageT = help->pager->content->transform()->GetChild(page).Get();
    std::vector<std::string> out;
    for (const UI::DrawItem& item : UI::CollectGraphics()) {
      const Transform* t = item.graphic->gameObjectPtr()->transformPtr();
      while (t && t != pageT) t = t->parentPtr();
      if (!t) continue;
      Rect r = item.screenRect, c = item.clipRect;
      if (r.xMin() < c.xMax() && r.xMax() > c.xMin() && r.yMin() < c.yMax() && r.yMax() > c.yMin())
        out.push_back(item.graphic->name());
    }
    return out;
  }
};

TEST_F(WidgetsTest, HowToPlayOpensFromTheQuestionMarkAndPagesThroughWithCaptions) {
  Boot();
  Ref<HowToPlayPanel> help = Help();
  EXPECT_FALSE(help->IsOpen()) << "the headless game does not open it by itself";
  EXPECT_EQ(help->Page(), -1);
  Press(help->button_help);
  ASSERT_TRUE(help->IsOpen());
  EXPECT_EQ(help->Page(), 0);
  ASSERT_EQ(help->captions.size(), 4u);
  EXPECT_FALSE(help->pager->prevButton->gameObject()->activeSelf());
  EXPECT_THAT(DrawnOnPage(help, 0), ::testing::IsSupersetOf({"Heading", "Caption", "Word"}))
      << "the first page is drawn on the first open";
  EXPECT_THAT(DrawnOnPage(help, 1), ::testing::IsEmpty());
  // The first caption has been revealing in real time.
  backend.StepSeconds(4.0);
  EXPECT_EQ(help->captions[0]->text, help->captionTexts[0]);

  Press(help->pager->nextButton);
  EXPECT_EQ(help->Page(), 1);
  EXPECT_EQ(help->dots[1]->color, help->dotOn);
  EXPECT_EQ(help->dots[0]->color, help->dotOff);
  EXPECT_LT(help->captions[1]->text.size(), help->captionTexts[1].size()) << "still revealing";
  EXPECT_TRUE(help->captions[1]->IsChangingCaption());
  Press(help->pager->nextButton);
  Press(help->pager->nextButton);
  EXPECT_EQ(help->Page(), 3);
  EXPECT_FALSE(help->pager->nextButton->gameObject()->activeSelf()) << "the last page";
  Press(help->pager->prevButton);
  EXPECT_EQ(help->Page(), 2);

  // While open it covers the game: the start button is not reachable.
  EXPECT_FALSE(UITestInput::IsClickable(Stage()->startPanel->button_start));
  Press(help->button_close);
  EXPECT_FALSE(help->IsOpen());
  EXPECT_EQ(PlayerPrefs::GetInt(HowToPlayPanel::kShownKey, 0), 1);
  EXPECT_TRUE(UITestInput::IsClickable(Stage()->startPanel->button_start));
}

TEST_F(WidgetsTest, TheHelpButtonAndThePageChangesRunWhatTheSceneDataWires) {
  // Shipped: the "?" button opens the pages through a call wired in the data.
  Boot();
  Ref<HowToPlayPanel> help = Help();
  ASSERT_EQ(help->button_help->onClick.persistentCalls.size(), 1u);
  EXPECT_EQ(help->button_help->onClick.persistentCalls[0].target, HowToPlayPanel::kObjectName);
  EXPECT_EQ(help->button_help->onClick.persistentCalls[0].method, "OpenHowToPlay");

  // Rewired: the button writes on the stage label instead, and each page change also passes
  // its page index to that label.
  Boot(R"({"HowToPlay": {
      "onHelpClick": [{"target": "StageText", "method": "SetText", "argument": "Help!"}],
      "onPageChanged": [{"target": "HowToPlay", "method": "ShowHowToPlayPage"},
                        {"target": "StageText", "method": "SetText"}]}})");
  help = Help();
  Ref<Text> label = GameObject::Find("StageText")->GetComponent<Text>();
  Press(help->button_help);
  EXPECT_FALSE(help->IsOpen());
  EXPECT_EQ(label->text, "Help!");
  help->Open();
  Press(help->pager->nextButton);
  EXPECT_EQ(label->text, "1");
  EXPECT_EQ(help->dots[1]->color, help->dotOn) << "the page's own call still runs";
}

TEST_F(WidgetsTest, TheSettingsRunWhatTheSceneDataWires) {
  // Shipped: the gear reaches the hidden panel by its path and opens it; OK closes it.
  Boot();
  Ref<SettingsPanel> settings = Object::FindObjectOfType<SettingsPanel>(true);
  ASSERT_TRUE(settings);
  Ref<GameObject> panel = settings->gameObject();
  ASSERT_EQ(settings->button_open->onClick.persistentCalls.size(), 1u);
  EXPECT_EQ(settings->button_open->onClick.persistentCalls[0].target, SettingsPanel::kPath);
  EXPECT_TRUE(settings->button_open->onClick.listenerCount() <= 1u)
      << "only the click sound listens in code";
  Press(settings->button_open);
  EXPECT_TRUE(panel->activeSelf());
  Press(settings->button_close);
  EXPECT_FALSE(panel->activeSelf());

  // Rewired: OK writes on the stage label and leaves the panel open; the music switch does too.
  Boot(R"({"Settings": {
      "onCloseClick": [{"target": "StageText", "method": "SetText", "argument": "OK"}],
      "onMusicChanged": [{"target": "StageText", "method": "SetText"}]}})");
  settings = Object::FindObjectOfType<SettingsPanel>(true);
  panel = settings->gameObject();
  Ref<Text> label = GameObject::Find("StageText")->GetComponent<Text>();
  Press(settings->button_open);
  ASSERT_TRUE(panel->activeSelf()) << "the gear keeps its shipped call";
  Press(settings->button_close);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(label->text, "OK");
  settings->toggle_bgm->set_isOn(!settings->toggle_bgm->isOn());
  EXPECT_TRUE(label->text == "true" || label->text == "false") << label->text;
}

TEST_F(WidgetsTest, TheWindowsFirstStartOpensThePagesOnceAndDragsTurnThem) {
  openHelpOnFirstStart = true;
  Boot();
  Ref<HowToPlayPanel> help = Help();
  backend.Step();
  ASSERT_TRUE(help->IsOpen());
  EXPECT_EQ(help->Page(), 0);
  EXPECT_THAT(DrawnOnPage(help, 0), ::testing::Contains("Heading"))
      << "opened without any pointer event, the first page is still laid out";
  // A drag to the left across the pages turns to the next one.
  Rect view = help->pager->viewRect();
  Vector2 from = view.center();
  InputInjector::SetPointer(from, true);
  backend.Step();
  for (int i = 1; i <= 8; ++i) {
    InputInjector::SetPointer(from - Vector2(view.width * 0.08f * static_cast<float>(i), 0), true);
    backend.Step();
  }
  InputInjector::SetPointer(from - Vector2(view.width * 0.64f, 0), false);
  backend.StepSeconds(0.5);
  EXPECT_EQ(help->Page(), 1);
  ASSERT_TRUE(Click(help->button_close));

  // The next start of the game does not open it again.
  PomeloStorageManager::Reset();
  SceneManager::LoadScene(MainScene::kName);
  backend.StepFrames(2);
  EXPECT_FALSE(Help()->IsOpen());
}

TEST_F(WidgetsTest, BuyGreysOutWithItsLabelsWhenItCannotBePaidAndComesBack) {
  Boot();  // 20 coins; the first fighter costs 15, the next 18
  Ref<Button> buy = Stage()->startPanel->button_buy;
  Ref<Text> price = Stage()->startPanel->text_coin;
  Color priceColour = price->color;
  EXPECT_TRUE(buy->interactable);
  ASSERT_TRUE(Buy());
  backend.StepSeconds(0.5);
  EXPECT_LT(Stage()->coinNum, Stage()->GetPlayerCost());
  EXPECT_FALSE(buy->interactable);
  EXPECT_EQ(price->color, priceColour * buy->colors.disabledColor);
  int purchases = Stage()->purchaseNum;
  UITestInput::ClickButton(buy);  // pressed all the same
  backend.StepFrames(2);
  EXPECT_EQ(Stage()->purchaseNum, purchases) << "a greyed Buy button buys nothing";
  Stage()->coinNum += 100;
  backend.StepSeconds(0.5);
  EXPECT_TRUE(buy->interactable);
  EXPECT_EQ(price->color, priceColour);
}

TEST_F(WidgetsTest, ProgressBarShowsDuringTheRunAndFillsTowardsTheChests) {
  SaveGrid({{2, 3}});
  Boot();
  Ref<RunProgress> progress = GameObject::Find("RunProgressGauge")->GetComponent<RunProgress>();
  Ref<GameObject> bar = progress->bar;
  EXPECT_FALSE(bar->activeSelf()) << "hidden while merging";
  ASSERT_TRUE(Click(Stage()->startPanel->button_start));
  backend.StepSeconds(0.5);
  EXPECT_TRUE(bar->activeSelf());
  float early = progress->Fraction();
  backend.StepSeconds(1.0);
  float later = progress->Fraction();
  EXPECT_GT(later, early);
  EXPECT_LE(later, 1.0f);
  Ref<GaugeX> gauge = progress->gauge;
  EXPECT_FLOAT_EQ(gauge->gauge->sizeDelta.x, later * gauge->GaugeSize());
}

TEST_F(WidgetsTest, ADefeatedEnemysCoinsFlyToTheCounter) {
  SaveGrid({{2, 3}});
  Boot();
  Ref<CoinFly> fly = GameObject::Find("CoinFly")->GetComponent<CoinFly>();
  ASSERT_TRUE(Click(Stage()->startPanel->button_start));
  auto anyDead = [&] {
    for (const Ref<Enemy>& e : Actors()->enemyLists)
      if (e && !e->IsAlive()) return true;
    return false;
  };
  ASSERT_TRUE(backend.StepUntil(anyDead, 60 * 30));
  backend.Step();
  ASSERT_GE(fly->flying(), 1);
  Ref<GameObject> coin = GameObject::Find("FlyingCoin");
  ASSERT_TRUE(coin);
  Vector2 target = fly->target->screenPivot();
  float before = Vector2::Distance(coin->GetComponent<RectTransform>()->screenPivot(), target);
  backend.StepFrames(10);
  float during = Vector2::Distance(coin->GetComponent<RectTransform>()->screenPivot(), target);
  EXPECT_LT(during, before);
  backend.StepSeconds(1.0);
  EXPECT_EQ(fly->flying(), 0);
  EXPECT_FALSE(coin) << "gone once it arrived";
}

TEST_F(WidgetsTest, ResultCardRisesIntoPlace) {
  Boot();
  Ref<Transform> card = Stage()->resultPanel->transform()->Find("ResultCard");
  ASSERT_TRUE(card);
  Vector3 home = card->GetComponent<MoveTo>()->InitializePosition();
  Stage()->resultPanel->Show();
  backend.Step();
  EXPECT_LT(card->position().y, home.y);
  EXPECT_LT(card->localScale().x, 1.0f);
  backend.StepSeconds(1.0);
  EXPECT_EQ(card->position(), home);
  EXPECT_EQ(card->localScale(), Vector3::one());
}

}  // namespace
}  // namespace tl::test
