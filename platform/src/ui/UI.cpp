/*
 * Collects what to draw, finds what lies under a point, runs the grid layout and builds common UI
 * objects. CollectGraphics sorts the root canvases from back to front and walks their trees into
 * one flat list with clip rectangles. The hit tests read this list from its end, so what is drawn
 * last is found first. They run UpdateLayout beforehand, because the rectangles in the list are
 * taken from the current layout.
 */
#include "platform/ui/UI.h"

#include <algorithm>
#include <unordered_set>

#include "../core/EngineImpl.h"
#include "platform/core/Transform.h"
#include "platform/render/Screen.h"

namespace tl {
namespace {

Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = Mathf::Max(a.xMin(), b.xMin()), y0 = Mathf::Max(a.yMin(), b.yMin());
  float x1 = Mathf::Min(a.xMax(), b.xMax()), y1 = Mathf::Min(a.yMax(), b.yMax());
  // Rectangles that do not meet give an empty one instead of a negative size: 0 to 10 and 20 to 30
  // end up as 20 to 20.
  if (x1 < x0) x1 = x0;
  if (y1 < y0) y1 = y0;
  return Rect::MinMaxRect(x0, y0, x1, y1);
}

// Walks a canvas tree depth first and appends a parent's graphics before those of its children, so
// children lie on top. out, order and camera must be set before Visit is called.
struct Walker {
  std::unordered_set<const GameObject*> clippers;  // viewports of live scroll rects
  std::vector<UI::DrawItem>* out;
  int order;
  const Camera* camera;

  // clip is passed by value, so a view narrows it for itself and its descendants but not for its
  // siblings.
  void Visit(const Transform* t, Rect clip) {
    const GameObject* go = t->gameObjectPtr();
    if (!go->activeSelf()) return;
    // A nested canvas that is switched off hides its whole tree.
    if (Ref<Canvas> c = go->GetComponent<Canvas>(); c && !c->enabled()) return;
    // Comes before the graphics are added, so the view's own graphics are clipped as well.
    if (clippers.count(go)) {
      if (Ref<RectTransform> rt = go->GetComponent<RectTransform>())
        clip = Intersect(clip, rt->screenRect());
    }
    // The graphics in component order, without gathering them into a list first.
    for (std::size_t i = 0, n = go->componentCount(); i < n; ++i) {
      Ref<Component> c = go->GetComponentAt(i);
      Graphic* g = c ? detail::ComponentCast<Graphic>(c.Get()) : nullptr;
      if (!g || !g->isActiveAndEnabled()) continue;
      out->push_back(UI::DrawItem{Ref<Graphic>(g), g->screenRect(), clip, order, camera});
    }
    for (const Transform* child : t->children()) Visit(child, clip);
  }
};

// The live components of type T on active objects of the scene, in the scene's order.
template <class T>
void InScene(std::vector<T*>& out) {
  // The order of the live list is not relied on; the scene order is rebuilt below from two sort
  // keys.
  std::vector<T*> live;
  detail::LiveList<T>::Collect(live);
  using detail::EngineAccess;
  const auto& objects = EngineAccess::E().objects;
  struct Keyed {
    int object;
    std::size_t component;
    T* what;
  };
  std::vector<Keyed> keyed;
  for (T* c : live) {
    const GameObject* go = c->gameObjectPtr();
    if (!go || EngineAccess::IsDestroying(go) || !go->activeInHierarchy()) continue;
    const int at = EngineAccess::SceneIndex(go);
    // An object that the scene's list does not hold at its own index is left out.
    if (at < 0 || static_cast<std::size_t>(at) >= objects.size() || objects[at] != go) continue;
    const auto& comps = EngineAccess::Components(go);
    // The place among the object's components is the second key, so two on one object keep their
    // order.
    std::size_t k = 0;
    while (k < comps.size() && comps[k].get() != static_cast<const Component*>(c)) ++k;
    if (k == comps.size()) continue;
    keyed.push_back({at, k, c});
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    return a.object != b.object ? a.object < b.object : a.component < b.component;
  });
  for (const Keyed& k : keyed) out.push_back(k.what);
}

}  // namespace

