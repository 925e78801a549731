#pragma once
// Text placement shared by UI texts and world-space labels.
namespace tl {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

enum class TextAlignment { Left, Center, Right };

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

// Horizontal (0 left … 1 right) and vertical (0 bottom … 1 top) fraction of an anchor.
inline float TextAnchorX(TextAnchor a) {
  return static_cast<int>(a) % 3 * 0.5f;
}
inline float TextAnchorY(TextAnchor a) {
  return 1.0f - static_cast<int>(a) / 3 * 0.5f;
}

}  // namespace tl
