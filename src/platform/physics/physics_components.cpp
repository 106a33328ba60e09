// RigidBody's calls into its Bullet body, and the physics components' registered fields.
#include "platform/core/registry.h"
#include "platform/physics/world_internal.h"

namespace cb {

// Reads and drives the Bullet body behind a RigidBody through proxy_, which the physics world sets
// when it makes a proxy and clears with the scene. native() is null without a proxy or a built
// body, and a built body may still be outside the world, so the two are tested separately. Setters
// store their value on the component before handing it to Bullet, so it survives having no body;
// forces and impulses are dropped outside the world.
btRigidBody* RigidBody::native() const { return proxy_ ? proxy_->body.get() : nullptr; }
bool RigidBody::inWorld() const { return proxy_ && proxy_->inWorld; }

void RigidBody::setKinematic(bool on) {
  if (kinematic == on) return;
  kinematic = on;
  // At once, so that a bus made kinematic stops where it is this very step.
  if (proxy_ && proxy_->body && proxy_->inWorld) {
    if (auto* w = worldOf(*this)) w->syncNow();
  }
}

void RigidBody::setUseGravity(bool on) {
  useGravity = on;
  // A sleeping body is not moved by gravity, so without waking it a resting body would hang in
  // place after the switch.
  if (proxy_ && proxy_->body && proxy_->body->isInWorld()) proxy_->body->activate(true);
}

void RigidBody::setFreeze(glm::bvec3 position, glm::bvec3 rotation) {
  freezePosition = glm::vec3(position);
  freezeRotation = glm::vec3(rotation);
  if (auto* b = native()) {
    // Bullet's factors are the reverse of the freeze flags: freezing y alone stores (0, 1, 0) and
    // gives factor (1, 0, 1), so velocity (3, 2, 1) becomes (3, 0, 1).
    b->setLinearFactor(btVector3(position.x ? 0 : 1, position.y ? 0 : 1, position.z ? 0 : 1));
    b->setAngularFactor(btVector3(rotation.x ? 0 : 1, rotation.y ? 0 : 1, rotation.z ? 0 : 1));
    // Frozen axes stop at once (a typical engine keeps no motion along a frozen axis).
    b->setLinearVelocity(b->getLinearVelocity() * b->getLinearFactor());
    b->setAngularVelocity(b->getAngularVelocity() * b->getAngularFactor());
  }
}

glm::vec3 RigidBody::velocity() const {
  if (auto* b = native(); b && inWorld()) return gl(b->getLinearVelocity());
  return pendingVelocity_;
}

void RigidBody::setVelocity(const glm::vec3& v) {
  // Kept even when the body is missing or kinematic; velocity() returns this value while the body
  // is out of the world.
  pendingVelocity_ = v;
  if (auto* b = native(); b && !kinematic) {
    b->setLinearVelocity(bt(v) * b->getLinearFactor());
    // Zero wakes nothing, so stopping a sleeping body lets it sleep on.
    if (glm::length(v) > 0) b->activate(true);
  }
}

glm::vec3 RigidBody::angularVelocity() const {
  if (auto* b = native(); b && inWorld()) return gl(b->getAngularVelocity());
  return pendingAngular_;
}

void RigidBody::setAngularVelocity(const glm::vec3& w) {
  pendingAngular_ = w;
  if (auto* b = native(); b && !kinematic) {
    b->setAngularVelocity(bt(w) * b->getAngularFactor());
    if (glm::length(w) > 0) b->activate(true);
  }
}

void RigidBody::addForce(const glm::vec3& f) {
  if (auto* b = native(); b && !kinematic && inWorld()) {
    b->applyCentralForce(bt(f));
    b->activate(true);
  }
}

void RigidBody::addImpulse(const glm::vec3& j) {
  if (auto* b = native(); b && !kinematic && inWorld()) {
    // Changes velocity at once by j / mass, while addForce gathers until the next step: (4, 0, 0)
    // on mass 2 adds 2 to x.
    b->applyCentralImpulse(bt(j));
    b->activate(true);
  }
}

void RigidBody::addForceAtPoint(const glm::vec3& f, const glm::vec3& p) {
  if (auto* b = native(); b && !kinematic && inWorld()) {
    // Bullet wants the point as an offset from the centre of mass: with p (1, 2, 0) and centre (1,
    // 1, 0) the arm is (0, 1, 0), and force (10, 0, 0) gives torque (0, 0, -10).
    b->applyForce(bt(f), bt(p) - b->getCenterOfMassPosition());
    b->activate(true);
  }
}

void registerPhysicsTypes(Registry& reg) {
  reg.type<Collider>("Collider")
      .field("shape", &Collider::shape)
      .field("size", &Collider::size)
      .field("center", &Collider::center)
      .field("radius", &Collider::radius)
      .field("height", &Collider::height)
      .field("trigger", &Collider::trigger)
      .field("friction", &Collider::friction)
      .field("restitution", &Collider::restitution)
      .field("vertices", &Collider::vertices)
      .field("indices", &Collider::indices);
  // Settings only: the pending velocities and proxy_ are runtime state and stay unregistered.
  reg.type<RigidBody>("RigidBody")
      .field("mass", &RigidBody::mass)
      .field("kinematic", &RigidBody::kinematic)
      .field("useGravity", &RigidBody::useGravity)
      .field("drag", &RigidBody::drag)
      .field("angularDrag", &RigidBody::angularDrag)
      .field("centerOfMass", &RigidBody::centerOfMass)
      .field("freezePosition", &RigidBody::freezePosition)
      .field("freezeRotation", &RigidBody::freezeRotation);
  reg.type<CharacterController>("CharacterController")
      .field("radius", &CharacterController::radius)
      .field("height", &CharacterController::height)
      .field("center", &CharacterController::center)
      .field("stepOffset", &CharacterController::stepOffset)
      .field("slopeLimit", &CharacterController::slopeLimit)
      .field("gravity", &CharacterController::gravity);
}

}  // namespace cb
