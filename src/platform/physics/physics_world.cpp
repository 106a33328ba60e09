// The physics system: set-up, layers, scene settings, the step, and a proxy for each component.
#include "platform/core/errors.h"
#include "platform/physics/world_internal.h"

namespace cb {

// ------------------------------------------------------------------- scanning
void PhysicsWorld::Impl::scan() {
  if (!scene) return;
  auto& comps = scene->components();
  // The cursor is a member, so a later call takes up only the components appended since the last
  // one.
  for (; scanned < comps.size(); ++scanned) {
    Component* c = comps[scanned];
    if (auto* col = as<Collider>(c)) {
      auto p = std::make_unique<ColliderProxy>();
      p->c = col;
      p->id = idOf(&col->entity());
      p->ref.kind = ObjRef::Static;
      // The proxy lives on the heap, so this pointer stays good when the vector that owns it
      // grows.
      p->ref.col = p.get();
      col->proxy_ = p.get();
      colliders.push_back(std::move(p));
    } else if (auto* rb = as<RigidBody>(c)) {
      addBody(rb, nullptr);
    } else if (auto* cc = as<CharacterController>(c)) {
      addBody(nullptr, cc);
    }
  }
}

// Exactly one of rb and cc is non-null.
void PhysicsWorld::Impl::addBody(RigidBody* rb, CharacterController* cc) {
  auto p = std::make_unique<BodyProxy>();
  p->rb = rb;
  p->cc = cc;
  p->e = rb ? &rb->entity() : &cc->entity();
  p->id = idOf(p->e);
  p->ref.kind = ObjRef::Body;
  p->ref.body = p.get();
  if (rb)
    rb->proxy_ = p.get();
  else
    cc->proxy_ = p.get();
  // The first body on an entity keeps the entry, and findOwner() gives that one to colliders at or
  // below it.
  if (!bodyOf.count(p->e)) bodyOf[p->e] = p.get();
  bodies.push_back(std::move(p));
}

// Must run while the scene's components still exist, since it writes to their proxy_ fields.
// Objects and actions leave Bullet before the proxies that own the objects are freed. Remembered
// zone and contact pairs are dropped without sending events.
void PhysicsWorld::Impl::clear() {
  zones.clear();
  contacts.clear();
  for (auto& cp : colliders) {
    if (cp->obj) world->removeCollisionObject(cp->obj.get());
    cp->c->proxy_ = nullptr;
  }
  for (auto& bp : bodies) {
    removeBody(*bp);
    if (bp->rb) bp->rb->proxy_ = nullptr;
    if (bp->cc) bp->cc->proxy_ = nullptr;
  }
  // Actions (vehicles) belong to components of this scene and must not outlive their bodies.
  for (auto* a : actions) world->removeAction(a);
  actions.clear();
  colliders.clear();
  bodies.clear();
  liveColliders.clear();
  liveLoose.clear();
  liveBodies.clear();
  liveValid = false;
  // Ids are handed out from the map's size, so the next scene numbers its entities from 0 again.
  ids.clear();
  bodyOf.clear();
  scanned = 0;
  scene = nullptr;
}

// ---------------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>()) {
  // Impl::mask() reads the layer masks through self, so it is set before anything else uses the
  // Impl.
  impl_->self = this;
  resetLayerCollisions();
  impl_->world->setGravity(bt(gravity_));
  engine.provide<PhysicsWorld>(this);
  engine.addSystem(this);
}

PhysicsWorld::~PhysicsWorld() {
  impl_->clear();
  engine_.removeSystem(this);
  // Another world may have registered itself since; its entry is left alone.
  if (engine_.service<PhysicsWorld>() == this) engine_.provide<PhysicsWorld>(nullptr);
}

void PhysicsWorld::resetLayerCollisions() {
  for (auto& m : masks_) m = kAllLayers;
  refilter();
}

// Both halves of the matrix change together because the broadphase filter tests each object's
// group against the other's mask. Ignoring layers 2 and 5 clears bit 5 of masks_[2] and bit 2 of
// masks_[5]. A layer outside 0 to 31 changes nothing.
void PhysicsWorld::ignoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a > 31 || b < 0 || b > 31) return;
  if (ignore) {
    masks_[a] &= ~(1u << b);
    masks_[b] &= ~(1u << a);
  } else {
    masks_[a] |= 1u << b;
    masks_[b] |= 1u << a;
  }
  refilter();
}

bool PhysicsWorld::layersCollide(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  // One side is enough to read, as the matrix is kept symmetric.
  return (masks_[a] >> b) & 1u;
}

// Filters are read when objects enter the world: put everything back in with the new masks.
void PhysicsWorld::refilter() {
  if (!impl_) return;
  for (auto& cp : impl_->colliders) cp->layer = -1;
  for (auto& bp : impl_->bodies) bp->layer = -1;
}

