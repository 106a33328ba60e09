// The character sweep: a character's capsule steps up, slides along walls, settles on ground.
#include "platform/physics/world_internal.h"

namespace cb {

struct PhysicsWorld::Impl::SweepFilter : btCollisionWorld::ClosestConvexResultCallback {
  const btCollisionObject* me = nullptr;
  const btCollisionObject* carrier = nullptr;
  btVector3 dir;
  SweepFilter(const btVector3& a, const btVector3& b)
      : ClosestConvexResultCallback(a, b), dir((b - a).normalized()) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
    if (o == me || o == carrier || !o->hasContactResponse() || !o->getUserPointer()) return false;
    return (p->m_collisionFilterGroup & m_collisionFilterMask) &&
           (m_collisionFilterGroup & p->m_collisionFilterMask);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.dot(dir) >= -1e-4f) return m_closestHitFraction;  // touching, but moving away from it
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
  }
};

// Sweeps the capsule; returns the fraction of the way it gets (1: free) and the hit normal.
float PhysicsWorld::Impl::sweep(BodyProxy& b, const glm::vec3& from, const glm::vec3& to, glm::vec3& normal) {
  if (glm::length(to - from) < 1e-6f) return 1.f;
  SweepFilter cb(bt(from), bt(to));
  cb.me = b.body.get();
  cb.carrier = b.ignoring;
  cb.m_collisionFilterGroup = int(group(b.e->layer));
  cb.m_collisionFilterMask = int(mask(b.e->layer));
  btTransform a(btQuaternion::getIdentity(), bt(from)), z(btQuaternion::getIdentity(), bt(to));
  world->convexSweepTest(b.capsule.get(), a, z, cb, 0.f);
  if (!cb.hasHit()) return 1.f;
  normal = gl(cb.m_hitNormalWorld.normalized());
  return float(cb.m_closestHitFraction);
}

// Step up, slide along walls, then come down onto ground within the step (or fall).
void PhysicsWorld::Impl::moveCharacter(CharacterController& cc, const glm::vec3& vel, float dt) {
  BodyProxy& b = *cc.proxy_;
  Entity& e = *b.e;
  const float skin = 0.01f;
  const glm::vec3 up(0.f, 1.f, 0.f);
  glm::vec3 offset = capsuleCentre(cc) - e.worldPosition();
  glm::vec3 cur = e.worldPosition() + offset;
  glm::vec3 n(0.f);

  if (cc.grounded_ && cc.fallSpeed_ < 0) cc.fallSpeed_ = 0;
  cc.fallSpeed_ -= cc.gravity * dt;
  float vy = vel.y + cc.fallSpeed_;

  // Open ground (the common case) needs no step up: try the straight move first.
  glm::vec3 flat = glm::vec3(vel.x, 0.f, vel.z) * dt;
  bool straight = vy <= 0 && glm::length(flat) > 1e-6f && sweep(b, cur, cur + flat, n) >= 1.f;
  float rise = straight ? 0.f : (cc.grounded_ ? cc.stepOffset : 0.f) + std::max(0.f, vy * dt);
  if (straight) cur += flat;
  if (rise > 0) {
    float f = sweep(b, cur, cur + up * rise, n);
    if (f < 1.f) {
      rise = std::max(0.f, f * rise - skin);
      if (vy > 0) cc.fallSpeed_ = -vel.y;  // head hit: stop rising
    }
    cur.y += rise;
  }

  glm::vec3 target = straight ? cur : cur + flat;
  for (int it = 0; it < 4; ++it) {
    glm::vec3 d = target - cur;
    float len = glm::length(d);
    if (len < 1e-6f) break;
    float f = sweep(b, cur, target, n);
    if (f >= 1.f) {
      cur = target;
      break;
    }
    cur += d / len * std::max(0.f, f * len - skin);
    glm::vec3 wall(n.x, 0.f, n.z);
    if (glm::length(wall) < 1e-4f) break;
    wall = glm::normalize(wall);
    glm::vec3 rest = target - cur;
    rest -= wall * glm::dot(rest, wall);
    target = cur + rest;
  }

  float fall = std::max(0.f, -vy * dt);
  float snap = cc.grounded_ ? cc.stepOffset : 0.f;
  float down = rise + fall + snap;
  bool ground = false;
  if (down > 0) {
    float f = sweep(b, cur, cur - up * down, n);
    if (f < 1.f) {
      cur.y -= std::max(0.f, f * down - skin);
      // Standing on anything below, an edge included; slopes past the limit are walls.
      ground = n.y > 0.1f;
      if (n.y < std::cos(glm::radians(cc.slopeLimit)) && n.y > 0.1f && f * down <= rise + 1e-4f)
        ground = false;
    } else {
      cur.y -= rise + fall;
    }
  }
  cc.grounded_ = ground;
  if (ground) cc.fallSpeed_ = 0;
  e.setWorldPosition(cur - offset);
}

void CharacterController::move(const glm::vec3& vel, float dt) {
  lastVelocity_ = vel;
  if (dt <= 0) return;
  auto* w = worldOf(*this);
  if (!w || !proxy_ || !proxy_->inWorld || !proxy_->capsule) {
    entity().setWorldPosition(entity().worldPosition() + vel * dt);  // not in a world yet: no collisions
    return;
  }
  w->impl_->moveCharacter(*this, vel, dt);
}

}  // namespace cb
