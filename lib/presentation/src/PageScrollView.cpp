/*
 * Makes a scroll view stop at whole pages. A finished drag or a button click leads to ChangePage,
 * which slides the content into place, while ImmediateChangePage jumps there. When a slide starts,
 * prevPageIndex takes the new page at once; prevPageIndexLate, the buttons and onPageChanged
 * follow when the slide ends.
 */
#include "presentation/PageScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "util/DeferredCalls.h"

namespace tl {

int PageScrollView::SnapPage(float contentX, float width) {
  if (!(width != 0.0f) || !std::isfinite(contentX)) return 0;
  // The content moves to negative x as pages advance, hence the minus sign in the result. With a
  // width of 300, x at -400 gives page 1, and the tie at -750 (-2.5) gives page 2. A ratio that is
  // not finite must not reach the cast to int.
  float ratio = contentX / width;
  if (!std::isfinite(ratio)) return 0;
  // Nearest integer, ties to even (the default rounding mode).
  return -static_cast<int>(std::nearbyint(static_cast<double>(ratio)));
}

void PageScrollView::Awake() {
  if (content) {
    if (Ref<GridLayoutGroup> grid = content->GetComponent<GridLayoutGroup>())
      pageWidth = grid->cellSize.x + grid->spacing.x;
  }
  if (prevButton) {
    prevButton->gameObject()->SetActive(prevPageIndex > 0);
    // Counts from the late index, so repeated clicks during one slide ask for the same page
    // instead of skipping ahead.
    prevButton->onClick.Subscribe(gameObject(), [this] { ChangePage(prevPageIndexLate - 1); });
  }
  if (nextButton)
    nextButton->onClick.Subscribe(gameObject(), [this] { ChangePage(prevPageIndexLate + 1); });
}

int PageScrollView::pageCount() const {
  return content ? static_cast<int>(content->gameObjectPtr()->transformPtr()->childCount()) : 0;
}

float PageScrollView::ContentX() const { return content ? content->anchoredPosition.x : 0.0f; }

void PageScrollView::SetContentX(float x) {
  if (content) content->anchoredPosition.x = x;
}

void PageScrollView::ShowButtons(int page) {
  int last = pageCount() - 1;
  if (prevButton) prevButton->gameObject()->SetActive(page > 0);
  if (nextButton) nextButton->gameObject()->SetActive(page < last);
}

void PageScrollView::OnEndDrag(PointerEventData& eventData) {
  ScrollRect::OnEndDrag(eventData);
  // Ends the remaining scroll motion, which would otherwise work against the slide.
  StopMovement();
  int page = SnapPage(ContentX(), pageWidth);
  // A quick flick turns the page even if the content has not moved far enough: on page 1, a last
  // delta of -8 leads to page 2. ChangePage limits the result at both ends.
  if (page == prevPageIndex && std::abs(eventData.delta.x) >= 5.0f)
    page += eventData.delta.x >= 0.0f ? -1 : 1;
  ChangePage(page);
}

void PageScrollView::OnPointerDown(PointerEventData&) {
  // Touching the view stops a running slide so that it does not pull against the finger.
  DeferredCalls::SafeStopTask(Ref<MonoBehaviour>(this), slideTask);
  slideTask = {};
}

void PageScrollView::ChangePage(int page) {
  int last = pageCount() - 1;
  if (last < 0 || !(pageWidth > 0.0f)) return;  // nothing to page through
  page = std::clamp(page, 0, last);
  const float target = -static_cast<float>(page) * pageWidth;
  const float from = ContentX();
  if (from != target) {
    DeferredCalls::SafeStopTask(Ref<MonoBehaviour>(this), slideTask);
    // The time grows with the distance: half a page takes half of duration, two pages take twice
    // as long.
    float time = duration * std::abs(from - target) / pageWidth;
    // Squaring t makes the slide start slowly: at t 0.5 the content has covered a quarter of the
    // way.
    slideTask = DeferredCalls::CallLerpRealtime(
        Ref<MonoBehaviour>(this), time,
        [this, from, target](float t) { SetContentX(from + std::min(t * t, 1.0f) * (target - from)); },
        [this, page] {
          prevPageIndexLate = page;
          ShowButtons(page);
          onPageChanged.Invoke(page);
        });
  }
  // Set without waiting for the slide, so a drag that ends meanwhile is compared with the page
  // being approached.
  prevPageIndex = page;
}

void PageScrollView::ImmediateChangePage(int page) {
  int last = pageCount() - 1;
  // Without pages last is -1, and std::clamp must not get an upper bound below the lower one.
  if (last < 0) return;
  page = std::clamp(page, 0, last);
  const float target = -static_cast<float>(page) * pageWidth;
  if (ContentX() != target) {
    DeferredCalls::SafeStopTask(Ref<MonoBehaviour>(this), slideTask);
    slideTask = {};
    SetContentX(target);
  }
  ShowButtons(page);
  prevPageIndex = page;
  prevPageIndexLate = page;
}

}  // namespace tl
