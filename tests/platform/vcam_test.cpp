/*
 * Checks how virtual cameras steer the main camera: which one is chosen, how it follows and aims,
 * and how a switch blends. Each test sets up virtual cameras, advances frames through the headless
 * backend, then reads the main camera's transform and CameraBrain's static state. Camera
 * expectations come after a step, because changes made between steps are applied by the next one.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/render/Camera.h"
#include "platform/render/VirtualCamera.h"

using namespace tl;

namespace {

class VirtualCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Engine state is static, so it is cleared on both sides of a test; otherwise a blend time set
    // in one would carry into another.
    Engine::Reset();
    Ref<GameObject> go = GameObject::Create("Main Camera");
    go->set_tag("MainCamera");
    cam = go->AddComponent<Camera>();
  }
  void TearDown() override { Engine::Reset(); }

  static Ref<VirtualCamera> MakeVcam(const char* name, int priority, Vector3 pos) {
    Ref<GameObject> go = GameObject::Create(name);
    go->transform()->set_position(pos);
    Ref<VirtualCamera> v = go->AddComponent<VirtualCamera>();
    v->Priority = priority;
    return v;
  }

  Ref<Camera> cam;
  HeadlessBackend backend;
};

TEST_F(VirtualCameraTest, HighestPriorityLiveVirtualCameraDrivesTheMainCamera) {
  Ref<VirtualCamera> merge = MakeVcam("vcam_merge", 10, {0, 10, -5});
  Ref<VirtualCamera> run = MakeVcam("vcam_run", 20, {0, 6, -8});
  merge->fieldOfView = 40;
  // Priority 20 would beat 10, so merge can only win here if inactive objects are skipped.
  run->gameObject()->SetActive(false);
  backend.Step();
  EXPECT_EQ(cam->transform()->position(), Vector3(0, 10, -5));
  EXPECT_EQ(cam->fieldOfView, 40.0f);

  run->gameObject()->SetActive(true);  // higher priority takes over
  backend.Step();
  EXPECT_EQ(CameraBrain::ActiveVirtualCamera(), run);
  EXPECT_EQ(cam->transform()->position(), Vector3(0, 6, -8));
  // run never sets fieldOfView, so 60 is its default and shows that merge's 40 does not linger.
  EXPECT_EQ(cam->fieldOfView, 60.0f);

  run->set_enabled(false);
  backend.Step();
  EXPECT_EQ(cam->transform()->position(), Vector3(0, 10, -5));

  // On equal priority the most recently enabled one wins.
  Ref<VirtualCamera> tie = MakeVcam("vcam_tie", 10, {3, 3, 3});
  backend.Step();
  EXPECT_EQ(CameraBrain::ActiveVirtualCamera(), tie);
  // run is still disabled, leaving two cameras at priority 10; re-enabling merge makes it the
  // newer one.
  merge->set_enabled(false);
  merge->set_enabled(true);
  backend.Step();
  EXPECT_EQ(CameraBrain::ActiveVirtualCamera(), merge);
}

TEST_F(VirtualCameraTest, FollowOffsetAndLookAt) {
  Ref<GameObject> target = GameObject::Create("runCamTarget");
  Ref<VirtualCamera> v = MakeVcam("vcam_run", 10, {0, 0, 0});
  v->Follow = target->transform();
  v->LookAt = target->transform();
  v->followOffset = {0, 5, -5};
  target->transform()->set_position({1, 0, 4});
  backend.Step();
  EXPECT_EQ(cam->transform()->position(), Vector3(1, 5, -1));
  Vector3 f = cam->transform()->forward();
  // The camera at (1, 5, -1) sees the target at (1, 0, 4) along (0, -5, 5), which normalizes to
  // about (0, -0.707, 0.707).
  EXPECT_NEAR(f.y, -std::sqrt(0.5f), 1e-4f);
  EXPECT_NEAR(f.z, std::sqrt(0.5f), 1e-4f);
  // The target moving in Update is followed in the same frame (the brain runs after LateUpdate).
  target->transform()->set_position({1, 0, 10});
  backend.Step();
  EXPECT_EQ(cam->transform()->position(), Vector3(1, 5, 5));
  // A destroyed follow target falls back to the virtual camera's own placement.
  Object::DestroyImmediate(target);
  backend.Step();
  EXPECT_EQ(cam->transform()->position(), Vector3(0, 0, 0));
}

TEST_F(VirtualCameraTest, BlendMovesOverDefaultBlendSeconds) {
  Ref<VirtualCamera> a = MakeVcam("a", 10, {0, 0, 0});
  // This step makes a the active camera while the blend time is still 0, giving b something to
  // blend from.
  backend.Step();
  CameraBrain::set_defaultBlend(0.5f);
  Ref<VirtualCamera> b = MakeVcam("b", 20, {10, 0, 0});
  backend.Step();
  float x1 = cam->transform()->position().x;
  // Only bounds are checked, so the test does not depend on frame length or blend curve.
  EXPECT_GT(x1, 0.0f);
  EXPECT_LT(x1, 10.0f);
  EXPECT_TRUE(CameraBrain::IsBlending());
  backend.StepSeconds(0.5);
  EXPECT_FALSE(CameraBrain::IsBlending());
  EXPECT_EQ(cam->transform()->position(), Vector3(10, 0, 0));
  Engine::Reset();
  EXPECT_EQ(CameraBrain::defaultBlend(), 0.0f);
  (void)a;
}

}  // namespace
