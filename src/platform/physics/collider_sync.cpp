// Colliders into the world (scenery, zones, body shapes), and the sync pass over all proxies.
#include "platform/physics/world_internal.h"

namespace cb {

void PhysicsWorld::Impl::detach(ColliderProxy& p) {
  if (p.mode == ColliderProxy::Static || p.mode == ColliderProxy::Ghost) {
    if (p.obj) world->removeCollisionObject(p.obj.get());
    p.obj.reset();
  } else if (p.mode == ColliderProxy::InBody && p.owner) {
    p.owner->shapeDirty = true;
  }
  p.mode = ColliderProxy::None;
  p.owner = nullptr;
}

void PhysicsWorld::Impl::attachLoose(ColliderProxy& p, ColliderProxy::Mode mode) {
  glm::vec3 scale = lossyScale(p.c->entity().worldMatrix());
  if (!p.shape || p.builtForBody || !nearlyEqual(scale, p.builtScale)) buildShape(p, scale, false);
  if (mode == ColliderProxy::Ghost) {
    auto g = std::make_unique<btPairCachingGhostObject>();
    g->setCollisionFlags(g->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    g->setActivationState(DISABLE_DEACTIVATION);
    p.obj = std::move(g);
    p.ref.kind = ObjRef::Ghost;
  } else {
    p.obj = std::make_unique<btCollisionObject>();
    p.obj->setCollisionFlags(p.obj->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    p.ref.kind = ObjRef::Static;
  }
  p.obj->setCollisionShape(p.shape.get());
  p.obj->setFriction(p.c->friction);
  p.obj->setRestitution(p.c->restitution);
  p.obj->setUserPointer(&p.ref);
  p.obj->setWorldTransform(colliderPose(p));
  p.layer = p.c->entity().layer;
  p.version = p.c->entity().transformVersion();
  world->addCollisionObject(p.obj.get(), int(group(p.layer)), int(mask(p.layer)));
  p.mode = mode;
}

// How an active collider takes part, given its looked-up owner: a zone, a shape of its
// body, or scenery (None below a character controller: its capsule stands for it).
ColliderProxy::Mode PhysicsWorld::Impl::wantedMode(const ColliderProxy& p, BodyProxy*& owner) {
  owner = nullptr;
  if (p.c->trigger) {
    owner = p.wantOwner;
    return ColliderProxy::Ghost;
  }
  if (p.wantOwner && p.wantOwner->rb) {
    owner = p.wantOwner;
    return ColliderProxy::InBody;
  }
  return p.wantOwner ? ColliderProxy::None : ColliderProxy::Static;
}

void PhysicsWorld::Impl::syncCollider(ColliderProxy& p) {
  Collider& c = *p.c;
  Entity& e = c.entity();
  ColliderProxy::Mode want = ColliderProxy::None;
  BodyProxy* owner = nullptr;
  if (c.activeAndEnabled()) {
    // Code re-parents entities (a passenger boarding) without telling: looked up again
    // whenever the hierarchy or the set of bodies changed.
    if (p.ownerKey != ownersKey()) {
      p.wantOwner = findOwner(&e);
      p.ownerKey = ownersKey();
    }
    want = wantedMode(p, owner);
  }
  if (want != p.mode || owner != p.owner) {
    detach(p);
    if (want == ColliderProxy::Static || want == ColliderProxy::Ghost)
      attachLoose(p, want);
    else if (want == ColliderProxy::InBody) {
      p.mode = want;
      owner->shapeDirty = true;
    }
    p.owner = owner;
    return;
  }
  if (p.mode == ColliderProxy::Static || p.mode == ColliderProxy::Ghost) keepLoose(p);
}

// A loose collider follows its entity's layer and transform.
void PhysicsWorld::Impl::keepLoose(ColliderProxy& p) {
  Entity& e = p.c->entity();
  if (e.layer != p.layer) {
    world->removeCollisionObject(p.obj.get());
    p.layer = e.layer;
    world->addCollisionObject(p.obj.get(), int(group(p.layer)), int(mask(p.layer)));
    p.obj->setUserIndex2(-1);  // entered without the contact margin: the next pass adds it
  }
  followCollider(p);
}

void PhysicsWorld::Impl::sync() {
  scan();
  auto key = std::make_tuple(Entity::activityEpoch(), ownersKey(), colliders.size(), bodies.size());
  if (liveValid && key == liveKey) {
    bool moved = false;  // a collider changed mode (its trigger flag was switched)
    for (auto* cp : liveColliders) moved |= !syncLiveCollider(*cp);
    for (auto* bp : liveBodies) syncBody(*bp);
    if (moved) listLoose();
    return;
  }
  liveColliders.clear();
  liveBodies.clear();
  for (auto& cp : colliders) {
    syncCollider(*cp);
    if (cp->c->activeAndEnabled()) liveColliders.push_back(cp.get());
  }
  for (auto& bp : bodies) {
    syncBody(*bp);
    if (bp->inWorld) liveBodies.push_back(bp.get());
  }
  listLoose();
  liveKey = key;
  liveValid = true;
}

void PhysicsWorld::Impl::listLoose() {
  liveLoose.clear();
  for (auto* cp : liveColliders)
    if (cp->obj && (cp->mode == ColliderProxy::Static || cp->mode == ColliderProxy::Ghost))
      liveLoose.push_back(cp);
}

// syncCollider for a collider that was active at the last full pass, with nothing switched
// or re-parented since: only its trigger flag, layer and transform can have changed. False
// when its mode changed.
bool PhysicsWorld::Impl::syncLiveCollider(ColliderProxy& p) {
  BodyProxy* owner = nullptr;
  ColliderProxy::Mode want = wantedMode(p, owner);
  if (want != p.mode || owner != p.owner) {
    syncCollider(p);
    return false;
  }
  if (p.mode == ColliderProxy::Static || p.mode == ColliderProxy::Ghost) keepLoose(p);
  return true;
}

}  // namespace cb
