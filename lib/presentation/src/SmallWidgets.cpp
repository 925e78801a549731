// Scrolling images, scroll-position set-up, sibling order, the drag-aware scroll view and the
// ticker text.
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/render/Screen.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "presentation/AutoScrollText.h"
#include "presentation/ImageScroller.h"
#include "presentation/ScrollNormalizedPositionInitializer.h"
#include "presentation/ScrollViewWrap.h"
#include "presentation/SiblingIndexLastSetter.h"

namespace tl {

// ImageScroller

void ImageScroller::Awake() {
  rawImage = GetComponent<RawImage>();
  if (!rawImage) return;
  rect = rawImage->uvRect;
  // The factor is the screen's aspect ratio divided by 9/16: 1080 x 1920 leaves the width as it
  // is, while 1536 x 2048 gives 0.75 / 0.5625, about 1.33 times the width. The height test keeps
  // the division from meeting a zero.
  if (isStretchWidth && Screen::height() > 0)
    rect.width = rect.width * (static_cast<float>(Screen::width()) /
                               static_cast<float>(Screen::height())) /
                 0.5625f;
}

float ImageScroller::FrameTime() const { return Time::deltaTime(); }
float ImageScrollerUnscaled::FrameTime() const { return Time::unscaledDeltaTime(); }

void ImageScroller::LateUpdate() {
  if (!rawImage) return;
  float dt = FrameTime();
  // The offset adds up in rect, not in the image, so a uvRect set elsewhere after Awake is
  // overwritten in the next LateUpdate.
  rect.x += speedX * dt;
  rect.y += speedY * dt;
  rawImage->uvRect = rect;
}

// ScrollNormalizedPositionInitializer

void ScrollNormalizedPositionInitializer::Start() {
  Ref<ScrollRect> scroll = GetComponent<ScrollRect>();
  if (!scroll || !scroll->content) return;
  int n = 0;
  Transform* content = scroll->content->gameObjectPtr()->transformPtr();
  // Inactive children are not counted. The count less one is the divisor below, so it must be at
  // least 2.
  for (int i = 0; i < content->childCount(); ++i)
    if (content->GetChild(i)->gameObject()->activeSelf()) ++n;
  if (n < 2) return;  // one page or none: nothing to scroll to
  float f = static_cast<float>(firstIndex + 1) / static_cast<float>(n - 1);
  if (initializeHorizontal) scroll->set_horizontalNormalizedPosition(f);
  // A vertical normalized position of 1 is the top of the content, hence the reversed value.
  if (initializeVertical) scroll->set_verticalNormalizedPosition(1.0f - f);
}

// SiblingIndexLastSetter

void SiblingIndexLastSetter::Start() { gameObjectPtr()->transformPtr()->SetAsLastSibling(); }

// ScrollViewWrap

void ScrollViewWrap::OnBeginDrag(PointerEventData& eventData) {
  // isScroll is true from the start of a drag to its end, and changes after the base class has
  // handled the event.
  ScrollRect::OnBeginDrag(eventData);
  isScroll = true;
}

void ScrollViewWrap::OnEndDrag(PointerEventData& eventData) {
  ScrollRect::OnEndDrag(eventData);
  isScroll = false;
}

// AutoScrollText

void AutoScrollText::Awake() {
  rectTransform = GetComponent<RectTransform>();
  Transform* parent = gameObjectPtr()->transformPtr()->parentPtr();
  if (parent) {
    if (Ref<RectTransform> p = parent->GetComponent<RectTransform>()) parentSizeX = p->rect().width;
  }
}

void AutoScrollText::OnEnable() {
  // Loop uses the RectTransform without a check, so it is started only if Awake found one.
  if (rectTransform) loop_ = StartCoroutine(Loop());
}

Task AutoScrollText::Loop() {
  RectTransform* rt = rectTransform.Get();
  // The negated test also catches NaN. Without this exit, a speed of 0 would leave the loops below
  // waiting for an edge that the text never reaches.
  if (!(speed > 0.0f)) {
    rt->anchoredPosition.x = 0.0f;
    co_return;
  }
  while (true) {
    rt->anchoredPosition.x = parentSizeX;
    while (rt->anchoredPosition.x > 0.0f) {
      // The text comes in at three times the speed it leaves with. With a parent width of 300, a
      // text width of 400 and a speed of 50, it enters in about 2 s, rests for 2 s and leaves in
      // about 8 s.
      rt->anchoredPosition.x -= 3.0f * speed * Time::deltaTime();
      co_await WaitForNextFrame();
    }
    // The last step usually overshoots, so the text is put back to exactly 0 for its rest.
    rt->anchoredPosition.x = 0.0f;
    co_await WaitForSeconds(2.0f);
    while (rt->anchoredPosition.x > -rt->rect().width) {
      rt->anchoredPosition.x -= speed * Time::deltaTime();
      co_await WaitForNextFrame();
    }
    co_await WaitForSeconds(0.5f);
  }
}

}  // namespace tl
