// Collider geometry in world space: exact ray, closest-point and bounds tests for boxes,
// spheres and capsules, and the matching Bullet shapes.
#include <cmath>

#include "PhysicsWorld.h"
#include "platform/core/Transform.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/SphereCollider.h"

namespace tl::physics {
namespace {

// Smallest size handed to Bullet, so that a flat or zero-sized collider still gets a shape with
// some volume. The ray and closest-point tests use the real sizes.
constexpr float kMinDimension = 1e-4f;

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

Vector3 AxisVector(int axis) {
  return axis == 0 ? Vector3::right() : (axis == 2 ? Vector3::forward() : Vector3::up());
}

// Equals the inverse only for a unit quaternion, which the rotations passed in must be.
Quaternion Conjugate(Quaternion q) { return {-q.x, -q.y, -q.z, q.w}; }

// First entry of a ray (unit direction, origin outside) into a sphere; false when missed.
bool RaySphere(Vector3 o, Vector3 d, Vector3 c, float r, float& t) {
  Vector3 oc = o - c;
  float b = Vector3::Dot(oc, d);
  float cc = Vector3::Dot(oc, oc) - r * r;
  // With a unit direction the hit distances solve t*t + 2*b*t + cc = 0. From 5 away, straight at a
  // sphere of radius 2: b = -5, cc = 21, disc = 4, and the nearer root is 5 - 2 = 3.
  float disc = b * b - cc;
  if (disc < 0.0f) return false;
  float s = -b - std::sqrt(disc);
  if (s < 0.0f) return false;
  t = s;
  return true;
}

// `p` is relative to the segment's centre and `axis` has unit length. A half length of 0 gives the
// centre itself.
Vector3 ClosestOnSegment(Vector3 p, Vector3 axis, float half) {
  float s = Mathf::Clamp(Vector3::Dot(p, axis), -half, half);
  return axis * s;
}

// First entry of a ray into a centred box of half extents h (origin outside); `axis` is the
// face axis.
bool RayBox(Vector3 o, Vector3 d, Vector3 h, float& t, int& axis) {
  // Slab test: the ray is in the box while it is between the faces of all three axes, so the
  // latest entry must not come after the earliest exit. From x = -5 along +x into half extents of
  // 1, entry is 4 and exit 6.
  float tEnter = -Mathf::Infinity, tExit = Mathf::Infinity;
  int enterAxis = -1;
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to two faces never crosses them: it runs between them all the way or misses.
    // Skipping the axis also avoids dividing by almost zero.
    if (std::fabs(d[i]) < 1e-12f) {
      if (o[i] < -h[i] || o[i] > h[i]) return false;
      continue;
    }
    float invD = 1.0f / d[i];
    float t1 = (-h[i] - o[i]) * invD, t2 = (h[i] - o[i]) * invD;
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > tEnter) {
      tEnter = t1;
      enterAxis = i;
    }
    tExit = Mathf::Min(tExit, t2);
    if (tEnter > tExit) return false;
  }
  if (enterAxis < 0 || tEnter < 0.0f) return false;  // behind, or starting inside
  t = tEnter;
  axis = enterAxis;
  return true;
}

// First entry into a capsule around the segment centre ± axis × half (origin outside).
bool RayCapsule(Vector3 o, Vector3 d, Vector3 a, float half, float r, float& t) {
  bool found = false;
  // Removing the parts along the axis leaves a ray against a circle in the plane across it.
  Vector3 op = o - a * Vector3::Dot(o, a), dp = d - a * Vector3::Dot(d, a);
  float A = Vector3::Dot(dp, dp);
  // A ray along the axis cannot enter through the side, so only the end spheres count.
  if (A > 1e-12f) {
    float B = Vector3::Dot(op, dp), C = Vector3::Dot(op, op) - r * r;
    float disc = B * B - A * C;
    if (disc >= 0.0f) {
      float s = (-B - std::sqrt(disc)) / A;
      // The cylinder solved for is endless; an entry beyond the segment's ends is dropped and left
      // to the end spheres.
      if (s >= 0.0f && std::fabs(Vector3::Dot(o + d * s, a)) <= half) {
        t = s;
        found = true;
      }
    }
  }
  // From an origin outside, the entry into the capsule is the earliest entry into the side or
  // either end sphere.
  for (float sign : {-1.0f, 1.0f}) {
    float s;
    if (RaySphere(o, d, a * (sign * half), r, s) && (!found || s < t)) {
      t = s;
      found = true;
    }
  }
  return found;
}

}  // namespace

