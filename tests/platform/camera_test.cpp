/*
 * Checks the conversions between world and screen coordinates, the screen's size and safe area,
 * and how the main camera is chosen. The fixture resets both the screen and the engine around a
 * test, since both are global state that would otherwise leak into the next one. Cameras come from
 * one helper that poses a new object, and most expected values rest on the default 540 by 960
 * screen, whose centre is (270, 480).
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"

using namespace tl;

namespace {

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    Screen::Reset();
  }
  void TearDown() override {
    Screen::Reset();
    Engine::Reset();
  }
  // The tag goes on the GameObject, not on the camera, and is left off when `main` is false; such
  // a camera works but is not found as the main one.
  static Ref<Camera> MakeCamera(Vector3 pos, Vector3 euler, bool main = true) {
    Ref<GameObject> go = GameObject::Create("Main Camera");
    if (main) go->set_tag("MainCamera");
    go->transform()->SetPositionAndRotation(pos, Quaternion::Euler(euler));
    return go->AddComponent<Camera>();
  }
};

void ExpectNear(Vector3 a, Vector3 b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST_F(CameraTest, ScreenDefaultsAndResolution) {
  EXPECT_EQ(Screen::width(), 540);
  EXPECT_EQ(Screen::height(), 960);
  EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 540, 960));
  Screen::SetResolution(1080, 1920);
  // The safe area follows the resolution to the full screen; the explicit one set next replaces
  // it.
  EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 1080, 1920));
  Screen::SetSafeArea(Rect(0, 60, 1080, 1800));
  EXPECT_EQ(Screen::safeArea().y, 60.0f);
  EXPECT_THROW(Screen::SetResolution(0, 100), std::invalid_argument);
  // The refused call changed nothing: the width is still the one set before it.
  EXPECT_EQ(Screen::width(), 1080);
}

TEST_F(CameraTest, ScreenPointToRayAndWorldToScreenPointRoundTrip) {
  Ref<Camera> cam = MakeCamera({1, 5, -8}, {20, 30, 0});
  for (bool ortho : {false, true}) {
    cam->orthographic = ortho;
    for (Rect viewport : {Rect(0, 0, 1, 1), Rect(0.5f, 0.25f, 0.5f, 0.5f)}) {
      cam->rect = viewport;
      SCOPED_TRACE(ortho ? "orthographic" : "perspective");
      for (Vector3 world : {Vector3(0, 0, 0), Vector3(2, 1, 3), Vector3(-3, 0.5f, 10)}) {
        Vector3 s = cam->WorldToScreenPoint(world);
        // The z of a screen point is its depth, positive for points in front of the camera.
        // ScreenToWorldPoint needs it to find the way back.
        EXPECT_GT(s.z, 0.0f);
        Ray ray = cam->ScreenPointToRay(s);
        // The world point lies on the ray through its own screen point.
        Vector3 toPoint = world - ray.origin;
        // The dot product is the distance along the ray because the direction has unit length.
        // GetPoint then gives the point of the ray nearest to `world`, which equals `world` only
        // if it lies on the ray.
        float along = Vector3::Dot(toPoint, ray.direction);
        ExpectNear(ray.GetPoint(along), world, 1e-3f);
        ExpectNear(cam->ScreenToWorldPoint(s), world, 1e-3f);
      }
    }
  }
  // The centre of the viewport looks straight ahead; the top edge is half the field of view up.
  cam->orthographic = false;
  cam->rect = Rect(0, 0, 1, 1);
  Ray centre = cam->ScreenPointToRay(Vector3(270, 480, 0));
  ExpectNear(centre.direction, cam->transform()->forward(), 1e-5f);
  // Rays start on the near plane, not at the camera itself; along the central axis the gap is
  // exactly the near distance.
  EXPECT_NEAR(Vector3::Distance(centre.origin, cam->transform()->position()), cam->nearClipPlane, 1e-4f);
  Ray top = cam->ScreenPointToRay(Vector3(270, 960, 0));
  // Half of a vertical field of view of 60 degrees, which the camera has here by default.
  EXPECT_NEAR(Vector3::Angle(top.direction, centre.direction), 30.0f, 1e-3f);
  EXPECT_EQ(cam->pixelWidth(), 540);
  EXPECT_NEAR(cam->aspect(), 540.0f / 960.0f, 1e-6f);
}

TEST_F(CameraTest, GroundPointUnderThePointerForACameraLookingDown) {
  Ref<Camera> cam = MakeCamera({0, 10, 0}, {90, 0, 0});  // looking straight down
  Plane ground(Vector3::up(), Vector3::zero());
  for (Vector3 pointer : {Vector3(270, 480, 0), Vector3(0, 0, 0), Vector3(500, 100, 0)}) {
    Ray ray = Camera::main()->ScreenPointToRay(pointer);
    float enter;
    ASSERT_TRUE(ground.Raycast(ray, enter));
    Vector3 p = ray.GetPoint(enter);
    EXPECT_NEAR(p.y, 0.0f, 1e-4f);
    Vector3 back = cam->WorldToScreenPoint(p);
    EXPECT_NEAR(back.x, pointer.x, 1e-2f);
    EXPECT_NEAR(back.y, pointer.y, 1e-2f);
    // Depth is measured along the viewing axis, not along the ray, so it is the camera's height of
    // 10 even for a pointer in the corner.
    EXPECT_NEAR(back.z, 10.0f, 1e-3f);
  }
  // The centre of the screen is the point straight below; the screen's top is world +z.
  float enter;
  Ray up = cam->ScreenPointToRay(Vector3(270, 900, 0));
  ASSERT_TRUE(ground.Raycast(up, enter));
  EXPECT_GT(up.GetPoint(enter).z, 0.0f);
  // A camera looking up never meets the ground in front of it.
  cam->transform()->set_rotation(Quaternion::Euler(-90, 0, 0));
  EXPECT_FALSE(ground.Raycast(cam->ScreenPointToRay(Vector3(270, 480, 0)), enter));
}

TEST_F(CameraTest, MainCameraIsTheEnabledOneTaggedMain) {
  EXPECT_FALSE(Camera::main());
  Ref<Camera> other = MakeCamera({0, 0, 0}, {0, 0, 0}, false);
  EXPECT_FALSE(Camera::main());
  Ref<Camera> cam = MakeCamera({0, 0, 0}, {0, 0, 0});
  EXPECT_EQ(Camera::main(), cam);
  // Being tagged is not enough: a disabled camera, or one whose object is inactive, stops being
  // the main one and returns when switched on again.
  cam->set_enabled(false);
  EXPECT_FALSE(Camera::main());
  cam->set_enabled(true);
  cam->gameObject()->SetActive(false);
  EXPECT_FALSE(Camera::main());
  cam->gameObject()->SetActive(true);
  other->depth = -1;
  auto all = Camera::allCameras();
  // The list includes the untagged camera too.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], other);
  Object::DestroyImmediate(cam->gameObject());
  EXPECT_FALSE(Camera::main());
}

}  // namespace
