// Sphere sweeps through the world (the chase camera's clearance).
#include <btBulletDynamicsCommon.h>

#include "platform/physics/physics.h"

namespace cb {

namespace {

// Sweeps a sphere along a straight line through the Bullet world and reports the closest thing it
// touches. sphereCast runs Bullet's convex sweep, which asks SphereFilter about the objects it
// meets, and converts the closest hit back to glm types. Only the point, normal and distance are
// filled in, so callers get no entity or collider from this query.
btVector3 toBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
glm::vec3 toGl(const btVector3& v) { return glm::vec3(float(v.x()), float(v.y()), float(v.z())); }

struct SphereFilter : btCollisionWorld::ClosestConvexResultCallback {
  uint32_t layers;
  const btCollisionObject* skip;
  SphereFilter(const btVector3& a, const btVector3& b, uint32_t l, const btCollisionObject* s)
      : ClosestConvexResultCallback(a, b), layers(l), skip(s) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    if (!(uint32_t(p->m_collisionFilterGroup) & layers)) return false;
    auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
    // A null skip rules nothing out; zones, which have no contact response, never stop the sphere.
    return o != skip && o->hasContactResponse() && o->getUserPointer() != nullptr;
  }
};

}  // namespace

RaycastHit PhysicsWorld::sphereCast(const glm::vec3& from, const glm::vec3& to, float radius,
                                    uint32_t layerMask, const RigidBody* ignore) const {
  RaycastHit hit;
  btDynamicsWorld* w = native();
  float length = glm::length(to - from);
  if (!w || length < 1e-6f || radius <= 0) return hit;
  btSphereShape sphere(radius);
  SphereFilter cb(toBt(from), toBt(to), layerMask, ignore ? ignore->native() : nullptr);
  btTransform a(btQuaternion::getIdentity(), toBt(from)), b(btQuaternion::getIdentity(), toBt(to));
  w->convexSweepTest(&sphere, a, b, cb, 0.f);
  if (!cb.hasHit()) return hit;
  hit.hit = true;
  hit.point = toGl(cb.m_hitPointWorld);
  hit.normal = glm::normalize(toGl(cb.m_hitNormalWorld));
  // This is how far the sphere's centre travels: a 10-unit sweep stopped at fraction 0.25 gives
  // 2.5.
  hit.distance = length * float(cb.m_closestHitFraction);
  return hit;
}

}  // namespace cb
