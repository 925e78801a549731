// The glow of the merge phase: the held fighter and the fighters it could merge with are drawn
// on the outline layer of the camera's OutlineFilter while it is held, and only then.
#include <gtest/gtest.h>

#include "MainSceneFixture.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "presentation/OutlineFilter.h"
#include "scene/MergeGlow.h"

using namespace tl;
using namespace tl::test;

namespace {
class MergeGlowTest : public MainSceneFixture {};

int ModelLayer(const Ref<Player>& p) {
  return p->_body->GetComponentInChildren<MeshRenderer>()->gameObject()->layer();
}
}  // namespace

TEST_F(MergeGlowTest, TheHeldFighterAndItsPartnersGlowUntilLetGo) {
  SaveGrid({{2, 0}, {4, 0}, {7, 1}});
  Boot();
  Ref<Camera> cam = Camera::main();
  ASSERT_TRUE(cam);
  auto outline = cam->GetComponent<OutlineFilter>();
  ASSERT_TRUE(outline);
  EXPECT_EQ(outline->outlineLayer, 1 << MainScene::kOutlineLayer);
  EXPECT_TRUE(cam->hasImageEffects());
  ASSERT_TRUE(cam->GetComponent<MergeGlow>());
  const int own = ModelLayer(At(2));
  ASSERT_NE(own, MainScene::kOutlineLayer);

  InputInjector::SetPointer(FighterPoint(2), true);
  backend.Step();
  backend.Step();
  ASSERT_TRUE(Actors()->IsGrabbed());
  EXPECT_EQ(ModelLayer(At(2)), MainScene::kOutlineLayer) << "the held fighter";
  EXPECT_EQ(ModelLayer(At(4)), MainScene::kOutlineLayer) << "a partner of the same tier";
  EXPECT_EQ(ModelLayer(At(7)), own) << "another tier does not glow";
  EXPECT_EQ(At(2)->gameObject()->layer(), MainScene::kPlayerLayer) << "colliders keep their layer";

  InputInjector::SetPointer(FighterPoint(2), false);
  backend.Step();
  backend.Step();
  EXPECT_FALSE(Actors()->IsGrabbed());
  for (int cell : {2, 4, 7}) EXPECT_EQ(ModelLayer(At(cell)), own) << cell;
}