// Gathers the transforms up to the root, then combines their local values on the way down. `t`
// must not be null. A chain of more than 64 transforms falls back to the transform's own world
// values.
Pose WorldPoseOf(const Transform* t) {
  const Transform* chain[64];
  int n = 0;
  for (const Transform* p = t; p; p = p->parentPtr()) {
    if (n == 64) return {t->position(), t->rotation(), t->lossyScale()};
    chain[n++] = p;
  }
  Pose pose{chain[n - 1]->localPosition(), chain[n - 1]->localRotation(), chain[n - 1]->localScale()};
  for (int i = n - 2; i >= 0; --i) {
    const Transform* c = chain[i];
    // The child's offset is scaled, turned and then moved, so this must run before the pose takes
    // on the child's rotation and scale. A parent at x = 10 with scale 2 and no rotation puts a
    // child at local x = 1 at 12.
    pose.position = pose.position + pose.rotation * Vector3::Scale(pose.scale, c->localPosition());
    pose.rotation = pose.rotation * c->localRotation();
    pose.scale = Vector3::Scale(pose.scale, c->localScale());
  }
  return pose;
}

namespace {

bool Same3(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The shape fields of a collider: center, size, radius, height, direction.
void ShapeFields(const Collider& c, Vector3& center, Vector3& size, float& radius, float& height,
                 int& direction) {
  center = c.shapeCenter();
  // Fields that a shape does not use are zeroed, so Matches can compare the whole set without
  // asking for the type.
  size = Vector3::zero();
  radius = height = 0.0f;
  direction = 0;
  switch (c.shapeType()) {
    case Collider::ShapeType::Box:
      size = static_cast<const BoxCollider&>(c).size;
      break;
    case Collider::ShapeType::Sphere:
      radius = static_cast<const SphereCollider&>(c).radius;
      break;
    case Collider::ShapeType::Capsule: {
      const auto& cc = static_cast<const CapsuleCollider&>(c);
      radius = cc.radius;
      height = cc.height;
      direction = cc.direction;
      break;
    }
  }
}

}  // namespace

// Records the local values of the whole parent chain and the shape fields, so that a later sync
// can skip the geometry when nothing differs.
void SourceSnapshot::Take(const Collider& c, const Transform* t) {
  depth = 0;
  for (const Transform* p = t; p; p = p->parentPtr()) {
    if (depth == kMaxDepth) {
      // Too deep to record: with a depth of -1 Matches fails, and the geometry is worked out
      // afresh.
      depth = -1;
      break;
    }
    levels[depth++] = {p, p->localPosition(), p->localRotation(), p->localScale()};
  }
  ShapeFields(c, center, size, radius, height, direction);
}

bool SourceSnapshot::Matches(const Collider& c, const Transform* t) const {
  if (depth < 0) return false;
  int i = 0;
  for (const Transform* p = t; p; p = p->parentPtr(), ++i) {
    // The chain has grown past the recorded root; one that became shorter is caught after the
    // loop.
    if (i == depth) return false;
    const Level& l = levels[i];
    if (l.transform != p) return false;
    Quaternion q = p->localRotation();
    // Compared exactly, without tolerance: a needless mismatch costs one recomputation, while a
    // missed change would leave the collider in its old place.
    if (!Same3(l.position, p->localPosition()) || l.rotation.x != q.x || l.rotation.y != q.y ||
        l.rotation.z != q.z || l.rotation.w != q.w || !Same3(l.scale, p->localScale()))
      return false;
  }
  if (i != depth) return false;
  Vector3 ce, sz;
  float r, h;
  int d;
  ShapeFields(c, ce, sz, r, h, d);
  return Same3(ce, center) && Same3(sz, size) && r == radius && h == height && d == direction;
}

ShapeGeometry GeometryOf(const Collider& c, const Pose& pose) {
  ShapeGeometry g;
  g.type = c.shapeType();
  g.rotation = pose.rotation;
  g.origin = pose.position + pose.rotation * Vector3::Scale(pose.scale, c.shapeCenter());
  // Sizes take the absolute scale, whereas the centre above keeps the sign, so a mirrored parent
  // moves the centre to the other side without negative sizes. A box size of 2 under scale -3 has
  // half extent 3.
  Vector3 s = Abs(pose.scale);
  switch (g.type) {
    case Collider::ShapeType::Box: {
      const auto& b = static_cast<const BoxCollider&>(c);
      g.halfExtents = Abs(Vector3::Scale(b.size, s)) * 0.5f;
      break;
    }
    case Collider::ShapeType::Sphere: {
      const auto& sc = static_cast<const SphereCollider&>(c);
      // A sphere stays round under uneven scale by taking the largest: radius 0.5 with scale (1,
      // 2, 3) gives 1.5.
      g.radius = std::fabs(sc.radius) * Mathf::Max(s.x, Mathf::Max(s.y, s.z));
      break;
    }
    case Collider::ShapeType::Capsule: {
      const auto& cc = static_cast<const CapsuleCollider&>(c);
      int direction = cc.direction;
      // A direction outside 0 to 2 is taken as the y axis, which also keeps the index into `s` in
      // range.
      int axis = (direction >= 0 && direction <= 2) ? direction : 1;
      float a = s[axis], o1 = s[(axis + 1) % 3], o2 = s[(axis + 2) % 3];
      g.axis = axis;
      g.radius = std::fabs(cc.radius) * Mathf::Max(o1, o2);
      // The height includes both round ends: height 2 with radius 0.5 leaves a half segment of
      // 0.5. A height below the diameter is raised to it, which leaves a plain sphere.
      float halfTotal = Mathf::Max(std::fabs(cc.height) * a * 0.5f, g.radius);
      g.halfSegment = halfTotal - g.radius;
      break;
    }
  }
  return g;
}

std::unique_ptr<btCollisionShape> MakeShape(const ShapeGeometry& g) {
  switch (g.type) {
    case Collider::ShapeType::Box: {
      btVector3 h(Mathf::Max(g.halfExtents.x, kMinDimension), Mathf::Max(g.halfExtents.y, kMinDimension),
                  Mathf::Max(g.halfExtents.z, kMinDimension));
      return std::make_unique<btBoxShape>(h);
    }
    case Collider::ShapeType::Sphere:
      return std::make_unique<btSphereShape>(Mathf::Max(g.radius, kMinDimension));
    case Collider::ShapeType::Capsule: {
      // Bullet measures a capsule's height between the centres of its ends, so the radius is not
      // part of `h`.
      float r = Mathf::Max(g.radius, kMinDimension), h = 2.0f * g.halfSegment;
      if (g.axis == 0) return std::make_unique<btCapsuleShapeX>(r, h);
      if (g.axis == 2) return std::make_unique<btCapsuleShapeZ>(r, h);
      return std::make_unique<btCapsuleShape>(r, h);
    }
  }
  return nullptr;
}

bool ShapeGeometry::Raycast(Vector3 wo, Vector3 wd, float maxDistance, float& t,
                            Vector3& normal) const {
  // A quick miss (wd has unit length): the ray passes farther from the centre than any part
  // of the shape, or the shape lies wholly behind it or beyond its end. The reach is padded so
  // that rounding never turns a hit into a miss.
  {
    float reach = type == Collider::ShapeType::Box       ? halfExtents.magnitude()
                  : type == Collider::ShapeType::Sphere ? radius
                                                        : radius + halfSegment;
    Vector3 v = origin - wo;
    float along = Vector3::Dot(v, wd);
    // The part of the padding that grows with `along` follows float rounding, which grows with
    // distance.
    reach = reach * 1.001f + 1e-4f + 1e-5f * std::fabs(along);
    if (along < -reach || along > maxDistance + reach) return false;
    if ((v - wd * along).sqrMagnitude() > reach * reach) return false;
  }
  Quaternion inv = Conjugate(rotation);
  // The tests run in the shape's own frame, where it is centred and unrotated. Turning and moving
  // keep lengths, so hitT holds in the world too.
  Vector3 o = inv * (wo - origin);
  Vector3 d = inv * wd;
  float hitT = 0.0f;
  Vector3 n;
  switch (type) {
    case Collider::ShapeType::Box: {
      int axis;
      if (!RayBox(o, d, halfExtents, hitT, axis)) return false;
      // The normal faces against the ray: travelling along +x hits the -x face, so n is (-1, 0,
      // 0).
      n[axis] = d[axis] > 0.0f ? -1.0f : 1.0f;
      break;
    }
    case Collider::ShapeType::Sphere: {
      // An origin inside or on the surface is no hit. RayBox rejects an inside start by its
      // negative entry; the round shapes need this check.
      if (o.sqrMagnitude() <= radius * radius) return false;
      if (!RaySphere(o, d, Vector3::zero(), radius, hitT)) return false;
      n = (o + d * hitT).normalized();
      break;
    }
    case Collider::ShapeType::Capsule: {
      Vector3 a = AxisVector(axis);
      Vector3 q = ClosestOnSegment(o, a, halfSegment);
      if ((o - q).sqrMagnitude() <= radius * radius) return false;
      if (!RayCapsule(o, d, a, halfSegment, radius, hitT)) return false;
      // Measured from the nearest point of the segment, one formula gives the normal for the side
      // and for both ends.
      Vector3 p = o + d * hitT;
      n = (p - ClosestOnSegment(p, a, halfSegment)).normalized();
      break;
    }
  }
  if (hitT > maxDistance) return false;
  t = hitT;
  normal = rotation * n;
  return true;
}

// Treats the moving sphere as a ray against the shape grown by `r`, so `t` is how far its centre
// travels until first touch: radius 1 against a sphere of radius 2, 10 away, gives 7. The sphere
// must not overlap the shape at the start; World::SphereCastAll collects such colliders beforehand
// and skips them here.
bool ShapeGeometry::SweepSphere(Vector3 wo, Vector3 wd, float r, float maxDistance, float& t) const {
  Quaternion inv = Conjugate(rotation);
  Vector3 o = inv * (wo - origin);
  Vector3 d = inv * wd;
  float hitT = 0.0f;
  bool found = false;
  switch (type) {
    case Collider::ShapeType::Sphere:
      found = RaySphere(o, d, Vector3::zero(), radius + r, hitT);
      break;
    case Collider::ShapeType::Capsule:
      found = RayCapsule(o, d, AxisVector(axis), halfSegment, radius + r, hitT);
      break;
    case Collider::ShapeType::Box: {
      // The box grown by r is the union of three slabs (the box grown along one axis) and
      // twelve edge capsules; the first entry into the union is the earliest of the entries.
      auto consider = [&](bool hit, float s) {
        if (hit && (!found || s < hitT)) {
          hitT = s;
          found = true;
        }
      };
      for (int i = 0; i < 3; ++i) {
        Vector3 g = halfExtents;
        g[i] += r;
        float s;
        int ax;
        bool hit = RayBox(o, d, g, s, ax);
        consider(hit, s);
      }
      for (int k = 0; k < 3; ++k) {
        // i and j are the axes across edge direction k. Four sign pairs for each of three
        // directions make the twelve edges.
        int i = (k + 1) % 3, j = (k + 2) % 3;
        for (float si : {-1.0f, 1.0f})
          for (float sj : {-1.0f, 1.0f}) {
            Vector3 c;
            c[i] = si * halfExtents[i];
            c[j] = sj * halfExtents[j];
            float s;
            // RayCapsule expects the capsule centred at zero, so the origin is shifted by the
            // edge's midpoint.
            bool hit = RayCapsule(o - c, d, AxisVector(k), halfExtents[k], r, s);
            consider(hit, s);
          }
      }
      break;
    }
  }
  if (!found || hitT > maxDistance) return false;
  t = hitT;
  return true;
}

// A point inside comes back as itself, at distance 0; OverlapSphere relies on this to find
// colliders that enclose its centre.
Vector3 ShapeGeometry::ClosestPoint(Vector3 wp) const {
  Quaternion inv = Conjugate(rotation);
  Vector3 p = inv * (wp - origin);
  Vector3 r;
  switch (type) {
    case Collider::ShapeType::Box:
      r = {Mathf::Clamp(p.x, -halfExtents.x, halfExtents.x), Mathf::Clamp(p.y, -halfExtents.y, halfExtents.y),
           Mathf::Clamp(p.z, -halfExtents.z, halfExtents.z)};
      break;
    case Collider::ShapeType::Sphere:
      r = p.sqrMagnitude() <= radius * radius ? p : p.normalized() * radius;
      break;
    case Collider::ShapeType::Capsule: {
      Vector3 q = ClosestOnSegment(p, AxisVector(axis), halfSegment);
      Vector3 off = p - q;
      r = off.sqrMagnitude() <= radius * radius ? p : q + off.normalized() * radius;
      break;
    }
  }
  return origin + rotation * r;
}

Bounds ShapeGeometry::WorldBounds() const {
  Vector3 ext;
  switch (type) {
    case Collider::ShapeType::Box: {
      Vector3 ax = Abs(rotation * Vector3::right()), ay = Abs(rotation * Vector3::up()),
              az = Abs(rotation * Vector3::forward());
      // Each turned box axis adds its absolute share to each world axis. A cube of half extents 1
      // turned 45 degrees about z reaches 0.707 + 0.707 = 1.414 along x.
      ext = ax * halfExtents.x + ay * halfExtents.y + az * halfExtents.z;
      break;
    }
    case Collider::ShapeType::Sphere:
      ext = {radius, radius, radius};
      break;
    case Collider::ShapeType::Capsule:
      // The turned half segment reaches the centres of the round ends; the radius then adds the
      // same amount in each direction.
      ext = Abs(rotation * AxisVector(axis)) * halfSegment + Vector3(radius, radius, radius);
      break;
  }
  Bounds b;
  b.center = origin;
  b.extents = ext;
  return b;
}

}  // namespace tl::physics
