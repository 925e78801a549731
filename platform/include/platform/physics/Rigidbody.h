#pragma once
// A simulated body. Its shape is made of the non-trigger colliders on its object and on
// descendants without a rigid body of their own. Each fixed step the world integrates it
// (gravity, forces, contacts with other bodies and with static colliders) and writes the pose
// back to the transform; a transform moved by code between steps moves the body there.
// Kinematic bodies follow their transform and push dynamic ones.
#include <memory>

#include "platform/core/Component.h"
#include "platform/math/Vector3.h"

namespace tl {

namespace physics {
class World;
struct BodyEntry;
}  // namespace physics

enum class ForceMode {
  Force,           // newtons, applied over the next fixed step (mass-dependent)
  Acceleration,    // applied over the next fixed step, ignoring mass
  Impulse,         // instant change of momentum (mass-dependent)
  VelocityChange,  // instant change of velocity, ignoring mass
};

class Rigidbody : public Component {
 public:
  float mass = 1.0f;
  float drag = 0.0f;
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  bool freezeRotation = false;

  Rigidbody();
  Rigidbody(const Rigidbody& other);
  ~Rigidbody() override;

  // Forces and torques act at the next fixed step, like velocity changes made by contacts.
  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
  void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
  void AddForce(float x, float y, float z, ForceMode mode = ForceMode::Force) {
    AddForce(Vector3(x, y, z), mode);
  }

  Vector3 velocity() const;
  void set_velocity(Vector3 v);
  // Radians per second, in world axes.
  Vector3 angularVelocity() const;
  void set_angularVelocity(Vector3 w);
  // Centre of the body in world space (the transform's position).
  Vector3 position() const;
  // Stops the body (velocity and pending forces).
  void Sleep();

 private:
  friend class physics::World;
  std::shared_ptr<physics::World> world_;
  physics::BodyEntry* entry_ = nullptr;
};

}  // namespace tl
