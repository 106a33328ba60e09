// Zone and contact events: the pairs in touch after a step, and the events sent for them.
#include "platform/physics/world_internal.h"

namespace cb {

// Turns Bullet's contact manifolds into records of entity pairs and tells the entities' components
// about them. The gather functions fill maps keyed by two entity ids, merging many points into one
// record. deliver then makes those maps the stored ones and compares them with the previous step's
// to choose the events. Gathering contacts reads the stored contacts, so it has to run before
// deliver replaces them. Entities of child colliders are collected without duplicates as extra
// recipients, leaving out the entity that already stands for that side.
void PhysicsWorld::Impl::addExtra(std::vector<Entity*>& v, Entity* e, Entity* identity) {
  if (!e || e == identity) return;
  if (std::find(v.begin(), v.end(), e) == v.end()) v.push_back(e);
}

void PhysicsWorld::Impl::gatherZones(PairMap& out) {
  btManifoldArray manifolds;
  for (auto* cp : liveLoose) {
    if (cp->mode != ColliderProxy::Ghost) continue;
    auto* ghost = static_cast<btPairCachingGhostObject*>(cp->obj.get());
    Entity* zone = &cp->c->entity();
    BodyProxy* zoneOwner = cp->wantOwner;
    btHashedOverlappingPairCache* cache = ghost->getOverlappingPairCache();
    // A ghost keeps its own pair cache, which the world's step does not dispatch, so the narrow
    // phase runs here to bring the manifolds up to date.
    dispatcher.dispatchAllCollisionPairs(cache, world->getDispatchInfo(), &dispatcher);
    btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
      // getAllContactManifolds appends, so the last pair's manifolds must be cleared first.
      manifolds.resize(0);
      if (pairs[i].m_algorithm) pairs[i].m_algorithm->getAllContactManifolds(manifolds);
      for (int m = 0; m < manifolds.size(); ++m) {
        btPersistentManifold* man = manifolds[m];
        bool ghostIs0 = man->getBody0() == ghost;
        const btCollisionObject* other = ghostIs0 ? man->getBody1() : man->getBody0();
        auto* ref = static_cast<const ObjRef*>(other->getUserPointer());
        if (!ref || ref->kind == ObjRef::Ghost || !Filter::zoneSees(*ghost, *other)) continue;
        if (ref->kind == ObjRef::Body && ref->body == zoneOwner) continue;  // its own body
        for (int k = 0; k < man->getNumContacts(); ++k) {
          const btManifoldPoint& pt = man->getContactPoint(k);
          // Only real overlap counts: a point at distance 0 or more is not inside the zone.
          if (pt.getDistance() >= 0) continue;
          Entity* id = identity(*ref);
          // The zone's id stays first, unsorted, so side a of a record is the zone.
          PairRecord& rec = out[{idOf(zone), idOf(id)}];
          rec.a = zone;
          rec.b = id;
          // Left null when the owning body sits on the zone's own entity, which would otherwise be
          // told twice.
          rec.aBody = zoneOwner && zoneOwner->e != zone ? zoneOwner->e : nullptr;
          // The child index must come from the other object's side: m_index1 when the ghost is
          // body 0.
          Collider* col = childCollider(*ref, ghostIs0 ? pt.m_index1 : pt.m_index0);
          if (col) addExtra(rec.bExtra, &col->entity(), id);
        }
      }
    }
  }
}

