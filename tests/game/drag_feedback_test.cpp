// While a fighter is held, the merge target follows the pointer (a fighter crossed on the way is
// no target once the pointer has left it) and the cell under the pointer is lit with what
// letting go there does.
#include <gtest/gtest.h>

#include "MainSceneFixture.h"
#include "platform/render/MeshRenderer.h"
#include "scene/DragFeedback.h"

using namespace tl;
using namespace tl::test;

namespace {

class DragFeedbackTest : public MainSceneFixture {
 protected:
  Ref<DragFeedback> Feedback() { return Object::FindObjectOfType<DragFeedback>(); }
  // The cells whose highlight is on.
  std::vector<int> Lit() {
    std::vector<int> on;
    const auto& cells = Feedback()->cells;
    for (std::size_t i = 0; i < cells.size(); ++i)
      if (cells[i]->gameObject()->activeSelf()) on.push_back(static_cast<int>(i));
    return on;
  }
  Color LitColor(int cell) { return Feedback()->cells[static_cast<std::size_t>(cell)]->sharedMaterials[0]->color(); }
  void MoveTo(Vector2 p) {
    InputInjector::SetPointer(p, true);
    backend.Step();
  }
};

TEST_F(DragFeedbackTest, TargetAndLightFollowThePointerAcrossFighters) {
  // Cell 0 tier 1 stands before cell 5 (tier 0); 2 and 7 are tier 0 as well; 12 is free.
  SaveGrid({{0, 1}, {5, 0}, {2, 0}, {7, 0}});
  Boot();
  ASSERT_TRUE(Feedback());
  EXPECT_TRUE(Lit().empty()) << "nothing lit while nothing is held";
  Ref<Player> held = At(2), partner = At(7), other = At(0), back = At(5);

  InputInjector::SetPointer(FighterPoint(2), true);
  backend.Step();
  ASSERT_EQ(Actors()->mergeFrom, held);

  struct Step {
    const char* what;
    Vector2 point;
    Ref<Player> target;
    int cell;
    DragFeedback::Look look;
  };
  const Step steps[] = {
      {"over a fighter of its tier", FighterPoint(7), partner, 7, DragFeedback::Look::Merge},
      {"over a fighter of another tier", FighterPoint(0), other, 0, DragFeedback::Look::Refused},
      {"over a free cell", Screen(Actors()->GetPlayerPosByPosIndex(12)), nullptr, 12, DragFeedback::Look::Empty},
      {"back over the other tier", FighterPoint(0), other, 0, DragFeedback::Look::Refused},
      {"behind it, over its own tier", FighterPoint(5), back, 5, DragFeedback::Look::Merge},
  };
  for (const Step& s : steps) {
    // Several frames on the way there, as a hand moves.
    Vector2 from = EventSystem::pointerData().position;
    for (int i = 1; i <= 6; ++i) MoveTo(Vector2::Lerp(from, s.point, i / 6.0f));
    EXPECT_EQ(Actors()->mergeTo, s.target) << s.what;
    EXPECT_EQ(Feedback()->TargetCell(), s.cell) << s.what;
    EXPECT_EQ(Feedback()->TargetLook(), s.look) << s.what;
    EXPECT_EQ(Lit(), std::vector<int>{s.cell}) << s.what;
    Color c = LitColor(s.cell);
    Color want = s.look == DragFeedback::Look::Merge     ? Feedback()->mergeColor
                 : s.look == DragFeedback::Look::Refused ? Feedback()->refusedColor
                                                         : Feedback()->emptyColor;
    EXPECT_EQ(c, want) << s.what;
  }
  // Let go over the fighter behind the tier-1 one: they merge there.
  InputInjector::SetPointer(FighterPoint(5), false);
  backend.Step();
  EXPECT_EQ(Grid(), "0:1 7:0 5:1");
  EXPECT_FALSE(Actors()->mergeTo);
  backend.Step();
  EXPECT_TRUE(Lit().empty()) << "the light goes with the drop";
}

TEST_F(DragFeedbackTest, TheLastTierAndTheGroundOfAnOccupiedCellAreRefused) {
  const int top = static_cast<int>(MainScene::kFighterTiers) - 1;
  SaveGrid({{2, top}, {3, top}});
  Boot();
  ASSERT_EQ(Actors()->GetMaxTierCount(), top + 1);
  InputInjector::SetPointer(FighterPoint(2), true);
  backend.Step();
  // Over the other fighter of the last tier: no higher tier to merge into.
  for (int i = 1; i <= 6; ++i) MoveTo(Vector2::Lerp(FighterPoint(2), FighterPoint(3), i / 6.0f));
  EXPECT_EQ(Feedback()->TargetCell(), 3);
  EXPECT_EQ(Feedback()->TargetLook(), DragFeedback::Look::Refused);
  // The ground just before it, off the fighter: the drop would go back home.
  Vector3 cell3 = Actors()->GetPlayerPosByPosIndex(3);
  Vector2 ground = Screen(cell3 - Vector3(0.0f, 0.0f, 0.45f * Actors()->playerInterval_z));
  for (int i = 1; i <= 6; ++i) MoveTo(Vector2::Lerp(FighterPoint(3), ground, i / 6.0f));
  ASSERT_FALSE(Actors()->mergeTo);
  EXPECT_EQ(Feedback()->TargetCell(), 3);
  EXPECT_EQ(Feedback()->TargetLook(), DragFeedback::Look::Refused);
  InputInjector::SetPointer(ground, false);
  backend.Step();
  EXPECT_EQ(Grid(), "2:" + std::to_string(top) + " 3:" + std::to_string(top));
}

}  // namespace
