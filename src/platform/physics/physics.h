#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"

class btActionInterface;
class btCollisionObject;
class btRigidBody;
class btDynamicsWorld;

namespace cb {

class Registry;
class PhysicsWorld;
struct ColliderProxy;
struct BodyProxy;

// A collision shape on an entity. Solid colliders below a RigidBody (on its entity or on
// children without a body of their own) form that body's compound shape; solid colliders with
// no body above them are static (they follow their entity when code moves it). A trigger
// collider is a zone: it reports enter/stay/exit of solid colliders and never pushes.
// Enabling and disabling the component switches it in and out of the world.
class Collider : public Component {
 public:
  // "box" (size, center), "sphere" (radius, center), "capsule" (radius, height along local Y,
  // center), "mesh" (the entity's MeshRenderer primitive, or the triangles given below: a
  // triangle mesh when static, their convex hull below a body), "compound" (every MeshRenderer
  // in this entity's subtree as one shape, for city blocks). Sizes scale with the entity.
  std::string shape = "box";
  glm::vec3 size{1.f};
  glm::vec3 center{0.f};
  float radius = 0.5f;
  float height = 2.f;
  bool trigger = false;
  float friction = 0.6f;
  float restitution = 0.f;
  std::vector<glm::vec3> vertices;  // "mesh": triangles, three indices each
  std::vector<int> indices;

 private:
  friend class PhysicsWorld;
  ColliderProxy* proxy_ = nullptr;
};

// A simulated body. Dynamic bodies move under forces and write their pose back to the entity
// after every step; kinematic bodies follow their entity. Code that sets the entity's
// transform teleports the body (its velocity is kept).
class RigidBody : public Component {
 public:
  float mass = 1.f;
  bool kinematic = false;
  bool useGravity = true;
  float drag = 0.f;  // linear damping, 1/s
  float angularDrag = 0.05f;
  glm::vec3 centerOfMass{0.f};    // local offset from the entity origin (changes rebuild the body)
  glm::vec3 freezePosition{0.f};  // per world axis: nonzero freezes it
  glm::vec3 freezeRotation{0.f};

  bool isKinematic() const { return kinematic; }
  void setKinematic(bool on);
  void setUseGravity(bool on);
  void setFreeze(glm::bvec3 position, glm::bvec3 rotation);
  void freezeAll() { setFreeze(glm::bvec3(true), glm::bvec3(true)); }

  glm::vec3 velocity() const;
  void setVelocity(const glm::vec3& v);
  glm::vec3 angularVelocity() const;  // rad/s, world axes
  void setAngularVelocity(const glm::vec3& w);
  void addForce(const glm::vec3& f);  // this step, at the centre of mass
  void addImpulse(const glm::vec3& j);
  void addForceAtPoint(const glm::vec3& f, const glm::vec3& worldPoint);

  // The Bullet body (platform code such as the vehicle only); nullptr until built. It stays the
  // same object for the component's life.
  btRigidBody* native() const;
  bool inWorld() const;

 private:
  friend class PhysicsWorld;
  BodyProxy* proxy_ = nullptr;
  glm::vec3 pendingVelocity_{0.f}, pendingAngular_{0.f};
};

// A capsule that walks: move() sweeps it through the world, sliding along walls, climbing
// steps up to stepOffset and falling under gravity. Other bodies see it as a kinematic body,
// and zones see it enter.
class CharacterController : public Component {
 public:
  float radius = 0.3f;
  float height = 1.8f;  // total, caps included
  glm::vec3 center{0.f, 0.9f, 0.f};
  float stepOffset = 0.3f;
  float slopeLimit = 45.f;  // degrees: steeper ground is a wall
  float gravity = 9.81f;

  // Moves by velocity * dt horizontally (and vertically when velocity.y is set), with gravity
  // pulling the capsule down until it stands on ground.
  void move(const glm::vec3& velocity, float dt);
  bool isGrounded() const { return grounded_; }
  glm::vec3 velocity() const { return lastVelocity_; }

