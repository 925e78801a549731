/*
 * Places the active RectTransform children of an object in a grid of equal cells. CellCounts turns
 * the constraint or the available size into column and row limits, columns and rows trim these to
 * the cells in use, and SetLayout writes anchors, size and position into the children. Enabling a
 * group enters it in a shared list, makes sure that a system running UI::UpdateLayout is
 * registered, and lays the group out at once. EnabledGroups hands out the live part of that list.
 */
#include "platform/ui/GridLayoutGroup.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UI.h"

namespace tl {
namespace {

std::vector<Ref<RectTransform>> LayoutChildren(const Component& group) {
  std::vector<Ref<RectTransform>> out;
  for (Transform* t : group.gameObjectPtr()->transformPtr()->children()) {
    GameObject* go = t->gameObjectPtr();
    // Only the child's own switch counts, so a grid under an inactive parent still sees the same
    // children.
    if (!go->activeSelf()) continue;
    if (Ref<RectTransform> rt = go->GetComponent<RectTransform>()) out.push_back(rt);
  }
  return out;
}

// Rounds up for counts of zero or more: 7 children in rows of 3 give (7 + 2) / 3 = 3. A divisor of
// zero or less returns a unchanged.
int CeilDiv(int a, int b) {
  return b > 0 ? (a + b - 1) / b : a;
}

// Lays out every live grid once a frame before anything is drawn: a panel shown, a child added
// or a cell size changed since the last pointer event must not be drawn with a stale layout.
void EnsureLayoutSystem() {
  static std::uint64_t generation = 0;
  static bool registered = false;
  Engine& engine = Engine::Instance();
  // The system is added once per engine generation; without this test every OnEnable would add
  // another copy.
  if (registered && generation == engine.generation()) return;
  registered = true;
  generation = engine.generation();
  engine.AddSystem(EnginePhase::Render, "UILayout", [] { UI::UpdateLayout(); }, -200);
}

// Every group that has been enabled; UpdateLayout walks these instead of searching the scene
// each frame. Handles of destroyed groups are dropped when next walked.
std::vector<Ref<GridLayoutGroup>>& Registered() {
  static auto* groups = new std::vector<Ref<GridLayoutGroup>>();  // never freed: used until exit
  return *groups;
}

}  // namespace

std::vector<Ref<GridLayoutGroup>> GridLayoutGroup::EnabledGroups() {
  std::vector<Ref<GridLayoutGroup>>& groups = Registered();
  // Has to come before the loop below, which dereferences the handles that are left.
  std::erase_if(groups, [](const Ref<GridLayoutGroup>& g) { return !g; });
  std::vector<Ref<GridLayoutGroup>> out;
  for (const Ref<GridLayoutGroup>& g : groups)
    if (g->isActiveAndEnabled()) out.push_back(g);
  return out;
}

void GridLayoutGroup::OnEnable() {
  std::vector<Ref<GridLayoutGroup>>& groups = Registered();
  bool known = false;
  // A group that is enabled again must not be entered twice, or each layout pass would handle it
  // twice.
  for (const Ref<GridLayoutGroup>& g : groups) known = known || g.Get() == this;
  if (!known) groups.emplace_back(this);
  EnsureLayoutSystem();
  SetLayout();
}

// n is the number of children; x and y come back as at least 1. With 3 fixed columns and 7
// children, x is 3 and y is CeilDiv(7, 3) = 3.
void GridLayoutGroup::CellCounts(int n, int& x, int& y) const {
  int count = constraintCount < 1 ? 1 : constraintCount;
  if (constraint == Constraint::FixedColumnCount) {
    x = count;
    y = Mathf::Max(1, CeilDiv(n, x));
    return;
  }
  if (constraint == Constraint::FixedRowCount) {
    y = count;
    x = Mathf::Max(1, CeilDiv(n, y));
    return;
  }
  Ref<RectTransform> rt = GetComponent<RectTransform>();
  Vector2 size = rt ? rt->ResolveFrame().rect.size() : Vector2::zero();
  auto fit = [](float avail, float cell, float space) {
    float step = cell + space;
    // A step of zero or less would fit any number of cells, so a very large count is used and the
    // division is avoided.
    if (step <= 0.0f) return 1 << 20;
    // A row of k cells has only k - 1 gaps, so one gap is added to the available length: 320 with
    // cells of 100 and gaps of 10 gives 330.001 / 110, so 3 cells. The 0.001 keeps an exact fit
    // from being rounded down to one cell fewer.
    return Mathf::Max(1, static_cast<int>(std::floor((avail + space + 0.001f) / step)));
  };
  x = fit(size.x - static_cast<float>(padding.horizontal()), cellSize.x, spacing.x);
  y = fit(size.y - static_cast<float>(padding.vertical()), cellSize.y, spacing.y);
  // Flexible grids wrap along the start axis and grow along the other.
  if (startAxis == Axis::Horizontal) {
    y = Mathf::Max(1, CeilDiv(n, x));
  } else {
    x = Mathf::Max(1, CeilDiv(n, y));
  }
}

int GridLayoutGroup::columns() const {
  int n = static_cast<int>(LayoutChildren(*this).size()), x = 1, y = 1;
  CellCounts(n, x, y);
  if (startAxis == Axis::Horizontal) return Mathf::Max(1, Mathf::Min(x, n));
  // When columns are filled downwards, fewer than the limit may be in use: with 4 fixed columns
  // and 5 children, y is 2 and CeilDiv(5, 2) gives 3 columns.
  return Mathf::Max(1, Mathf::Min(x, CeilDiv(n, y)));
}

int GridLayoutGroup::rows() const {
  int n = static_cast<int>(LayoutChildren(*this).size()), x = 1, y = 1;
  CellCounts(n, x, y);
  if (startAxis == Axis::Vertical) return Mathf::Max(1, Mathf::Min(y, n));
  return Mathf::Max(1, Mathf::Min(y, CeilDiv(n, x)));
}

Vector2 GridLayoutGroup::preferredSize() const {
  // Both counts are at least 1, so a grid without children still asks for one cell plus the
  // padding.
  int cx = columns(), cy = rows();
  return {static_cast<float>(padding.horizontal()) + cx * cellSize.x + (cx - 1) * spacing.x,
          static_cast<float>(padding.vertical()) + cy * cellSize.y + (cy - 1) * spacing.y};
}

void GridLayoutGroup::SetLayout() {
  std::vector<Ref<RectTransform>> children = LayoutChildren(*this);
  int n = static_cast<int>(children.size());
  if (n == 0) return;
  Ref<RectTransform> self = GetComponent<RectTransform>();
  Vector2 size = self ? self->ResolveFrame().rect.size() : Vector2::zero();

  int actualX = columns(), actualY = rows();
  // How many children go along the start axis before the index wraps to the next line.
  int perMain = startAxis == Axis::Horizontal ? actualX : actualY;
  Vector2 required{actualX * cellSize.x + (actualX - 1) * spacing.x,
                   actualY * cellSize.y + (actualY - 1) * spacing.y};
  // Offsets from the left and from the top, following the child alignment.
  float ax = TextAnchorX(childAlignment), ay = 1.0f - TextAnchorY(childAlignment);
  float availX = size.x - static_cast<float>(padding.horizontal());
  float availY = size.y - static_cast<float>(padding.vertical());
  // The spare space is shared out by the alignment factor: 0 puts it all after the block, 0.5
  // centres the block and 1 puts it all before. If the block is larger than the space, the spare
  // is negative and the block sticks out by the same rule.
  float startX = static_cast<float>(padding.left) + (availX - required.x) * ax;
  float startY = static_cast<float>(padding.top) + (availY - required.y) * ay;
  int cornerX = static_cast<int>(startCorner) % 2, cornerY = static_cast<int>(startCorner) / 2;

  for (int i = 0; i < n; ++i) {
    int px, py;
    if (startAxis == Axis::Horizontal) {
      px = i % perMain;
      py = i / perMain;
    } else {
      px = i / perMain;
      py = i % perMain;
    }
    // Mirrors the index for a corner on the far side: with 3 columns, px 0 becomes 2.
    if (cornerX == 1) px = actualX - 1 - px;
    if (cornerY == 1) py = actualY - 1 - py;
    RectTransform& c = *children[static_cast<std::size_t>(i)];
    float left = startX + (cellSize.x + spacing.x) * px;
    float top = startY + (cellSize.y + spacing.y) * py;
    // The child is pinned to the parent's top-left corner, where y grows upwards, so distances
    // from the top are negated. The pivot terms move from the cell's corner to its pivot: a 100 by
    // 40 cell at left 10, top 20 with a centred pivot gets the position (60, -40).
    c.anchorMin = c.anchorMax = Vector2(0.0f, 1.0f);
    c.sizeDelta = cellSize;
    c.anchoredPosition =
        Vector2(left + cellSize.x * c.pivot.x, -top - cellSize.y * (1.0f - c.pivot.y));
  }
}

}  // namespace tl
