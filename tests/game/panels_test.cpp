// The start and result panels.
#include <gtest/gtest.h>

#include "MainSceneFixture.h"
#include "flow/ResultPanel.h"

using namespace tl;
using namespace tl::test;

namespace {
// Boots the scene in either mode, checks what the start panel shows, then drives the result
// panel's next button through a scene reload. The reloaded scene is read through fresh Stage()
// calls, because a reference taken earlier belongs to the old stage.
class PanelsTest : public MainSceneFixture {};
}  // namespace

TEST_F(PanelsTest, ModeIconsAndMergeCameras) {
  Boot("{}", GameMode::Gunner);
  auto s = Stage();
  EXPECT_TRUE(s->startPanel->Icon_gun->activeSelf());
  EXPECT_FALSE(s->startPanel->Icon_sword->activeSelf());
  EXPECT_TRUE(s->vcam_merge_gunner->activeSelf());
  EXPECT_FALSE(s->vcam_merge_warrior->activeSelf());
  // Searching backwards from position 0 can only match at the start, so 0 means the name begins
  // with "Gunner".
  EXPECT_EQ(Actors()->playerLists[0]->gameObject()->name().rfind("Gunner", 0), 0u);
}

TEST_F(PanelsTest, WarriorIcons) {
  Boot();
  EXPECT_FALSE(Stage()->startPanel->Icon_gun->activeSelf());
  EXPECT_TRUE(Stage()->startPanel->Icon_sword->activeSelf());
}

TEST_F(PanelsTest, NextButtonReloadsOnceWithTheSavedProgress) {
  Boot();
  auto s = Stage();
  ASSERT_TRUE(Buy());
  std::string grid = Grid();
  s->stageNum = 2;
  // The reloaded stage is a new object, so the number must be in storage as well as in the running
  // stage to come back as "Stage2".
  PomeloStorageManager::Save(PomeloStorageFilename::Main_Data, "STAGE_NUM", 2);
  s->resultPanel->Show();
  backend.Step();
  Ref<Button> next = s->resultPanel->button_next;
  ASSERT_TRUE(UITestInput::IsClickable(next));
  const void* before = s.BlockId();
  int loads = 0;
  // Registered after Boot, so the first load is not counted.
  Engine::Instance().AddSystem(EnginePhase::SceneLoaded, "count", [&] { ++loads; });
  // Two clicks within one frame: one reload.
  Vector2 p = UITestInput::ScreenPoint(next);
  for (int i = 0; i < 2; ++i) {
    InputInjector::SetPointer(p, true);
    InputInjector::SetPointer(p, false);
  }
  backend.StepFrames(2 + 30);  // the click, then the fade-out (0.4 s) before the reload
  EXPECT_EQ(loads, 1);
  ASSERT_NE(Stage().BlockId(), before);
  EXPECT_EQ(Stage()->text_stage->text, "Stage2");
  EXPECT_EQ(Stage()->text_coin->text, "5");
  EXPECT_EQ(Stage()->startPanel->text_coin->text, "18");
  EXPECT_EQ(Grid(), grid);
  EXPECT_FALSE(Stage()->resultPanel->gameObject()->activeSelf());
}
