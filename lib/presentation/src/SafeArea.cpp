/*
 * Fits a UI rectangle to the screen's safe area by setting its anchors once, at Start; later
 * changes of the area are not followed.
 */
#include "presentation/SafeArea.h"

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/render/Screen.h"
#include "platform/ui/RectTransform.h"

namespace tl {


void SafeArea::Start() {
  Ref<RectTransform> rt = GetComponent<RectTransform>();
  if (!rt) {
    Debug::LogError("SafeArea needs a RectTransform on " + gameObject()->name());
    return;
  }
  const Rect s = Screen::safeArea();
  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  // Anchors are fractions of the screen: at a height of 2436, a safe area with y 102 and height
  // 2202 gives about 0.946 here and 0.042 below.
  rt->anchorMax = Vector2((s.x + s.width) / w, (s.y + s.height) / h);
  rt->anchorMin = Vector2(s.x / w, s.y / h);
}

}  // namespace tl
