#pragma once
// Sets or fades the colour of every sprite renderer below its object (children and their
// descendants; the object's own renderer is left alone). A fade runs in scaled time from each
// renderer's colour at the start; renderers added below later are not faded.
#include <functional>

#include "platform/core/MonoBehaviour.h"
#include "platform/core/Task.h"
#include "platform/math/Color.h"
#include "util/ActionExtensions.h"

namespace tl {

class SpriteColorChanger : public MonoBehaviour {
 public:
  TaskHandle fadeTask;

  void ChangeColor(Color color);
  void ChangeColorFade(Color color, float duration,
                       std::function<void()> callback = ActionExtensions::EmptyAction);
};

}  // namespace tl