std::vector<UI::DrawItem> UI::CollectGraphics() {
  // The live canvases and scroll rects of the scene, in scene order (object, then component).
  std::vector<Canvas*> canvases;
  std::vector<ScrollRect*> scrolls;
  InScene<Canvas>(canvases);
  InScene<ScrollRect>(scrolls);
  struct Root {
    Canvas* canvas;
    const Camera* camera;
  };
  std::vector<Root> roots;
  for (Canvas* c : canvases)
    if (c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back({c, c->drawingCamera()});
  // Canvases drawn by cameras lie behind the overlays: by camera depth, then sorting order.
  std::stable_sort(roots.begin(), roots.end(), [](const Root& a, const Root& b) {
    if ((a.camera != nullptr) != (b.camera != nullptr)) return a.camera != nullptr;
    if (a.camera && a.camera->depth != b.camera->depth) return a.camera->depth < b.camera->depth;
    // Canvases that are equal in these keys stay in scene order, because the sort is stable.
    return a.canvas->sortingOrder < b.canvas->sortingOrder;
  });

  Walker w;
  for (ScrollRect* s : scrolls) {
    if (!s->isActiveAndEnabled()) continue;
    // Without a viewport the scroll rect's own object does the clipping, matching viewRect in
    // ScrollRect.
    w.clippers.insert(s->viewport ? s->viewport->gameObjectPtr() : s->gameObjectPtr());
  }
  std::vector<DrawItem> items;
  w.out = &items;
  Rect screen(0.0f, 0.0f, static_cast<float>(Screen::width()),
              static_cast<float>(Screen::height()));
  for (const Root& r : roots) {
    w.order = r.canvas->sortingOrder;
    w.camera = r.camera;
    // A tree starts with the whole screen as its clip, which scroll views can only narrow.
    w.Visit(r.canvas->gameObjectPtr()->transformPtr(), screen);
  }
  return items;
}

Ref<Graphic> UI::HitTest(Vector2 p) {
  UpdateLayout();
  std::vector<DrawItem> items = CollectGraphics();
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (!it->graphic->raycastTarget) continue;
    // The clip is tested too, so a part scrolled out of its view cannot be hit.
    if (it->clipRect.Contains(p) && it->screenRect.Contains(p)) return it->graphic;
  }
  return {};
}

// Adds the hits to out, topmost first, and does not clear what it already holds.
void UI::HitTestAll(Vector2 p, std::vector<Ref<Graphic>>& out) {
  UpdateLayout();
  std::vector<DrawItem> items = CollectGraphics();
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (it->graphic->raycastTarget && it->clipRect.Contains(p) && it->screenRect.Contains(p))
      out.push_back(it->graphic);
}

void UI::UpdateLayout() {
  std::vector<Ref<GridLayoutGroup>> grids = GridLayoutGroup::EnabledGroups();
  // Counts the object and its ancestors, so a root has depth 1. Outer grids go first, because
  // laying one out sets the size of its children, and a nested grid reads that size for its own
  // layout.
  auto depth = [](const Ref<GridLayoutGroup>& g) {
    int d = 0;
    for (const Transform* t = g->gameObjectPtr()->transformPtr(); t; t = t->parentPtr()) ++d;
    return d;
  };
  std::stable_sort(grids.begin(), grids.end(),
                   [&](const auto& a, const auto& b) { return depth(a) < depth(b); });
  for (const Ref<GridLayoutGroup>& g : grids)
    if (g && g->isActiveAndEnabled()) g->SetLayout();
}

Ref<Canvas> UI::CreateCanvas(std::string name, Vector2 referenceResolution, float match,
                             int sortingOrder) {
  Ref<GameObject> go = GameObject::Create(std::move(name));
  go->AddComponent<RectTransform>();
  Ref<Canvas> canvas = go->AddComponent<Canvas>();
  canvas->sortingOrder = sortingOrder;
  Ref<CanvasScaler> scaler = go->AddComponent<CanvasScaler>();
  scaler->referenceResolution = referenceResolution;
  scaler->matchWidthOrHeight = match;
  return canvas;
}

Ref<RectTransform> UI::CreateRect(std::string name, const Ref<Transform>& parent) {
  Ref<GameObject> go = GameObject::Create(std::move(name));
  if (parent) go->transform()->SetParent(parent, false);
  return go->AddComponent<RectTransform>();
}

Ref<Button> UI::CreateButton(std::string name, const Ref<Transform>& parent, std::string label) {
  Ref<Image> image = Create<Image>(std::move(name), parent);
  Ref<Button> button = image->gameObject()->AddComponent<Button>();
  // The background image takes the state colours, not the label.
  button->targetGraphic = image;
  Ref<Text> text = Create<Text>("Text", image->transform());
  // The label follows the button's size, with its text centred in it.
  text->rectTransform()->StretchToParent();
  text->text = std::move(label);
  text->alignment = TextAnchor::MiddleCenter;
  text->color = Color::black();
  // The label lies above the image, so with this left on HitTest would return the label instead of
  // the image that carries the button.
  text->raycastTarget = false;
  return button;
}

}  // namespace tl
