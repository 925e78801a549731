// The presentation in the game: the opening fade, the back key (quit question, result card),
// the Share button on the result card and the touch marks.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "MainSceneFixture.h"
#include "platform/core/Application.h"
#include "platform/host/PhoneHost.h"
#include "platform/input/InputInjector.h"
#include "platform/render/Screen.h"
#include "platform/render/ScreenCapture.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "presentation/BackButtonManager.h"
#include "presentation/FadeManager.h"
#include "presentation/TouchEffectManager.h"
#include "scene/HowToPlayPanel.h"
#include "scene/ScenePresentation.h"

namespace tl::test {
namespace {

// Runs the presentation layer against a headless host device, with input injected and frames
// stepped by hand. Back presses go through BackButtonManager, whose depth the tests compare with
// the panels open at that moment, and sharing ends in the device's list of shares. Most checks
// need a stepped frame between the input and the expectation, since an injected event takes effect
// when a frame runs.
class PresentationTest : public MainSceneFixture {
 protected:
  void SetUp() override {
    MainSceneFixture::SetUp();
    device = std::make_shared<HeadlessHostDevice>();
    HostRuntime::Install(PhoneHost::Make(device));
  }
  // The sharing test's capture source holds references to that test's locals, which are gone by
  // now, so it is dropped before the base teardown. The host is reset last, after the scene's own
  // teardown has run.
  void TearDown() override {
    ScreenCapture::SetSource({});
    MainSceneFixture::TearDown();
    HostRuntime::ResetCurrent();
  }
  void Back() {
    InputInjector::PressKey(KeyCode::Escape);
    backend.Step();
  }
  // Looks the panel up by name at each call, so no reference to a closed panel is kept between
  // checks.
  bool QuitShown() { return static_cast<bool>(GameObject::Find(ScenePresentation::kQuitPanel)); }
  std::shared_ptr<HeadlessHostDevice> device;
};

TEST_F(PresentationTest, TheSceneOpensFromBlackAndTheHudKeepsToTheSafeArea) {
  // Set before Boot so that the HUD is laid out with these insets from its first frame.
  Screen::SetSafeAreaInsets(0, 88, 0, 68);
  Boot();
  Ref<FadeManager> fade = FadeManager::Instance();
  ASSERT_TRUE(fade);
  EXPECT_EQ(fade->fadeAlpha, 1.0f);
  backend.StepSeconds(0.6);
  EXPECT_EQ(fade->fadeAlpha, 0.0f);
  EXPECT_FALSE(Application::isShowingSplashScreen());
  Ref<GameObject> coin = GameObject::Find("CoinDisplay");
  ASSERT_TRUE(coin);
  EXPECT_EQ(coin->transform()->parent()->gameObject()->name(), ScenePresentation::kSafeArea);
  const Rect r = coin->GetComponent<RectTransform>()->screenRect();
  // Screen y grows upwards and the screen is 960 high, so with a top inset of 88 the display's
  // upper edge may reach 872, plus half a unit for rounding.
  EXPECT_LE(r.yMax(), 960.0f - 88.0f + 0.5f);  // below the notch
  Screen::Reset();
}

TEST_F(PresentationTest, BackAsksBeforeQuittingAndClosesTheQuestion) {
  Boot();
  Back();
  EXPECT_TRUE(QuitShown());
  EXPECT_EQ(BackButtonManager::Instance()->depth(), 1u);
  Back();  // the question is the topmost panel: it closes
  EXPECT_FALSE(QuitShown());
  EXPECT_EQ(BackButtonManager::Instance()->depth(), 0u);
  Back();
  ASSERT_TRUE(QuitShown());
  Ref<GameObject> no = GameObject::Find("QuitNo");
  ASSERT_TRUE(Click(no->GetComponent<Button>()));
  EXPECT_FALSE(QuitShown());
  // Closing with the button must also take the question off the back stack, or the next Back would
  // meet a stale entry instead of asking again.
  EXPECT_EQ(BackButtonManager::Instance()->depth(), 0u);
  EXPECT_FALSE(Application::isQuitting());
  Back();
  ASSERT_TRUE(Click(GameObject::Find("QuitYes")->GetComponent<Button>()));
  EXPECT_TRUE(Application::isQuitting());
}

TEST_F(PresentationTest, BackClosesTheSettingsAndTheHowToPlayPagesBeforeAskingToQuit) {
  Boot();
  Ref<GameObject> settings = GameObject::Find("SettingsButton");
  ASSERT_TRUE(settings);
  ASSERT_TRUE(Click(settings->GetComponent<Button>()));
  backend.Step();
  ASSERT_TRUE(GameObject::Find("SettingsPanel"));
  EXPECT_EQ(BackButtonManager::Instance()->depth(), 1u);
  Back();
  EXPECT_FALSE(GameObject::Find("SettingsPanel"));
  EXPECT_FALSE(QuitShown());
  EXPECT_EQ(BackButtonManager::Instance()->depth(), 0u);

  // The pages over the open settings: the newest closes first, and the pages count as seen.
  ASSERT_TRUE(Click(settings->GetComponent<Button>()));
  Ref<HowToPlayPanel> help = GameObject::Find("HowToPlay")->GetComponent<HowToPlayPanel>();
  help->Open();
  backend.Step();
  // One entry for the settings and one for the pages above them; the next Back may remove only the
  // upper one.
  EXPECT_EQ(BackButtonManager::Instance()->depth(), 2u);
  Back();
  EXPECT_FALSE(help->IsOpen());
  // The default is 0, so reading 1 shows that the flag was really stored.
  EXPECT_EQ(PlayerPrefs::GetInt(HowToPlayPanel::kShownKey, 0), 1);
  EXPECT_TRUE(GameObject::Find("SettingsPanel"));
  Back();
  EXPECT_FALSE(GameObject::Find("SettingsPanel"));
  Back();
  EXPECT_TRUE(QuitShown());
}

TEST_F(PresentationTest, TheResultCardSharesAScreenshotWithoutItsButtonAndBackGoesOn) {
  Boot();
  int captures = 0;
  // Starts as true so that the later check fails if the source is never called.
  bool buttonShownAtCapture = true;
  ScreenCapture::SetSource([&]() -> std::optional<ScreenPixels> {
    ++captures;
    buttonShownAtCapture = static_cast<bool>(GameObject::Find("Card_shareButton"));
    ScreenPixels p;
    p.width = p.height = 4;
    // 4 x 4 pixels of four bytes each make 64 bytes.
    p.rgba.assign(64, 90);
    return p;
  });
  // The share message names the stage before this number: 2 gives "Stage 1 cleared".
  Stage()->stageNum = 2;
  Stage()->resultPanel->Show();
  backend.Step();
  EXPECT_EQ(BackButtonManager::Instance()->depth(), 1u);
  Ref<GameObject> share = GameObject::Find("Card_shareButton");
  ASSERT_TRUE(share);
  ASSERT_TRUE(Click(share->GetComponent<Button>()));
  backend.StepFrames(6);
  // The picture is written by a worker in real time while the frames go on.
  Ref<Text> status = GameObject::Find("ShareStatus")->GetComponent<Text>();
  // Stepped frames pass faster than real time, so each turn also sleeps. The limit of 1000 turns
  // of 5 ms gives the worker at least five seconds before the checks below fail.
  for (int i = 0; i < 1000 && status->text.empty(); ++i) {
    backend.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(captures, 1);
  EXPECT_FALSE(buttonShownAtCapture);
  EXPECT_TRUE(GameObject::Find("Card_shareButton"));  // back after the capture
  // Stops the test here if nothing was shared, since the next lines index the first entry.
  ASSERT_EQ(device->shares().size(), 1u);
  EXPECT_EQ(device->shares()[0].kind, HostShare::Kind::Twitter);
  EXPECT_EQ(device->shares()[0].message, "Stage 1 cleared in Tierlane!");
  EXPECT_EQ(device->shares()[0].imagePath, dir.File("ScreenShot.png"));
  EXPECT_EQ(status->text, "Shared!");
  // No touch mark over the share button; one elsewhere.
  Ref<TouchEffectManager> touch = TouchEffectManager::Instance();
  EXPECT_EQ(touch->transform()->childCount(), 0);
  InputInjector::SetPointer(Vector2(40, 500), true);
  backend.Step();
  InputInjector::SetPointer(Vector2(40, 500), false);
  backend.Step();
  EXPECT_EQ(touch->transform()->childCount(), 1);

  // The stage's block identifies the object, so a different value later means a new scene was
  // loaded.
  const void* before = Stage().BlockId();
  Back();  // the result card goes on to the next stage
  ASSERT_GT(backend.StepUntil([&] { return Stage().BlockId() != before; }, 120), 0);
}

TEST_F(PresentationTest, ALostRunRestartsOnTimeBehindAFade) {
  Boot();
  // Lets the opening fade finish first, so that any darkness seen later comes from the restart.
  backend.StepSeconds(1.0);
  Ref<FadeManager> fade = FadeManager::Instance();
  EXPECT_EQ(fade->fadeAlpha, 0.0f);
  // With a one-second restart, the checks fall at 0.9 s, still darkening, at 1.1 s, just after the
  // stage is back in preparation, and at 1.6 s, when the picture is clear again.
  Stage()->restartDuration = 1.0f;
  Stage()->StartGame();
  Stage()->EndGame(false);
  backend.StepSeconds(0.9);
  EXPECT_GT(fade->fadeAlpha, 0.2f);  // darkening before the retry
  backend.StepSeconds(0.2);
  EXPECT_EQ(Stage()->Phase(), StagePhase::Preparing);
  backend.StepSeconds(0.5);
  EXPECT_EQ(fade->fadeAlpha, 0.0f);
}

}  // namespace
}  // namespace tl::test