// Ignored pairs start afresh for each scene, while gravity keeps its current value unless the
// settings name one. Entries take effect as they are read: with [[1, 2], [3, 40]], the first pair
// is already ignored when the second throws.
void PhysicsWorld::applySceneSettings(const nlohmann::json& settings) {
  resetLayerCollisions();
  if (!settings.is_object() || !settings.contains("physics")) return;
  const auto& ph = settings["physics"];
  if (!ph.is_object()) throw ContentError("settings/physics: expected an object");
  if (ph.contains("ignore")) {
    const auto& ig = ph["ignore"];
    if (!ig.is_array())
      throw ContentError("settings/physics/ignore: expected an array of layer pairs [a, b]");
    for (size_t i = 0; i < ig.size(); ++i) {
      const auto& p = ig[i];
      auto bad = [&] {
        throw ContentError("settings/physics/ignore/" + std::to_string(i) +
                           ": expected a pair of layers [a, b] from 0 to 31, got " + p.dump());
      };
      // The array and size tests come first so that p[0] and p[1] are only read when they exist. A
      // number written as 3.0 is refused, being a float in JSON terms. The code below relies on
      // bad() throwing.
      if (!p.is_array() || p.size() != 2 || !p[0].is_number_integer() || !p[1].is_number_integer()) bad();
      int a = p[0].get<int>(), b = p[1].get<int>();
      if (a < 0 || a > 31 || b < 0 || b > 31) bad();
      ignoreLayerCollision(a, b);
    }
  }
  if (ph.contains("gravity")) {
    const auto& g = ph["gravity"];
    if (!g.is_array() || g.size() != 3 || !g[0].is_number() || !g[1].is_number() || !g[2].is_number())
      throw ContentError("settings/physics/gravity: expected an array of 3 numbers, got " + g.dump());
    setGravity({g[0].get<float>(), g[1].get<float>(), g[2].get<float>()});
  }
}

void PhysicsWorld::setGravity(const glm::vec3& g) {
  gravity_ = g;
  impl_->world->setGravity(bt(g));
}

void PhysicsWorld::sceneLoaded(Scene& scene) {
  if (impl_->scene) impl_->clear();
  impl_->scene = &scene;
  try {
    applySceneSettings(scene.settings);
  } catch (const ContentError& e) {
    // Bad settings are reported rather than passed on, so the scene still gets scanned with
    // whatever was applied before the error.
    engine_.contentError((scene.sourceFile.empty() ? scene.name : scene.sourceFile) + ": " + e.what());
  }
  // Entities are not active until the scene wakes; what is active is picked up at the first
  // step. Scan now so that ids follow content order.
  impl_->scan();
}

void PhysicsWorld::sceneUnloading(Scene& scene) {
  // A scene that is no longer the current one must not empty the world of its successor.
  if (&scene == impl_->scene) impl_->clear();
}

// Component changes go into Bullet before the step and results come back after it. Events are
// gathered and delivered last, once the new poses have been written back.
void PhysicsWorld::physicsStep(double dt) {
  if (!impl_->scene) return;
  impl_->sync();
  // With 0 substeps Bullet advances by dt in a single step, instead of cutting it into fixed steps
  // and interpolating: a dt of 0.02 is one step of 0.02.
  impl_->world->stepSimulation(btScalar(dt), 0);
  ++steps_;
  impl_->writeBack();
  PairMap zones, contacts;
  impl_->gatherZones(zones);
  impl_->gatherContacts(contacts);
  impl_->deliver(zones, contacts);
}

// The same sync as in physicsStep, but time does not advance and no events go out.
void PhysicsWorld::syncNow() {
  if (!impl_->scene) return;
  impl_->sync();
}

btDynamicsWorld* PhysicsWorld::native() const { return impl_->world.get(); }
void PhysicsWorld::addAction(btActionInterface* a) {
  impl_->world->addAction(a);
  // Kept in a list of our own so that clear() can take the action out of Bullet when the scene
  // goes.
  impl_->actions.push_back(a);
}
void PhysicsWorld::removeAction(btActionInterface* a) {
  auto& v = impl_->actions;
  // clear() may already have dropped this action, in which case a late call from its owner does
  // nothing.
  if (std::find(v.begin(), v.end(), a) == v.end()) return;
  v.erase(std::find(v.begin(), v.end(), a));
  impl_->world->removeAction(a);
}

int PhysicsWorld::bodyCount() const {
  int n = 0;
  // The flag adds 0 or 1, so bodies known but not currently in the world are left out.
  for (auto& b : impl_->bodies) n += b->inWorld;
  return n;
}
int PhysicsWorld::zoneCount() const {
  int n = 0;
  for (auto& c : impl_->colliders) n += c->mode == ColliderProxy::Ghost;
  return n;
}

}  // namespace cb
