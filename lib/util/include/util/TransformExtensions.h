#pragma once
// Operations on scene transforms: one-component edits of position, Euler angles and scale,
// near checks, hierarchy edits, finders and component finders. A finder takes a callback that
// receives each match and returns whether it made any call. Hierarchy walks work on a snapshot
// of the children, so a callback may re-parent or destroy what it is given.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/LayerMask.h"
#include "platform/core/Transform.h"
#include "platform/math/Bounds.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace tl {

class TransformExtensions {
 public:
  using TransformRef = Ref<Transform>;
  using TransformFunc = std::function<void(const TransformRef&)>;

  // World position.
  static void SetPositionX(const TransformRef& t, float f);
  static void SetPositionY(const TransformRef& t, float f);
  static void SetPositionZ(const TransformRef& t, float f);
  static void SetPosition(const TransformRef& t, Vector2 v);  // x and y; z unchanged
  static void AddPositionX(const TransformRef& t, float f);
  static void AddPositionY(const TransformRef& t, float f);
  static void AddPositionZ(const TransformRef& t, float f);
  static void AddPosition(const TransformRef& t, Vector2 v);
  // Local position.
  static void SetLocalPositionX(const TransformRef& t, float f);
  static void SetLocalPositionY(const TransformRef& t, float f);
  static void SetLocalPositionZ(const TransformRef& t, float f);
  static void SetLocalPosition(const TransformRef& t, Vector2 v);
  static void AddLocalPositionX(const TransformRef& t, float f);
  static void AddLocalPositionY(const TransformRef& t, float f);
  static void AddLocalPositionZ(const TransformRef& t, float f);
  static void AddLocalPosition(const TransformRef& t, Vector2 v);
  // World and local Euler angles, in degrees.
  static void SetEulerAnglesX(const TransformRef& t, float f);
  static void SetEulerAnglesY(const TransformRef& t, float f);
  static void SetEulerAnglesZ(const TransformRef& t, float f);
  static void AddEulerAnglesX(const TransformRef& t, float f);
  static void AddEulerAnglesY(const TransformRef& t, float f);
  static void AddEulerAnglesZ(const TransformRef& t, float f);
  static void SetLocalEulerAnglesX(const TransformRef& t, float f);
  static void SetLocalEulerAnglesY(const TransformRef& t, float f);
  static void SetLocalEulerAnglesZ(const TransformRef& t, float f);
  static void AddLocalEulerAnglesX(const TransformRef& t, float f);
  static void AddLocalEulerAnglesY(const TransformRef& t, float f);
  static void AddLocalEulerAnglesZ(const TransformRef& t, float f);
  // Local scale.
  static void SetLocalScaleX(const TransformRef& t, float f);
  static void SetLocalScaleY(const TransformRef& t, float f);
  static void SetLocalScaleZ(const TransformRef& t, float f);
  static void SetLocalScale(const TransformRef& t, Vector2 v);  // x and y; z unchanged
  static void SetLocalScale(const TransformRef& t, float f);    // all three
  static void MulLocalScaleX(const TransformRef& t, float f);
  static void MulLocalScaleY(const TransformRef& t, float f);
  static void MulLocalScaleZ(const TransformRef& t, float f);
  static void MulLocalScale(const TransformRef& t, Vector2 v);
  static void AddLocalScale(const TransformRef& t, float f);  // added to all three

  // Squared differences against max squared, in world or local coordinates.
  static bool NearCheckX(const TransformRef& t1, const TransformRef& t2, float max);
  static bool NearCheckY(const TransformRef& t1, const TransformRef& t2, float max);
  static bool NearCheckZ(const TransformRef& t1, const TransformRef& t2, float max);
  static bool NearCheck(const TransformRef& t1, const TransformRef& t2, float max);
  static bool NearCheck(const TransformRef& t, Vector3 p, float max);
  static bool LocalNearCheckX(const TransformRef& t1, const TransformRef& t2, float max);
  static bool LocalNearCheckY(const TransformRef& t1, const TransformRef& t2, float max);
  static bool LocalNearCheckZ(const TransformRef& t1, const TransformRef& t2, float max);
  static bool LocalNearCheck(const TransformRef& t1, const TransformRef& t2, float max);
  static bool LocalNearCheck(const TransformRef& t, Vector3 p, float max);

