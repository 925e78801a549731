/*
 * Checks input that moves in two steps: InputInjector queues pointer, touch and key events, and
 * Input::BeginFrame takes in those that are due and works out the down and up edges for that
 * frame. Queries therefore follow injected events only after the next BeginFrame. Input is static
 * state shared by the tests, so the fixture resets it before and after each one.
 */
#include "platform/input/Input.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/input/InputInjector.h"

namespace tl {
namespace {

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override { Input::Reset(); }
  void TearDown() override {
    Input::Reset();
    // One test switches this static flag off; putting it back keeps later tests from seeing a
    // single finger.
    Input::multiTouchEnabled = true;
  }
};

TEST_F(InputTest, InjectedPointerIsVisibleFromTheNextFrameWithDownAndUpEdges) {
  InputInjector::SetPointer({100, 200}, true);
  EXPECT_FALSE(Input::GetMouseButton(0)) << "nothing changes before the input phase";
  Input::BeginFrame();
  EXPECT_EQ(Input::mousePosition(), Vector3(100, 200, 0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(1));

  Input::BeginFrame();  // held, no new edge
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButtonDown(0));

  // The release carries a position too, and the pointer moves there in the frame of the up edge.
  InputInjector::SetPointer({110, 200}, false);
  Input::BeginFrame();
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::mousePosition(), Vector3(110, 200, 0));
}

// The button is up both before and after this frame, so comparing held states would show no edge;
// both edges have to come from the samples.
TEST_F(InputTest, PressAndReleaseWithinOneFrameKeepBothEdgesAndTheSampleOrder) {
  InputInjector::SetPointer({5, 5}, true);
  InputInjector::SetPointer({6, 5}, false);
  std::vector<Input::PointerSample> samples = Input::BeginFrame();
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_TRUE(samples[0].pressed);
  EXPECT_FALSE(samples[1].pressed);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_TRUE(Input::BeginFrame().empty());
}

TEST_F(InputTest, LaterSamplesArriveAfterTheGivenNumberOfFrames) {
  // Queued first but held back one frame, so the press injected after it still arrives first.
  InputInjector::SetPointerLater({1, 1}, false, 1);
  InputInjector::SetPointer({1, 1}, true);
  EXPECT_EQ(Input::BeginFrame().size(), 1u);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  std::vector<Input::PointerSample> second = Input::BeginFrame();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_FALSE(second[0].pressed);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_TRUE(Input::BeginFrame().empty());
}

TEST_F(InputTest, KeyTapIsDownForOneFrameThenUp) {
  // One call gives both halves: down at the next BeginFrame, up at the one after.
  InputInjector::PressKey(KeyCode::Escape);
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetKeyDown(Input::backKey));
  EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Return));
  Input::BeginFrame();
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
  EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
  Input::BeginFrame();
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::Escape));

  InputInjector::KeyDown(KeyCode::A);
  Input::BeginFrame();
  // The second frame lets the down edge pass, leaving just the held state.
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetKey(KeyCode::A)) << "a held key stays down";
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::A));
  InputInjector::KeyUp(KeyCode::A);
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::A));
}

TEST_F(InputTest, MultiTouchSwitchedOffReportsOnlyThePrimaryFinger) {
  InputInjector::SetPointer({10, 10}, true);
  InputInjector::SetTouch(1, {50, 50}, true);
  Input::BeginFrame();
  EXPECT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);

  // Takes effect without a BeginFrame: the second finger drops out of the count and index 1 is out
  // of range.
  Input::multiTouchEnabled = false;
  EXPECT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  EXPECT_THROW(Input::GetTouch(1), std::out_of_range);

  InputInjector::SetPointer({14, 10}, true);
  Input::BeginFrame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(4, 0));
  InputInjector::SetPointer({14, 10}, false);
  Input::BeginFrame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  // An ended touch is still reported for its own frame, so the count falls one frame later. Finger
  // 1 was never lifted, but it does not take the primary finger's place.
  Input::BeginFrame();
  EXPECT_EQ(Input::touchCount(), 0);
}

}  // namespace
}  // namespace tl
