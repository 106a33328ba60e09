// Body sync: bodies and character capsules into the world, their settings, and poses back out.
#include <algorithm>
#include <cmath>

#include "platform/physics/world_internal.h"

namespace cb {

btTransform PhysicsWorld::Impl::targetPose(BodyProxy& b) {
  if (b.cc) return btTransform(btQuaternion::getIdentity(), bt(capsuleCentre(*b.cc)));
  return poseOf(*b.e) * btTransform(btQuaternion::getIdentity(), bt(b.com()));
}

void PhysicsWorld::Impl::setMassProps(BodyProxy& b) {
  btRigidBody& body = *b.body;
  b.applied.reset();  // mass props reset the gravity force: settings go in again
  int flags = body.getCollisionFlags() &
              ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (b.kinematic()) {
    body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setMassProps(0, btVector3(0, 0, 0));
    body.setActivationState(DISABLE_DEACTIVATION);
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
  } else {
    if (b.builtKinematic) {
      // Released: whatever speed the followed motion implied is not the body's own.
      body.setLinearVelocity(btVector3(0, 0, 0));
      body.setAngularVelocity(btVector3(0, 0, 0));
    }
    body.setCollisionFlags(flags);
    float m = std::max(0.001f, b.rb->mass);
    btVector3 inertia(0, 0, 0);
    if (!b.children.empty())
      b.compound->calculateLocalInertia(m, inertia);
    else
      inertia = btVector3(m, m, m) * 0.1f;
    body.setMassProps(m, inertia);
    if (body.getActivationState() != DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
    body.activate(true);
  }
  body.updateInertiaTensor();
  b.builtKinematic = b.kinematic();
}

void PhysicsWorld::Impl::addBody(BodyProxy& b) {
  int layer = b.e->layer;
  b.layer = layer;
  bool empty = b.rb && b.children.empty();
  world->addRigidBody(b.body.get(), empty ? 0 : int(group(layer)), empty ? 0 : int(mask(layer)));
  b.body->setUserIndex2(-1);  // entered without the contact margin
  b.inWorld = true;
  applySettings(b);
}

// applySettings when anything it reads changed since it last ran.
void PhysicsWorld::Impl::reapplySettings(BodyProxy& b) {
  if (!b.rb) return applySettings(b);
  RigidBody& rb = *b.rb;
  BodyProxy::Settings now{rb.useGravity,     b.kinematic(), self->gravity_, rb.freezePosition,
                          rb.freezeRotation, rb.drag,       rb.angularDrag};
  if (b.applied && *b.applied == now) return;
  applySettings(b);
  b.applied = now;
}

void PhysicsWorld::Impl::applySettings(BodyProxy& b) {
  btRigidBody& body = *b.body;
  if (b.rb) {
    RigidBody& rb = *b.rb;
    body.setGravity(rb.useGravity && !b.kinematic() ? bt(self->gravity_) : btVector3(0, 0, 0));
    body.setLinearFactor(btVector3(rb.freezePosition.x != 0 ? 0 : 1, rb.freezePosition.y != 0 ? 0 : 1,
                                   rb.freezePosition.z != 0 ? 0 : 1));
    body.setAngularFactor(btVector3(rb.freezeRotation.x != 0 ? 0 : 1, rb.freezeRotation.y != 0 ? 0 : 1,
                                    rb.freezeRotation.z != 0 ? 0 : 1));
    // Drag d loses the fraction 1 - e^-d of the speed per second.
    body.setDamping(std::clamp(1.f - std::exp(-std::max(0.f, rb.drag)), 0.f, 1.f),
                    std::clamp(1.f - std::exp(-std::max(0.f, rb.angularDrag)), 0.f, 1.f));
  } else {
    body.setGravity(btVector3(0, 0, 0));
  }
}

void PhysicsWorld::Impl::placeBody(BodyProxy& b) {
  b.body->setUserIndex2(-1);
  btTransform t = targetPose(b);
  b.body->setWorldTransform(t);
  b.body->setInterpolationWorldTransform(t);
  b.ms.pose = t;
  b.version = b.e->transformVersion();
}

void PhysicsWorld::Impl::syncBody(BodyProxy& b) {
  bool want = b.cc ? b.cc->activeAndEnabled() : b.e->activeInHierarchy();
  if (!want) {
    removeBody(b);
    return;
  }
  if (b.cc && (b.cc->radius != b.ccRadius || b.cc->height != b.ccHeight)) b.shapeDirty = true;
  if (b.rb && !nearlyEqual(b.rb->centerOfMass, b.builtCom)) b.shapeDirty = true;
  bool fresh = !b.body;
  if (b.shapeDirty || fresh) {
    removeBody(b);
    rebuildShape(b);
    if (fresh) {
      btRigidBody::btRigidBodyConstructionInfo info(0, &b.ms, shapeOf(b));
      b.body = std::make_unique<btRigidBody>(info);
      b.body->setUserPointer(&b.ref);
      b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
      b.body->setFriction(0.6f);
      placeBody(b);
    } else {
      b.body->setCollisionShape(shapeOf(b));
      b.body->setUserIndex2(-1);
    }
    setMassProps(b);
    if (fresh && b.rb && b.dynamic()) {
      applySettings(b);
      b.body->setLinearVelocity(bt(b.rb->pendingVelocity_) * b.body->getLinearFactor());
      b.body->setAngularVelocity(bt(b.rb->pendingAngular_) * b.body->getAngularFactor());
    }
  }
  if (!b.inWorld) {
    placeBody(b);
    addBody(b);
  }
  if (b.builtKinematic != b.kinematic()) {
    removeBody(b);
    setMassProps(b);
    placeBody(b);
    addBody(b);
  }
  if (b.e->layer != b.layer) {
    removeBody(b);
    addBody(b);
  }
  reapplySettings(b);
  // A body below another body's entity rides in it: the two never collide (a passenger inside
  // the bus would otherwise push it, and could not walk in).
  if (b.carrierKey != ownersKey()) {
    b.carrier = findOwner(b.e->parent());
    b.carrierKey = ownersKey();
  }
  BodyProxy* carrier = b.carrier;
  btRigidBody* carried = carrier && carrier->body ? carrier->body.get() : nullptr;
  if (carried != b.ignoring) {
    if (b.ignoring) b.body->setIgnoreCollisionCheck(b.ignoring, false);
    if (carried) b.body->setIgnoreCollisionCheck(carried, true);
    b.ignoring = carried;
  }
  // Child colliders moved relative to the body (a door, a re-parented part).
  if (b.rb) {
    for (size_t i = 0; i < b.children.size(); ++i) {
      uint64_t v = b.children[i]->c->entity().transformVersion();
      if (v == b.childVersions[i]) continue;
      b.childVersions[i] = v;
      btTransform t = childPose(b, *b.children[i]);
      const btTransform& old = b.compound->getChildTransform(int(i));
      if ((t.getOrigin() - old.getOrigin()).length2() > 1e-8f ||
          t.getRotation().angleShortestPath(old.getRotation()) > 1e-4f) {
        b.compound->updateChildTransform(int(i), t, true);
        b.body->setUserIndex2(-1);
      }
    }
  }
  follow(b);
}

// Code moved the entity: a teleport for dynamic bodies, the next target for kinematic ones.
void PhysicsWorld::Impl::follow(BodyProxy& b) {
  if (b.e->transformVersion() == b.version) return;
  b.version = b.e->transformVersion();
  btTransform t = targetPose(b);
  if (b.kinematic()) {
    btVector3 jump = t.getOrigin() - b.body->getWorldTransform().getOrigin();
    b.ms.pose = t;
    if (jump.length() > 2.f) {  // a cut, not a motion: no sweep velocity
      b.body->setWorldTransform(t);
      b.body->setInterpolationWorldTransform(t);
    } else if (b.body->getUserIndex2() == World::kCurrent) {
      return;  // it moves to the target inside the step, whose pass then refreshes its bounds
    }
  } else {
    b.body->setWorldTransform(t);
    b.body->setInterpolationWorldTransform(t);
    b.body->activate(true);
  }
  world->refreshAabb(b.body.get());
}

// Only what the last sync put in the world can have moved.
void PhysicsWorld::Impl::writeBack() {
  for (auto* bp : liveBodies) {
    BodyProxy& b = *bp;
    if (!b.inWorld || b.kinematic() || !b.body->isActive()) continue;
    btTransform t = b.body->getWorldTransform() * btTransform(btQuaternion::getIdentity(), bt(-b.com()));
    b.e->setWorldPosition(gl(t.getOrigin()));
    b.e->setWorldRotation(glm::normalize(gl(t.getRotation())));
  }
  for (auto* bp : liveBodies)
    if (bp->inWorld) {
      bp->version = bp->e->transformVersion();
      if (bp->rb)
        for (size_t i = 0; i < bp->children.size(); ++i)
          bp->childVersions[i] = bp->children[i]->c->entity().transformVersion();
    }
  // Zones and loose colliders below moved bodies follow them before overlaps are read.
  for (auto* cp : liveLoose) followCollider(*cp);
}

}  // namespace cb
