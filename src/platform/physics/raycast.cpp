// Rays: single and batched raycasts over the world, and the hit they report.
#include "platform/physics/world_internal.h"

namespace cb {

// Finds the closest object along a ray, for one query or for several that share the same segment.
// Each query has its own RayFilter, which decides what it may hit and keeps its closest hit.
// ManyRayCallback offers each candidate object to the filters; candidates come from the per-layer
// lists when those are short enough, otherwise from Bullet's full broadphase walk. hitOf then
// turns each filter's result into a RaycastHit.
struct RayFilter : btCollisionWorld::ClosestRayResultCallback {
  uint32_t layers;
  bool triggers;
  int child = -1;
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    // For a compound shape Bullet puts the child's index here when the child gives no shape info
    // of its own. Results arrive only when at least as close as the best so far, so the last index
    // stored goes with the closest hit.
    child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
  }
  RayFilter(const btVector3& a, const btVector3& b, uint32_t l, bool t)
      : ClosestRayResultCallback(a, b), layers(l), triggers(t) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    if (!(uint32_t(p->m_collisionFilterGroup) & layers)) return false;
    auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
    if (!triggers && !o->hasContactResponse()) return false;
    // hitOf() reads the user pointer without a check, so objects lacking one must be refused here.
    return o->getUserPointer() != nullptr;
  }
};

// Bullet's own single-ray walk (btCollisionWorld::rayTest), handing each object the broadphase
// finds to every query in turn: the same objects in the same order as separate rays.
struct ManyRayCallback : btBroadphaseRayCallback {
  btTransform fromT, toT;
  RayFilter** filters;
  size_t count;
  ManyRayCallback(const btVector3& from, const btVector3& to, RayFilter** f, size_t n)
      : filters(f), count(n) {
    fromT.setIdentity();
    fromT.setOrigin(from);
    toT.setIdentity();
    toT.setOrigin(to);
    // The two ends must differ, or this would divide by zero; both callers return early for
    // shorter rays than 1e-6.
    btVector3 dir = (to - from).normalized();
    for (int i = 0; i < 3; ++i) {
      // An axis the ray does not move along gets a huge inverse in place of a division by zero.
      m_rayDirectionInverse[i] = dir[i] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0.0;
    }
    // As dir has unit length, this is the ray's length: 10 for a ray from (0,0,0) to (0,0,10).
    m_lambda_max = dir.dot(to - from);
  }
  bool process(const btBroadphaseProxy* proxy) override {
    auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
    for (size_t i = 0; i < count; ++i) {
      RayFilter& cb = *filters[i];
      // Nothing can be closer than fraction 0, so this query is finished, but the others still
      // need the object.
      if (cb.m_closestHitFraction == btScalar(0.f)) continue;
      if (cb.needsCollision(obj->getBroadphaseHandle()))
        btCollisionWorld::rayTestSingle(fromT, toT, obj, obj->getCollisionShape(), obj->getWorldTransform(),
                                        cb);
    }
    return true;
  }
};

void PhysicsWorld::raycastMany(const glm::vec3& from, const glm::vec3& to, RayQuery* queries,
                               size_t count) const {
  // Cleared before the early return, so that no query keeps a hit from an earlier call.
  for (size_t i = 0; i < count; ++i) queries[i].hit = RaycastHit{};
  if (glm::length(to - from) < 1e-6f || count == 0) return;
  // A few queries (the usual case) live on the stack.
  constexpr size_t kLocal = 4;
  std::optional<RayFilter> local[kLocal];
  RayFilter* localPtrs[kLocal];
  // Sized once up front, so the filter pointers taken below stay valid; with 4 queries or fewer
  // both vectors stay empty.
  std::vector<std::optional<RayFilter>> many(count > kLocal ? count : 0);
  std::vector<RayFilter*> manyPtrs(many.size());
  std::optional<RayFilter>* cbs = count > kLocal ? many.data() : local;
  RayFilter** ptrs = count > kLocal ? manyPtrs.data() : localPtrs;
  for (size_t i = 0; i < count; ++i)
    ptrs[i] = &cbs[i].emplace(bt(from), bt(to), queries[i].layerMask, queries[i].hitTriggers);
  ManyRayCallback walk(bt(from), bt(to), ptrs, count);
  uint32_t layers = 0;
  // The union only selects candidates: masks 1 and 4 give 5, and each filter still rejects layers
  // its own query left out.
  for (size_t i = 0; i < count; ++i) layers |= queries[i].layerMask;
  if (!impl_->world->rayTestLayers(bt(from), layers, walk))
    impl_->world->getBroadphase()->rayTest(bt(from), bt(to), walk);
  for (size_t i = 0; i < count; ++i) queries[i].hit = impl_->hitOf(*ptrs[i], from, to);
}

RaycastHit PhysicsWorld::raycast(const glm::vec3& from, const glm::vec3& to, uint32_t layerMask,
                                 bool hitTriggers) const {
  RaycastHit hit;
  if (glm::length(to - from) < 1e-6f) return hit;
  RayFilter cb(bt(from), bt(to), layerMask, hitTriggers);
  RayFilter* ptr = &cb;
  ManyRayCallback walk(bt(from), bt(to), &ptr, 1);  // btCollisionWorld::rayTest's own walk
  // A refusal comes before any object is processed, so cb is still untouched when the full walk
  // takes over.
  if (!impl_->world->rayTestLayers(bt(from), layerMask, walk)) impl_->world->rayTest(bt(from), bt(to), cb);
  return impl_->hitOf(cb, from, to);
}

RaycastHit PhysicsWorld::Impl::hitOf(const RayFilter& cb, const glm::vec3& from, const glm::vec3& to) const {
  RaycastHit hit;
  if (!cb.hasHit()) return hit;
  auto* ref = static_cast<const ObjRef*>(cb.m_collisionObject->getUserPointer());
  hit.hit = true;
  // For a body this is the body's entity, while the collider may sit on a child entity, or be
  // null, as for a character.
  hit.entity = identity(*ref);
  hit.collider = childCollider(*ref, cb.child);
  hit.point = gl(cb.m_hitPointWorld);
  hit.normal = gl(cb.m_hitNormalWorld.normalized());
  hit.distance = glm::length(to - from) * float(cb.m_closestHitFraction);
  return hit;
}

}  // namespace cb
