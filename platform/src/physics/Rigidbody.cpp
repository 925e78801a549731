/*
 * Links a component to its simulated body. Constructing one registers an entry with the current
 * physics world, and destroying it hands the entry back. Forces and torques only add up in that
 * entry and wait there for the next step, while velocities go straight to and from the Bullet
 * body. Position is read from the transform, not from Bullet.
 */
#include "platform/physics/Rigidbody.h"

#include "PhysicsWorld.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace tl {
namespace {
Vector3 Tl(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
}  // namespace

Rigidbody::Rigidbody() : world_(physics::World::Current()) { entry_ = world_->AddBody(this); }

// The copy registers a body of its own with the current world. Settings such as mass and drag
// carry over; velocities and forces still pending on the source do not.
Rigidbody::Rigidbody(const Rigidbody& other)
    : Component(other), mass(other.mass), drag(other.drag), angularDrag(other.angularDrag),
      useGravity(other.useGravity), isKinematic(other.isKinematic),
      freezeRotation(other.freezeRotation), world_(physics::World::Current()) {
  entry_ = world_->AddBody(this);
}

Rigidbody::~Rigidbody() {
  // The component shares ownership of the world it registered with, so the entry goes back to that
  // same world even if another has become current since.
  if (entry_) world_->RemoveBody(entry_);
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
  if (!entry_) return;
  // Each mode has its own sum, so calls of different modes stay apart until the step. Two Force
  // calls of (0, 5, 0) leave (0, 10, 0) pending.
  switch (mode) {
    case ForceMode::Force: entry_->force += force; break;
    case ForceMode::Acceleration: entry_->acceleration += force; break;
    case ForceMode::Impulse: entry_->impulse += force; break;
    case ForceMode::VelocityChange: entry_->velocityChange += force; break;
  }
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
  if (!entry_) return;
  switch (mode) {
    case ForceMode::Force: entry_->torque += torque; break;
    case ForceMode::Acceleration: entry_->angularAcceleration += torque; break;
    case ForceMode::Impulse: entry_->angularImpulse += torque; break;
    case ForceMode::VelocityChange: entry_->angularVelocityChange += torque; break;
  }
}

Vector3 Rigidbody::velocity() const { return entry_ ? Tl(entry_->rb->getLinearVelocity()) : Vector3(); }

void Rigidbody::set_velocity(Vector3 v) {
  if (entry_) entry_->rb->setLinearVelocity(btVector3(v.x, v.y, v.z));
}

Vector3 Rigidbody::angularVelocity() const {
  return entry_ ? Tl(entry_->rb->getAngularVelocity()) : Vector3();
}

void Rigidbody::set_angularVelocity(Vector3 w) {
  if (entry_) entry_->rb->setAngularVelocity(btVector3(w.x, w.y, w.z));
}

Vector3 Rigidbody::position() const {
  GameObject* go = gameObjectPtr();
  return go ? go->transformPtr()->position() : Vector3();
}

void Rigidbody::Sleep() {
  if (!entry_) return;
  entry_->rb->setLinearVelocity(btVector3(0, 0, 0));
  entry_->rb->setAngularVelocity(btVector3(0, 0, 0));
  // Pending pushes must go too, or forces added before this call would still be waiting for the
  // next step.
  entry_->force = entry_->torque = entry_->impulse = entry_->angularImpulse = entry_->velocityChange =
      entry_->angularVelocityChange = entry_->acceleration = entry_->angularAcceleration = Vector3::zero();
}

}  // namespace tl