  // Signed ground-plane angle from the transform's forward to the target, in [-180, 180].
  static float ForwardToTargetPositionXZAngle(const TransformRef& t, const TransformRef& target);
  static float ForwardToTargetPositionXZAngle(const TransformRef& t, Vector3 targetPosition);

  // Centre and maximum corner transformed as points; exact under translation and positive
  // scale only.
  static Bounds TransformBounds(const TransformRef& t, const Bounds& bounds);
  static Bounds InverseTransformBounds(const TransformRef& t, const Bounds& bounds);

  // Hierarchy.
  static void AddChild(const TransformRef& t, const TransformRef& child);
  static void AddChildKeepState(const TransformRef& t, const TransformRef& child);
  static void SetParentKeepState(const TransformRef& t, const TransformRef& parent);
  static bool FindAllParents(const TransformRef& t, const TransformFunc& func);
  static bool FindParentByName(const TransformRef& t, std::string_view name,
                               const TransformFunc& func);
  static bool FindParentByContainsName(const TransformRef& t, std::string_view name,
                                       const TransformFunc& func);
  // Every descendant, depth first, each child before its own children.
  static bool FindAllChildrens(const TransformRef& t, const TransformFunc& func);
  static bool AllChildrens(const TransformRef& t, const TransformFunc& func);
  static bool FindChildByName(const TransformRef& t, std::string_view name,
                              const TransformFunc& func);
  // A matching direct child first; only then the same search inside each child in order.
  static bool FindChildrensByName(const TransformRef& t, std::string_view name,
                                  const TransformFunc& func);
  static void DestroyAllChildrens(const TransformRef& t);
  static void SetLayer(const TransformRef& t, int layer);
  static void SetLayer(const TransformRef& t, std::string_view layerName) {
    SetLayer(t, LayerMask::NameToLayer(layerName));
  }
  // "Root/Panel/Button".
  static std::string GetPath(const TransformRef& t);

  // Component finders; the callback receives a Ref<T>.
  template <class T, class F>
  static bool FindComponent(const TransformRef& t, F&& func) {
    Ref<T> c = t->template GetComponent<T>();
    if (!c) return false;
    func(c);
    return true;
  }
  template <class T, class F>
  static bool FindComponents(const TransformRef& t, F&& func) {
    bool any = false;
    for (const Ref<T>& c : t->template GetComponents<T>()) {
      if (!c) continue;
      func(c);
      any = true;
    }
    return any;
  }
  template <class T, class F>
  static bool FindChildComponent(const TransformRef& t, F&& func) {
    for (const TransformRef& child : Children(t)) {
      if (child && FindComponent<T>(child, func)) return true;
    }
    return false;
  }
  template <class T, class F>
  static bool FindAllChildComponent(const TransformRef& t, F&& func) {
    bool any = false;
    for (const TransformRef& child : Children(t)) {
      if (child && FindComponent<T>(child, func)) any = true;
    }
    return any;
  }
  template <class T, class F>
  static bool FindChildrensComponent(const TransformRef& t, F&& func) {
    std::vector<TransformRef> children = Children(t);
    for (const TransformRef& child : children) {
      if (child && FindComponent<T>(child, func)) return true;
    }
    for (const TransformRef& child : children) {
      if (child && FindChildrensComponent<T>(child, func)) return true;
    }
    return false;
  }
  template <class T, class F>
  static bool FindAllChildrensComponent(const TransformRef& t, F&& func) {
    bool any = false;
    for (const TransformRef& child : Children(t)) {
      if (!child) continue;
      if (FindComponents<T>(child, func)) any = true;
      if (child && FindAllChildrensComponent<T>(child, func)) any = true;
    }
    return any;
  }
  template <class T, class F>
  static bool FindParentsComponent(const TransformRef& t, F&& func) {
    for (TransformRef p = t->parent(); p; p = p->parent()) {
      if (FindComponent<T>(p, func)) return true;
    }
    return false;
  }
  template <class T, class F>
  static bool FindAllParentsComponent(const TransformRef& t, F&& func) {
    bool any = false;
    for (TransformRef p = t->parent(); p; p = p->parent()) {
      if (FindComponent<T>(p, func)) any = true;
    }
    return any;
  }

  // The direct children in index order, as handles (a snapshot).
  static std::vector<TransformRef> Children(const TransformRef& t);
};

}  // namespace tl
