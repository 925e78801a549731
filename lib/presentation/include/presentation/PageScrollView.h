#pragma once
// A horizontal scroll view that snaps to whole pages. The content carries a grid layout whose
// cells are the pages (one child per page, left to right). After a drag the view slides to the
// nearest page (a quick flick that did not cross half a page steps one page on), in real time,
// taking `duration` seconds per page width; optional buttons go one page back or on, stepping
// from the page of the last completed slide. A pointer going down stops a slide where it is.
// Without pages, or with a zero page width, the view stays where it is.
#include "platform/core/Task.h"
#include "platform/input/EventSystems.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollRect.h"
#include "presentation/PageChangedEvent.h"

namespace tl {

class PageScrollView : public ScrollRect, public IPointerDownHandler {
 public:
  float duration = 0.2f;
  Ref<Button> prevButton;
  Ref<Button> nextButton;
  PageChangedEvent onPageChanged;
  float pageWidth = 0.0f;
  int prevPageIndex = 0;
  int prevPageIndexLate = 0;
  TaskHandle slideTask;

  void Awake() override;
  void OnEndDrag(PointerEventData& eventData) override;
  void OnPointerDown(PointerEventData& eventData) override;

  PageChangedEvent& OnPageChanged() { return onPageChanged; }
  // Jumps to the page without a slide and without the event.
  void ImmediateChangePage(int page);
  // Slides to the page (clamped to the pages there are), as the buttons do.
  void ChangePage(int page);

  int pageCount() const;
  bool IsSliding() const { return slideTask.IsRunning(); }

  // The page a content x snaps to: minus the nearest integer of x ÷ width, ties to even.
  static int SnapPage(float contentX, float width);

 private:
  float ContentX() const;
  void SetContentX(float x);
  void ShowButtons(int page);
};

}  // namespace tl
