#pragma once
// Scrolls the texture of the raw image on its object endlessly (the texture repeats): the
// texture rectangle moves by speedX, speedY texture widths per second after all frame updates.
// ImageScroller follows scaled time, ImageScrollerUnscaled real time. With isStretchWidth the
// rectangle is widened on screens other than 9:16 so that the texture keeps its proportions.
#include "platform/core/MonoBehaviour.h"
#include "platform/math/Rect.h"
#include "platform/ui/RawImage.h"

namespace tl {

class ImageScroller : public MonoBehaviour {
 public:
  float speedX = 0.0f;
  float speedY = 0.0f;
  bool isStretchWidth = false;
  Ref<RawImage> rawImage;
  Rect rect;

  void Awake() override;
  void LateUpdate() override;

 protected:
  virtual float FrameTime() const;
};

class ImageScrollerUnscaled : public ImageScroller {
 protected:
  float FrameTime() const override;
};

}  // namespace tl