 private:
  friend class PhysicsWorld;
  BodyProxy* proxy_ = nullptr;
  float fallSpeed_ = 0;
  bool grounded_ = false;
  glm::vec3 lastVelocity_{0.f};
};

struct RaycastHit {
  bool hit = false;
  Entity* entity = nullptr;      // the body's entity when the collider belongs to one
  Collider* collider = nullptr;  // nullptr for a character controller
  glm::vec3 point{0.f};
  glm::vec3 normal{0.f};
  float distance = 0.f;
  explicit operator bool() const { return hit; }
};

constexpr uint32_t kAllLayers = 0xffffffffu;

// One of several questions asked of the same ray (see PhysicsWorld::raycastMany).
struct RayQuery {
  uint32_t layerMask = kAllLayers;
  bool hitTriggers = false;
  RaycastHit hit;
};

// The Bullet world of the current scene; a System stepped by the engine and a service
// (engine.service<PhysicsWorld>()). sceneLoaded reads the scene's "settings" (layer matrix) and
// takes in its physics components; bodies enter the world at the first step after their entity
// is active, and components switched on, off or re-parented later are picked up at the next
// step. sceneUnloading drops everything.
//
// Events, after each step:
//   zones     enter (first step of an overlap), stay (every step of it, the first included),
//             exit (first step without it; also when either side was switched off);
//   contacts  one begin when two solids first touch (at least one of them dynamic).
// They go to both sides through Engine::deliverZone/deliverContact. A side is named by its
// body's entity when its collider belongs to a RigidBody or is a CharacterController, else by
// the collider's entity; a zone is always named by its own entity. Colliders on children of a
// body, and the body above a zone, hear the same events too. A zone on its own sees bodies
// and characters only; one riding on a body sees static scenery too. Layers filter all of it.
// Bodies whose entity sits below another body's entity (a passenger in the bus) never collide
// with that body.
class PhysicsWorld : public System {
 public:
  // Registers itself with the engine as service and system; the destructor undoes that.
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;

  // --- layers (0..31): every pair collides unless ignored
  void ignoreLayerCollision(int a, int b, bool ignore = true);
  bool layersCollide(int a, int b) const;
  void resetLayerCollisions();
  // A scene's "settings" object: {"physics": {"ignore": [[a, b], ...], "gravity": [0,-9.81,0]}}.
  // Replaces the matrix. Throws ContentError naming what is wrong.
  void applySceneSettings(const nlohmann::json& settings);

  glm::vec3 gravity() const { return gravity_; }
  void setGravity(const glm::vec3& g);

  // --- queries
  RaycastHit raycast(const glm::vec3& from, const glm::vec3& to, uint32_t layerMask = kAllLayers,
                     bool hitTriggers = false) const;
  // Several filters along one ray for the price of one walk through the world: each query gets
  // the hit raycast() would give it.
  void raycastMany(const glm::vec3& from, const glm::vec3& to, RayQuery* queries, size_t count) const;
  // A sphere of `radius` swept from `from` to `to`: the first solid (never a zone) on the
  // layers of `layerMask` that it meets, skipping `ignore`'s body. `distance` is how far the
  // sphere's centre gets; `point` and `normal` are the contact's. The hit's entity and
  // collider are left empty (the camera only needs how far it can go).
  RaycastHit sphereCast(const glm::vec3& from, const glm::vec3& to, float radius,
                        uint32_t layerMask = kAllLayers, const RigidBody* ignore = nullptr) const;

  // --- System
  void sceneLoaded(Scene& scene) override;
  void sceneUnloading(Scene& scene) override;
  void physicsStep(double dt) override;

  // --- platform use
  btDynamicsWorld* native() const;
  void addAction(btActionInterface* a);
  void removeAction(btActionInterface* a);
  int stepCount() const { return steps_; }
  // Counts, for benchmarks and tests.
  int bodyCount() const;
  int zoneCount() const;

  struct Impl;

 private:
  friend class RigidBody;
  friend class CharacterController;
  friend class Collider;
  void refilter();
  void syncNow();
  Engine& engine_;
  std::unique_ptr<Impl> impl_;
  glm::vec3 gravity_{0.f, -9.81f, 0.f};
  uint32_t masks_[32];
  int steps_ = 0;
};

// Registers Collider, RigidBody and CharacterController with the content registry.
void registerPhysicsTypes(Registry& reg);

}  // namespace cb
