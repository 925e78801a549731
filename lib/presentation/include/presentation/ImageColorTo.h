#pragma once
// Changes the colour of the UI image on its object.
#include "platform/math/Color.h"
#include "platform/ui/Image.h"
#include "presentation/SomethingTo.h"

namespace tl {

class ImageColorTo : public SomethingTo {
 public:
  Color fromColor = Color::white();
  Color targetColor = Color::white();
  Ref<Image> image;  // found when created

  void Awake() override;

  // Sets the colour at once; a running change goes on and overwrites it in its next step.
  void ChangeColor(Color target);
  void ChangeColor(Color target, float interval, Action cb = ActionExtensions::EmptyAction);
  void ChangeColor(Color from, Color target, float interval,
                   Action cb = ActionExtensions::EmptyAction);

 private:
  void Apply(float e);
};

}  // namespace tl
