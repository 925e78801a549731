#pragma once
// Sets the scale of the canvas on its object: the size of a canvas unit in screen pixels.
#include "platform/core/MonoBehaviour.h"
#include "platform/math/Vector2.h"

namespace tl {

class CanvasScaler : public MonoBehaviour {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize, ConstantPhysicalSize };
  enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  Vector2 referenceResolution{1080.0f, 1920.0f};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  // 0: match the width, 1: match the height, in between: a blend on a log scale.
  float matchWidthOrHeight = 0.0f;
  float scaleFactor = 1.0f;  // ConstantPixelSize
  float referencePixelsPerUnit = 100.0f;
  float defaultSpriteDPI = 96.0f;  // ConstantPhysicalSize: the dpi at which 1 unit = 1 pixel

  // The scale for a screen of the given size and dpi (never 0 nor negative: 1 then).
  float ComputeScaleFactor(float screenWidth, float screenHeight, float dpi) const;
  // The scale for the current screen.
  float ComputeScaleFactor() const;
};

}  // namespace tl
