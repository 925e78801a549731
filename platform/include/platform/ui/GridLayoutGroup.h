#pragma once
// Places the active children (with a RectTransform) in a grid of equal cells inside this element.
// The layout is applied when the group becomes enabled, by UI::UpdateLayout (before every hit
// test, and once a frame before the frame is drawn) or by SetLayout.
#include <vector>

#include "platform/core/MonoBehaviour.h"
#include "platform/math/Vector2.h"
#include "platform/ui/TextAnchor.h"

namespace tl {

struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  int horizontal() const { return left + right; }
  int vertical() const { return top + bottom; }
};

class GridLayoutGroup : public MonoBehaviour {
 public:
  enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
  enum class Axis { Horizontal, Vertical };
  enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

  RectOffset padding;
  Vector2 cellSize{100.0f, 100.0f};
  Vector2 spacing{0.0f, 0.0f};
  Corner startCorner = Corner::UpperLeft;
  Axis startAxis = Axis::Horizontal;
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;  // values below 1 count as 1

  void OnEnable() override;

  // The live groups that are active and enabled now, in the order they were first enabled.
  static std::vector<Ref<GridLayoutGroup>> EnabledGroups();

  // Positions and sizes the children now.
  void SetLayout();
  // Columns and rows the current children take.
  int columns() const;
  int rows() const;
  // Size that holds every child (padding included), in canvas units.
  Vector2 preferredSize() const;

 private:
  void CellCounts(int childCount, int& x, int& y) const;
};

}  // namespace tl