void PhysicsWorld::Impl::gatherContacts(PairMap& out) {
  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* man = dispatcher.getManifoldByIndexInternal(i);
    const btCollisionObject* o0 = man->getBody0();
    const btCollisionObject* o1 = man->getBody1();
    if (!o0->hasContactResponse() || !o1->hasContactResponse()) continue;
    if (o0->isStaticOrKinematicObject() && o1->isStaticOrKinematicObject()) continue;
    auto* r0 = static_cast<const ObjRef*>(o0->getUserPointer());
    auto* r1 = static_cast<const ObjRef*>(o1->getUserPointer());
    if (!r0 || !r1) continue;
    // Points stay in a manifold until they part by Bullet's breaking distance: a pair that
    // touched stays in touch until then, so sliding along a kerb is one contact, not many.
    for (int k = 0; k < man->getNumContacts(); ++k) {
      const btManifoldPoint& pt = man->getContactPoint(k);
      // A small gap still counts: 0.005 touches, 0.02 does not.
      bool touching = pt.getDistance() <= 0.01f;
      Entity* a = identity(*r0);
      Entity* b = identity(*r1);
      int ia = idOf(a), ib = idOf(b);
      Collider* ca = childCollider(*r0, pt.m_index0);
      Collider* cb = childCollider(*r1, pt.m_index1);
      // Bullet may list a pair in either order. Sorting gives one key, so ids 9 and 4 become {4,
      // 9}; the colliders swap too, keeping extras on their own side.
      if (ia > ib) {
        std::swap(a, b);
        std::swap(ia, ib);
        std::swap(ca, cb);
      }
      // A merely near point can keep up a pair from the last step but cannot start one.
      if (!touching && !contacts.count({ia, ib}) && !out.count({ia, ib})) continue;
      PairRecord& rec = out[{ia, ib}];
      rec.a = a;
      rec.b = b;
      rec.touching = rec.touching || touching;
      if (ca && touching) addExtra(rec.aExtra, &ca->entity(), a);
      if (cb && touching) addExtra(rec.bExtra, &cb->entity(), b);
    }
  }
  // Near but never touched this time round, and not in touch before: not a contact.
  std::erase_if(out, [this](const auto& kv) { return !kv.second.touching && !contacts.count(kv.first); });
}

// One side only (the engine's delivery goes to both).
void PhysicsWorld::Impl::sendZone(Entity& self, Entity& other, Engine::ZoneEvent ev) {
  if (!self.activeInHierarchy()) return;
  Engine& eng = this->self->engine_;
  auto& comps = self.components();
  // Indexing with a fresh size each pass stays valid if a handler adds components, where iterators
  // could dangle.
  for (size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i].get();
    eng.guarded([&] {
      switch (ev) {
        case Engine::ZoneEvent::Enter: c->onZoneEnter(other); break;
        case Engine::ZoneEvent::Stay: c->onZoneStay(other); break;
        case Engine::ZoneEvent::Exit: c->onZoneExit(other); break;
      }
    });
  }
}

void PhysicsWorld::Impl::sendContact(Entity& self, Entity& other) {
  if (!self.activeInHierarchy()) return;
  Engine& eng = this->self->engine_;
  auto& comps = self.components();
  for (size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i].get();
    eng.guarded([&] { c->onContact(other); });
  }
}

void PhysicsWorld::Impl::zoneEvent(const PairRecord& r, Engine::ZoneEvent ev) {
  self->engine_.deliverZone(*r.a, *r.b, ev);
  // Skipped when the body's entity is itself the other side, so it is not told about itself.
  if (r.aBody && r.aBody != r.b) sendZone(*r.aBody, *r.b, ev);
  for (Entity* e : r.bExtra) sendZone(*e, *r.a, ev);
}

void PhysicsWorld::Impl::deliver(PairMap& curZones, PairMap& curContacts) {
  // Both stored maps are replaced before the first event, so handlers run against the new state.
  PairMap oldZones = std::move(zones);
  zones = std::move(curZones);
  PairMap oldContacts = std::move(contacts);
  contacts = std::move(curContacts);
  // Events may switch things off; what they change is seen at the next step.
  for (auto& [key, rec] : zones)
    if (!oldZones.count(key)) zoneEvent(rec, Engine::ZoneEvent::Enter);
  // A new pair gets Enter and then Stay in the same step.
  for (auto& [key, rec] : zones) zoneEvent(rec, Engine::ZoneEvent::Stay);
  // Exit uses pointers stored last step, so those entities must still exist here.
  for (auto& [key, rec] : oldZones)
    if (!zones.count(key)) {
      // Extra recipients remembered from the last step (they may have left since).
      zoneEvent(rec, Engine::ZoneEvent::Exit);
    }
  // Contacts are announced only when they begin; a pair that parts and touches again is announced
  // again.
  for (auto& [key, rec] : contacts) {
    if (oldContacts.count(key)) continue;
    self->engine_.deliverContact(*rec.a, *rec.b);
    for (Entity* e : rec.aExtra) sendContact(*e, *rec.b);
    for (Entity* e : rec.bExtra) sendContact(*e, *rec.a);
  }
}

}  // namespace cb
