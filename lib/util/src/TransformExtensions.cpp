/*
 * Reads and changes transforms through small helpers for position, rotation, scale, distance
 * checks, bounds and hierarchy. The component setters go through Modify, which reads a whole
 * vector, edits it and writes it back. Downward searches work on the copied list from Children,
 * and upward ones follow parent() until it is empty. Callbacks receive the matches, and the
 * returned bool tells whether there was one. The transform passed in is dereferenced without a
 * test, so it must not be null.
 */
#include "util/TransformExtensions.h"

#include "platform/core/Object.h"
#include "util/Vector3Extensions.h"

namespace tl {
namespace {

float Sq(float v) {
  return v * v;
}

// The accessors are passed as member pointers, so one routine serves every vector property.
// Components that the edit leaves alone are written back with the values just read.
template <class Get, class Set, class Edit>
void Modify(const Ref<Transform>& t, Get get, Set set, Edit edit) {
  Transform& tr = *t;
  Vector3 v = (tr.*get)();
  edit(v);
  (tr.*set)(v);
}

void EditPosition(const Ref<Transform>& t, auto edit) {
  Modify(t, &Transform::position, &Transform::set_position, edit);
}
void EditLocalPosition(const Ref<Transform>& t, auto edit) {
  Modify(t, &Transform::localPosition, &Transform::set_localPosition, edit);
}
void EditEuler(const Ref<Transform>& t, auto edit) {
  Modify(t, &Transform::eulerAngles, &Transform::set_eulerAngles, edit);
}
void EditLocalEuler(const Ref<Transform>& t, auto edit) {
  Modify(t, &Transform::localEulerAngles, &Transform::set_localEulerAngles, edit);
}
void EditLocalScale(const Ref<Transform>& t, auto edit) {
  Modify(t, &Transform::localScale, &Transform::set_localScale, edit);
}

// Visits a child before its own descendants. The const Ref is tested again after func because the
// callback may have destroyed the object. The recursive result can be dropped, since a visited
// descendant implies a visited child at this level.
bool VisitDescendants(const Ref<Transform>& t, const TransformExtensions::TransformFunc& func) {
  bool any = false;
  for (const Ref<Transform>& child : TransformExtensions::Children(t)) {
    if (!child) continue;
    func(child);
    any = true;
    if (child) VisitDescendants(child, func);
  }
  return any;
}

const std::string& NameOf(const Ref<Transform>& t) {
  return t->gameObject()->name();
}

}  // namespace

// Returns a list of its own, so callers can loop over it while a callback adds, removes or moves
// children.
std::vector<Ref<Transform>> TransformExtensions::Children(const TransformRef& t) {
  const std::vector<Transform*>& raw = t->children();
  return std::vector<Ref<Transform>>(raw.begin(), raw.end());
}

// The position setters and adders work in world space and leave the axes they do not name
// unchanged.
void TransformExtensions::SetPositionX(const TransformRef& t, float f) {
  EditPosition(t, [f](Vector3& v) { v.x = f; });
}
void TransformExtensions::SetPositionY(const TransformRef& t, float f) {
  EditPosition(t, [f](Vector3& v) { v.y = f; });
}
void TransformExtensions::SetPositionZ(const TransformRef& t, float f) {
  EditPosition(t, [f](Vector3& v) { v.z = f; });
}
// The Vector2 forms cover x and y only, so z keeps its value.
void TransformExtensions::SetPosition(const TransformRef& t, Vector2 p) {
  EditPosition(t, [p](Vector3& v) { v.x = p.x, v.y = p.y; });
}
void TransformExtensions::AddPositionX(const TransformRef& t, float f) {
  EditPosition(t, [f](Vector3& v) { v.x += f; });
}
void TransformExtensions::AddPositionY(const TransformRef& t, float f) {
  EditPosition(t, [f](Vector3& v) { v.y += f; });
}
void TransformExtensions::AddPositionZ(const TransformRef& t, float f) {
  EditPosition(t, [f](Vector3& v) { v.z += f; });
}
void TransformExtensions::AddPosition(const TransformRef& t, Vector2 p) {
  EditPosition(t, [p](Vector3& v) { v.x += p.x, v.y += p.y; });
}

// The local forms are relative to the parent, so the same numbers give different world places
// under different parents.
void TransformExtensions::SetLocalPositionX(const TransformRef& t, float f) {
  EditLocalPosition(t, [f](Vector3& v) { v.x = f; });
}
void TransformExtensions::SetLocalPositionY(const TransformRef& t, float f) {
  EditLocalPosition(t, [f](Vector3& v) { v.y = f; });
}
void TransformExtensions::SetLocalPositionZ(const TransformRef& t, float f) {
  EditLocalPosition(t, [f](Vector3& v) { v.z = f; });
}
void TransformExtensions::SetLocalPosition(const TransformRef& t, Vector2 p) {
  EditLocalPosition(t, [p](Vector3& v) { v.x = p.x, v.y = p.y; });
}
void TransformExtensions::AddLocalPositionX(const TransformRef& t, float f) {
  EditLocalPosition(t, [f](Vector3& v) { v.x += f; });
}
void TransformExtensions::AddLocalPositionY(const TransformRef& t, float f) {
  EditLocalPosition(t, [f](Vector3& v) { v.y += f; });
}
void TransformExtensions::AddLocalPositionZ(const TransformRef& t, float f) {
  EditLocalPosition(t, [f](Vector3& v) { v.z += f; });
}
void TransformExtensions::AddLocalPosition(const TransformRef& t, Vector2 p) {
  EditLocalPosition(t, [p](Vector3& v) { v.x += p.x, v.y += p.y; });
}

void TransformExtensions::SetEulerAnglesX(const TransformRef& t, float f) {
  EditEuler(t, [f](Vector3& v) { v.x = f; });
}
void TransformExtensions::SetEulerAnglesY(const TransformRef& t, float f) {
  EditEuler(t, [f](Vector3& v) { v.y = f; });
}
void TransformExtensions::SetEulerAnglesZ(const TransformRef& t, float f) {
  EditEuler(t, [f](Vector3& v) { v.z = f; });
}
// The sum is passed on without wrapping: 20 added to an angle read as 350 is written as 370.
void TransformExtensions::AddEulerAnglesX(const TransformRef& t, float f) {
  EditEuler(t, [f](Vector3& v) { v.x += f; });
}
void TransformExtensions::AddEulerAnglesY(const TransformRef& t, float f) {
  EditEuler(t, [f](Vector3& v) { v.y += f; });
}
void TransformExtensions::AddEulerAnglesZ(const TransformRef& t, float f) {
  EditEuler(t, [f](Vector3& v) { v.z += f; });
}
void TransformExtensions::SetLocalEulerAnglesX(const TransformRef& t, float f) {
  EditLocalEuler(t, [f](Vector3& v) { v.x = f; });
}
void TransformExtensions::SetLocalEulerAnglesY(const TransformRef& t, float f) {
  EditLocalEuler(t, [f](Vector3& v) { v.y = f; });
}
void TransformExtensions::SetLocalEulerAnglesZ(const TransformRef& t, float f) {
  EditLocalEuler(t, [f](Vector3& v) { v.z = f; });
}
void TransformExtensions::AddLocalEulerAnglesX(const TransformRef& t, float f) {
  EditLocalEuler(t, [f](Vector3& v) { v.x += f; });
}
void TransformExtensions::AddLocalEulerAnglesY(const TransformRef& t, float f) {
  EditLocalEuler(t, [f](Vector3& v) { v.y += f; });
}
void TransformExtensions::AddLocalEulerAnglesZ(const TransformRef& t, float f) {
  EditLocalEuler(t, [f](Vector3& v) { v.z += f; });
}

void TransformExtensions::SetLocalScaleX(const TransformRef& t, float f) {
  EditLocalScale(t, [f](Vector3& v) { v.x = f; });
}
void TransformExtensions::SetLocalScaleY(const TransformRef& t, float f) {
  EditLocalScale(t, [f](Vector3& v) { v.y = f; });
}
void TransformExtensions::SetLocalScaleZ(const TransformRef& t, float f) {
  EditLocalScale(t, [f](Vector3& v) { v.z = f; });
}
void TransformExtensions::SetLocalScale(const TransformRef& t, Vector2 s) {
  EditLocalScale(t, [s](Vector3& v) { v.x = s.x, v.y = s.y; });
}
// One number sets all three axes, unlike the Vector2 overload, which keeps z.
void TransformExtensions::SetLocalScale(const TransformRef& t, float f) {
  EditLocalScale(t, [f](Vector3& v) { v = {f, f, f}; });
}
// Multiplying works on the current scale, so repeated calls compound. After a factor of 0 the axis
// stays at 0 until a setter or adder changes it.
void TransformExtensions::MulLocalScaleX(const TransformRef& t, float f) {
  EditLocalScale(t, [f](Vector3& v) { v.x *= f; });
}
void TransformExtensions::MulLocalScaleY(const TransformRef& t, float f) {
  EditLocalScale(t, [f](Vector3& v) { v.y *= f; });
}
void TransformExtensions::MulLocalScaleZ(const TransformRef& t, float f) {
  EditLocalScale(t, [f](Vector3& v) { v.z *= f; });
}
void TransformExtensions::MulLocalScale(const TransformRef& t, Vector2 s) {
  EditLocalScale(t, [s](Vector3& v) { v.x *= s.x, v.y *= s.y; });
}
// Adding the same amount to each axis changes the proportions of an uneven scale: (1, 2, 1) plus 1
// gives (2, 3, 2).
void TransformExtensions::AddLocalScale(const TransformRef& t, float f) {
  EditLocalScale(t, [f](Vector3& v) { v += Vector3(f, f, f); });
}

// The distance checks compare squares, which avoids a square root and makes the sign of the
// difference irrelevant. The limit is included: positions 2 apart pass with a max of 2. As max is
// squared too, -2 acts like 2.
bool TransformExtensions::NearCheckX(const TransformRef& t1, const TransformRef& t2, float max) {
  return Sq(t1->position().x - t2->position().x) <= max * max;
}
bool TransformExtensions::NearCheckY(const TransformRef& t1, const TransformRef& t2, float max) {
  return Sq(t1->position().y - t2->position().y) <= max * max;
}
bool TransformExtensions::NearCheckZ(const TransformRef& t1, const TransformRef& t2, float max) {
  return Sq(t1->position().z - t2->position().z) <= max * max;
}
// Measures the straight distance over all three axes, so it can fail where each single-axis check
// passes.
bool TransformExtensions::NearCheck(const TransformRef& t1, const TransformRef& t2, float max) {
  return (t1->position() - t2->position()).sqrMagnitude() <= max * max;
}
bool TransformExtensions::NearCheck(const TransformRef& t, Vector3 p, float max) {
  return (t->position() - p).sqrMagnitude() <= max * max;
}
// The local checks compare positions relative to each transform's own parent, so they match a real
// distance only when both share the same parent space.
bool TransformExtensions::LocalNearCheckX(const TransformRef& t1, const TransformRef& t2,
                                          float max) {
  return Sq(t1->localPosition().x - t2->localPosition().x) <= max * max;
}
bool TransformExtensions::LocalNearCheckY(const TransformRef& t1, const TransformRef& t2,
                                          float max) {
  return Sq(t1->localPosition().y - t2->localPosition().y) <= max * max;
}
bool TransformExtensions::LocalNearCheckZ(const TransformRef& t1, const TransformRef& t2,
                                          float max) {
  return Sq(t1->localPosition().z - t2->localPosition().z) <= max * max;
}
bool TransformExtensions::LocalNearCheck(const TransformRef& t1, const TransformRef& t2,
                                         float max) {
  return (t1->localPosition() - t2->localPosition()).sqrMagnitude() <= max * max;
}
// The point p must be given in the space of t's parent.
bool TransformExtensions::LocalNearCheck(const TransformRef& t, Vector3 p, float max) {
  return (t->localPosition() - p).sqrMagnitude() <= max * max;
}

float TransformExtensions::ForwardToTargetPositionXZAngle(const TransformRef& t,
                                                          const TransformRef& target) {
  return ForwardToTargetPositionXZAngle(t, target->position());
}

// Reads the position and forward direction in one place and leaves the angle itself to
// Vector3Extensions; the overload taking a target transform ends here too.
float TransformExtensions::ForwardToTargetPositionXZAngle(const TransformRef& t,
                                                          Vector3 targetPosition) {
  return Vector3Extensions::ForwardToTargetPositionXZAngle(t->position(), t->forward(),
                                                           targetPosition);
}

// Carries the centre and the maximum corner over and takes twice their difference as the size. A
// box from -1 to 1 under a scale of 2 and a move of 5 along x gets centre (5, 0, 0), corner (7, 2,
// 2) and size (4, 4, 4).
Bounds TransformExtensions::TransformBounds(const TransformRef& t, const Bounds& bounds) {
  Vector3 c = t->TransformPoint(bounds.center);
  Vector3 m = t->TransformPoint(bounds.max());
  return Bounds(c, (m - c) * 2.0f);
}

// Follows the same two-point method in the opposite direction, from world to local space.
Bounds TransformExtensions::InverseTransformBounds(const TransformRef& t, const Bounds& bounds) {
  Vector3 c = t->InverseTransformPoint(bounds.center);
  Vector3 m = t->InverseTransformPoint(bounds.max());
  return Bounds(c, (m - c) * 2.0f);
}

// The local values are set after SetParent so that they count relative to the new parent: the
// child ends at its origin, unrotated and at scale one.
void TransformExtensions::AddChild(const TransformRef& t, const TransformRef& child) {
  child->SetParent(t);
  child->set_localPosition(Vector3::zero());
  child->set_localEulerAngles(Vector3::zero());
  child->set_localScale(Vector3::one());
}

// The three values must be read before SetParent and written after it, or the change of parent
// could alter them. Position and angles are kept in world space but scale is kept locally, so a
// child of scale 1 looks twice as large under a parent scaled by 2.
void TransformExtensions::AddChildKeepState(const TransformRef& t, const TransformRef& child) {
  Vector3 position = child->position();
  Vector3 euler = child->eulerAngles();
  Vector3 scale = child->localScale();
  child->SetParent(t);
  child->set_position(position);
  child->set_eulerAngles(euler);
  child->set_localScale(scale);
}

// The arguments swap roles here: t is the one that moves.
void TransformExtensions::SetParentKeepState(const TransformRef& t, const TransformRef& parent) {
  AddChildKeepState(parent, t);
}

// Starts at the direct parent, so t itself is not reported. The next parent is read after func
// returns, so a callback that moves p changes the rest of the walk.
bool TransformExtensions::FindAllParents(const TransformRef& t, const TransformFunc& func) {
  bool any = false;
  for (TransformRef p = t->parent(); p; p = p->parent()) {
    func(p);
    any = true;
  }
  return any;
}

// The nearest parent with exactly this name wins, and the walk stops there.
bool TransformExtensions::FindParentByName(const TransformRef& t, std::string_view name,
                                           const TransformFunc& func) {
  for (TransformRef p = t->parent(); p; p = p->parent()) {
    if (NameOf(p) == name) {
      func(p);
      return true;
    }
  }
  return false;
}

// Matches the name anywhere within a parent's name, case included, and again stops at the nearest.
bool TransformExtensions::FindParentByContainsName(const TransformRef& t, std::string_view name,
                                                   const TransformFunc& func) {
  for (TransformRef p = t->parent(); p; p = p->parent()) {
    if (NameOf(p).find(name) != std::string::npos) {
      func(p);
      return true;
    }
  }
  return false;
}

// Reports descendants at every depth, not just direct children; AllChildrens makes the same walk.
bool TransformExtensions::FindAllChildrens(const TransformRef& t, const TransformFunc& func) {
  return VisitDescendants(t, func);
}

bool TransformExtensions::AllChildrens(const TransformRef& t, const TransformFunc& func) {
  return VisitDescendants(t, func);
}

// Looks at direct children only and stops at the first match in child order.
bool TransformExtensions::FindChildByName(const TransformRef& t, std::string_view name,
                                          const TransformFunc& func) {
  for (const TransformRef& child : Children(t)) {
    if (child && NameOf(child) == name) {
      func(child);
      return true;
    }
  }
  return false;
}

// Tries the direct children first, then searches each child's subtree in turn. A deep match under
// the first child therefore comes before a shallower one under the second. Despite the plural
// name, func runs for one match at most.
bool TransformExtensions::FindChildrensByName(const TransformRef& t, std::string_view name,
                                              const TransformFunc& func) {
  if (FindChildByName(t, name, func)) return true;
  for (const TransformRef& child : Children(t)) {
    if (child && FindChildrensByName(child, name, func)) return true;
  }
  return false;
}

void TransformExtensions::DestroyAllChildrens(const TransformRef& t) {
  // Removing a child shifts the others down, so the loop takes index 0 each time and reads the
  // count afresh. This relies on DestroyImmediate taking the child out before it returns.
  while (t->childCount() > 0) {
    int before = t->childCount();
    // The game object is destroyed and not just its transform, so the child's components and own
    // children go with it.
    Ref<GameObject> go = t->GetChild(0)->gameObject();
    Object::DestroyImmediate(go);
    if (t->childCount() >= before) break;  // the engine refused: do not spin
  }
}

// Sets the object itself first and then its whole subtree, overwriting layers that descendants had
// of their own.
void TransformExtensions::SetLayer(const TransformRef& t, int layer) {
  t->gameObject()->set_layer(layer);
  for (const TransformRef& child : Children(t)) {
    if (child) SetLayer(child, layer);
  }
}

// Builds the path from the end by putting each parent's name in front: Hand becomes Arm/Hand and
// then Root/Arm/Hand. The root's name comes first, with no slash before it.
std::string TransformExtensions::GetPath(const TransformRef& t) {
  std::string path = NameOf(t);
  for (TransformRef p = t->parent(); p; p = p->parent()) path = NameOf(p) + "/" + path;
  return path;
}

}  // namespace tl
