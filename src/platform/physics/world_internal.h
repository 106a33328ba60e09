// Shared by the physics world's files: Bullet glue, the proxies, the layered world, the state.
#pragma once

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "platform/core/scene.h"
#include "platform/physics/physics.h"

namespace cb {

inline btVector3 bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline glm::vec3 gl(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
inline btQuaternion bt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat gl(const btQuaternion& q) {
  return glm::quat(float(q.w()), float(q.x()), float(q.y()), float(q.z()));
}

inline glm::vec3 lossyScale(const glm::mat4& m) {
  return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
}

inline btTransform poseOf(const Entity& e) {
  return btTransform(bt(glm::normalize(e.worldRotation())), bt(e.worldPosition()));
}

inline bool nearlyEqual(const glm::vec3& a, const glm::vec3& b) { return glm::length(a - b) < 1e-5f; }

// Kinematic bodies read their target pose from here at every step.
struct FollowMotionState : btMotionState {
  btTransform pose = btTransform::getIdentity();
  void getWorldTransform(btTransform& t) const override { t = pose; }
  void setWorldTransform(const btTransform&) override {}
};

struct RayFilter;  // a ray query's filter and closest hit (raycast.cpp)

// What a Bullet object's user pointer holds.
struct ObjRef {
  enum Kind { Static, Ghost, Body } kind = Static;
  ColliderProxy* col = nullptr;
  BodyProxy* body = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Proxies: what the world holds for each physics component.

struct ColliderProxy {
  enum Mode { None, Static, Ghost, InBody };
  Collider* c = nullptr;
  int id = 0;
  Mode mode = None;
  BodyProxy* owner = nullptr;
  BodyProxy* wantOwner = nullptr;
  std::unique_ptr<btCollisionShape> shape;
  std::vector<std::unique_ptr<btCollisionShape>> parts;
  std::unique_ptr<btTriangleMesh> mesh;
  glm::vec3 builtScale{-1.f};
  bool builtForBody = false;
  std::unique_ptr<btCollisionObject> obj;  // static object or ghost
  ObjRef ref;
  uint64_t version = ~0ull;
  int layer = -1;
  std::pair<uint64_t, size_t> ownerKey{~0ull, 0};  // hierarchy and body count wantOwner was found at
};

struct BodyProxy {
  RigidBody* rb = nullptr;
  CharacterController* cc = nullptr;
  Entity* e = nullptr;
  int id = 0;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btCapsuleShape> capsule;
  std::unique_ptr<btRigidBody> body;
  FollowMotionState ms;
  std::vector<ColliderProxy*> children;
  std::vector<uint64_t> childVersions;
  bool shapeDirty = true;
  bool inWorld = false;
  bool builtKinematic = false;
  glm::vec3 builtCom{0.f};
  int layer = -1;
  uint64_t version = ~0ull;
  ObjRef ref;
  float ccRadius = -1, ccHeight = -1;
  btRigidBody* ignoring = nullptr;  // the body this one rides in (a passenger in the bus)
  BodyProxy* carrier = nullptr;     // the body above this one's entity, as of carrierKey
  std::pair<uint64_t, size_t> carrierKey{~0ull, 0};
  // What applySettings last handed Bullet (valid until setMassProps runs again).
  struct Settings {
    bool useGravity, kinematic;
    glm::vec3 gravity, freezePosition, freezeRotation;
    float drag, angularDrag;
    bool operator==(const Settings&) const = default;
  };
  std::optional<Settings> applied;

  bool kinematic() const { return cc || rb->kinematic; }
  bool dynamic() const { return !kinematic(); }
  glm::vec3 com() const { return rb ? rb->centerOfMass : glm::vec3(0.f); }
};

// Pairs of entities in touch, keyed by entity ids so that events go out in a fixed order.
struct PairRecord {
  Entity* a = nullptr;  // the zone's entity (zones) / one side's identity (contacts)
  Entity* b = nullptr;
  Entity* aBody = nullptr;              // extra recipient on a's side (a zone under a body)
  std::vector<Entity*> aExtra, bExtra;  // colliders below a body that took part
  bool touching = false;                // contacts: a point within touching distance this step
};
using PairKey = std::pair<int, int>;
using PairMap = std::map<PairKey, PairRecord>;

// Static scenery and zones only move when code moves them, and followCollider then refreshes
// their bounds (refreshAabb). Bullet's own pass over every object at each step would recompute
// the same bounds for all the others: for the broadphase that is a no-op, save that it keeps
// each object listed as just updated, so that none ever moves to the tree of resting objects.
// Here the unmoved ones sit instead on a list of their own, behind a head that never moves
// (Bullet unlinks an object from a stage list through its neighbours unless it is the list's
// head), where the broadphase neither updates nor moves them: it ends up exactly as after the
// full pass, and the walk through the world is left to the bodies.
struct World : btDiscreteDynamicsWorld {
  World(btDispatcher* d, btDbvtBroadphase* bp, btConstraintSolver* s, btCollisionConfiguration* c)
      : btDiscreteDynamicsWorld(d, bp, s, c), dbvt(bp) {}
  // Objects still in the world go back onto stage lists before Bullet's destructor drops them.
  ~World() override {
    while (btDbvtProxy* p = head.links[1]) {
      unlink(p);
      btDbvtProxy*& root = dbvt->m_stageRoots[p->stage];
      p->links[0] = nullptr;
      p->links[1] = root;
      if (root) root->links[0] = p;
      root = p;
    }
  }

  // An object's userIndex2: its bounds want a full pass (Bullet's default, -1), its stored
  // bounds are current but it is on a stage list, or it rests on the list here. Bodies are
  // never resting; kCurrent tells follow() that a kinematic body, which only moves inside the
  // step, still has the bounds the last pass gave it.
  static constexpr int kCurrent = 1, kResting = 2;

  void refreshAabb(btCollisionObject* o) {
    updateSingleAabb(o);  // also puts it back on the broadphase's current stage
    o->setUserIndex2(kCurrent);
  }

  void updateAabbs() override {
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
      btCollisionObject* o = m_collisionObjects[i];
      if (o->getInternalType() == btCollisionObject::CO_RIGID_BODY) {
        refreshAabb(o);
        continue;
      }
      int state = o->getUserIndex2();
      if (state == kResting) continue;
      if (state != kCurrent) refreshAabb(o);
      rest(static_cast<btDbvtProxy*>(o->getBroadphaseHandle()));
      o->setUserIndex2(kResting);
    }
  }

  // --- rays over a few layers
  // Objects in the world by layer (their broadphase group is that layer's bit), so that a ray
  // looking for cars need not walk the whole tree of scenery.
  void addCollisionObject(btCollisionObject* o, int group, int mask) override {
    btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
    track(o);
  }
  void addRigidBody(btRigidBody* b, int group, int mask) override {
    btDiscreteDynamicsWorld::addRigidBody(b, group, mask);
    track(b);
  }
  void removeRigidBody(btRigidBody* b) override {
    untrack(b);
    btDiscreteDynamicsWorld::removeRigidBody(b);
  }
  void removeCollisionObject(btCollisionObject* o) override {
    untrack(o);
    btDiscreteDynamicsWorld::removeCollisionObject(o);
  }

  // Hands `cb` every object in `layers` whose broadphase box the ray meets, in the order
  // btDbvtBroadphase::rayTest would (each set's tree depth first, second child first; a leaf
  // is reached exactly when its own box passes, its ancestors' boxes holding it). False, with
  // nothing done, when the layers hold too many objects for that to pay.
  bool rayTestLayers(const btVector3& from, uint32_t layers, btBroadphaseRayCallback& cb) {
    size_t n = 0;
    for (int l = 0; l < 32; ++l)
      if (layers >> l & 1u) n += byLayer[l].size();
    if (n > kMaxRayCandidates || untracked) return false;
    met.clear();
    const btVector3 zero(0, 0, 0);
    for (int l = 0; l < 32; ++l) {
      if (!(layers >> l & 1u)) continue;
      for (btDbvtProxy* p : byLayer[l]) {
        btVector3 bounds[2] = {p->leaf->volume.Mins() - zero, p->leaf->volume.Maxs() - zero};
        btScalar tmin = 1;
        if (btRayAabb2(from, cb.m_rayDirectionInverse, cb.m_signs, bounds, tmin, 0, cb.m_lambda_max))
          met.push_back(p);
      }
    }
    // Walk order: fixed set after the dynamic one, then the first node where the root paths part.
    auto before = [this](const btDbvtProxy* a, const btDbvtProxy* b) {
      bool fa = a->stage == btDbvtBroadphase::STAGECOUNT, fb = b->stage == btDbvtBroadphase::STAGECOUNT;
      if (fa != fb) return fb;
      pathA.clear();
      pathB.clear();
      for (const btDbvtNode* x = a->leaf; x; x = x->parent) pathA.push_back(x);
      for (const btDbvtNode* x = b->leaf; x; x = x->parent) pathB.push_back(x);
      size_t na = pathA.size(), nb = pathB.size();
      while (na > 1 && nb > 1 && pathA[na - 2] == pathB[nb - 2]) --na, --nb;
      if (na < 2 || nb < 2) return false;
      return pathA[na - 2] == pathA[na - 1]->childs[1];
    };
    for (size_t i = 1; i < met.size(); ++i)
      for (size_t j = i; j > 0 && before(met[j], met[j - 1]); --j) std::swap(met[j], met[j - 1]);
    for (btDbvtProxy* p : met) cb.process(p);
    return true;
  }

 private:
  static constexpr size_t kMaxRayCandidates = 96;
  void track(btCollisionObject* o) {
    if (o->getUserIndex3() >= 0) return;
    int g = o->getBroadphaseHandle() ? o->getBroadphaseHandle()->m_collisionFilterGroup : 0;
    if (g == 0) {
      o->setUserIndex3(32);
      return;
    }
    int l = __builtin_ctz(uint32_t(g));
    if (uint32_t(g) != 1u << l) {  // more than one layer: rays go the long way
      ++untracked;
      o->setUserIndex3(33);
      return;
    }
    byLayer[l].push_back(static_cast<btDbvtProxy*>(o->getBroadphaseHandle()));
    o->setUserIndex3(l);
  }
  void untrack(btCollisionObject* o) {
    int l = o->getUserIndex3();
    if (l < 0) return;
    if (l < 32)
      byLayer[l].erase(std::find(byLayer[l].begin(), byLayer[l].end(), o->getBroadphaseHandle()));
    else if (l == 33)
      --untracked;
    o->setUserIndex3(-1);
  }

  std::vector<btDbvtProxy*> byLayer[32];  // broadphase handles, fixed while in the world
  int untracked = 0;
  std::vector<btDbvtProxy*> met;
  std::vector<const btDbvtNode*> pathA, pathB;

  // Off its stage list (the same unlinking as Bullet's) and onto the resting one.
  void unlink(btDbvtProxy* p) {
    if (p->links[0])
      p->links[0]->links[1] = p->links[1];
    else
      dbvt->m_stageRoots[p->stage] = p->links[1];
    if (p->links[1]) p->links[1]->links[0] = p->links[0];
  }
  void rest(btDbvtProxy* p) {
    unlink(p);
    p->links[0] = &head;
    p->links[1] = head.links[1];
    if (head.links[1]) head.links[1]->links[0] = p;
    head.links[1] = p;
  }

  btDbvtBroadphase* dbvt;
  btDbvtProxy head{btVector3(0, 0, 0), btVector3(0, 0, 0), nullptr, 0, 0};
};

// Bullet's default pools hold 4096 contact manifolds and as many collision algorithms, 4.4 MB
// written through when made. A level keeps about 30 manifolds and 55 algorithms alive at once;
// past the pools Bullet takes more from the heap, so a crowded moment only costs an allocation.
inline btDefaultCollisionConstructionInfo poolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 256;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
  return info;
}

struct PhysicsWorld::Impl {
  PhysicsWorld* self = nullptr;
  btDefaultCollisionConfiguration config{poolSizes()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btGhostPairCallback ghostCallback;
  std::unique_ptr<World> world;

  struct Filter : btOverlapFilterCallback {
    // Layer matrix, and no pairs between two non-moving solids (Bullet gives them no response
    // anyway). Zones see bodies and characters; a zone of its own (no body above it) does not
    // see static scenery, like a typical engine.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask)) return false;
      if (!(p1->m_collisionFilterGroup & p0->m_collisionFilterMask)) return false;
      auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
      auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
      bool ghost0 = !o0->hasContactResponse(), ghost1 = !o1->hasContactResponse();
      if (ghost0 && ghost1) return false;
      if (ghost1) {
        std::swap(o0, o1);
        ghost0 = true;
      }
      if (ghost0) return zoneSees(*o0, *o1);
      return !o0->isStaticOrKinematicObject() || !o1->isStaticOrKinematicObject();
    }
    static bool zoneSees(const btCollisionObject& zone, const btCollisionObject& other) {
      auto* z = static_cast<const ObjRef*>(zone.getUserPointer());
      auto* o = static_cast<const ObjRef*>(other.getUserPointer());
      if (!z || !o) return false;
      return o->kind != ObjRef::Static || (z->col && z->col->wantOwner);
    }
  } filter;

  Scene* scene = nullptr;
  size_t scanned = 0;
  std::vector<std::unique_ptr<ColliderProxy>> colliders;
  std::vector<std::unique_ptr<BodyProxy>> bodies;
  std::unordered_map<Entity*, int> ids;
  std::unordered_map<const Entity*, BodyProxy*> bodyOf;  // entity -> its RigidBody/CharacterController proxy
  PairMap zones, contacts;
  std::vector<btActionInterface*> actions;
  // What was switched on at the last full pass, in content order: colliders that were active
  // and bodies in the world. Nothing else can need work until something is switched on or off,
  // re-parented or added (liveKey).
  std::vector<ColliderProxy*> liveColliders;
  std::vector<ColliderProxy*> liveLoose;  // those of them standing on their own: scenery and zones
  std::vector<BodyProxy*> liveBodies;
  std::tuple<uint64_t, std::pair<uint64_t, size_t>, size_t, size_t> liveKey;
  bool liveValid = false;

  Impl() {
    world = std::make_unique<World>(&dispatcher, &broadphase, &solver, &config);
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostCallback);
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    world->getSolverInfo().m_numIterations = 10;
  }

  // The functions declared `inline` below are defined in, and called only from, the file their
  // group names, so that the compiler can still fold them into their callers there.

  int idOf(Entity* e) {
    auto it = ids.find(e);
    if (it != ids.end()) return it->second;
    int id = int(ids.size());
    ids[e] = id;
    return id;
  }

  uint32_t group(int layer) const { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; }
  uint32_t mask(int layer) const { return layer >= 0 && layer < 32 ? self->masks_[layer] : 0u; }

  // Scanning and clearing (physics_world.cpp).
  void scan();
  inline void addBody(RigidBody* rb, CharacterController* cc);
  inline void clear();

  // Nearest body up the hierarchy, the collider's own entity first.
  std::pair<uint64_t, size_t> ownersKey() const { return {Entity::hierarchyEpoch(), bodyOf.size()}; }

  BodyProxy* findOwner(const Entity* e) const {
    for (; e; e = e->parent()) {
      auto it = bodyOf.find(e);
      if (it != bodyOf.end()) return it->second;
    }
    return nullptr;
  }

  // Shapes (collision_shapes.cpp).
  inline std::unique_ptr<btCollisionShape> primitive(const std::string& mesh, glm::vec3 s,
                                                     btTransform* offset);
  void buildShape(ColliderProxy& p, glm::vec3 scale, bool forBody);
  void rebuildShape(BodyProxy& b);

  static glm::vec3 centerOffset(const ColliderProxy& p) {
    const std::string& k = p.c->shape;
    if (k == "mesh" || k == "compound") return glm::vec3(0.f);
    return p.c->center * p.builtScale;
  }

  btTransform colliderPose(ColliderProxy& p) {
    Entity& e = p.c->entity();
    btTransform t = poseOf(e);
    btTransform off(btQuaternion::getIdentity(), bt(centerOffset(p)));
    return t * off;
  }

  // Pose of the collider relative to its body's centre of mass.
  btTransform childPose(BodyProxy& b, ColliderProxy& p) {
    btTransform bodyT = poseOf(*b.e) * btTransform(btQuaternion::getIdentity(), bt(b.com()));
    return bodyT.inverse() * colliderPose(p);
  }

  btCollisionShape* shapeOf(BodyProxy& b) {
    return b.cc ? static_cast<btCollisionShape*>(b.capsule.get()) : b.compound.get();
  }

  // Characters stay upright whatever their entity's rotation.
  static glm::vec3 capsuleCentre(const CharacterController& cc) {
    const Entity& e = cc.entity();
    return e.worldPosition() + e.worldRotation() * (cc.center * lossyScale(e.worldMatrix()));
  }

  // Colliders and the sync pass (collider_sync.cpp).
  inline void detach(ColliderProxy& p);
  inline void attachLoose(ColliderProxy& p, ColliderProxy::Mode mode);
  static inline ColliderProxy::Mode wantedMode(const ColliderProxy& p, BodyProxy*& owner);
  inline void syncCollider(ColliderProxy& p);
  inline void keepLoose(ColliderProxy& p);
  void sync();
  inline void listLoose();
  inline bool syncLiveCollider(ColliderProxy& p);

  // Here rather than in collider_sync.cpp: writeBack also runs it, for every loose collider at
  // every step.
  void followCollider(ColliderProxy& p) {
    Entity& e = p.c->entity();
    if (e.transformVersion() == p.version) return;
    p.version = e.transformVersion();
    glm::vec3 scale = lossyScale(e.worldMatrix());
    if (!nearlyEqual(scale, p.builtScale)) {
      buildShape(p, scale, false);
      p.obj->setCollisionShape(p.shape.get());
    }
    p.obj->setWorldTransform(colliderPose(p));
    world->refreshAabb(p.obj.get());
  }

  // Bodies (body_sync.cpp).
  inline btTransform targetPose(BodyProxy& b);
  inline void setMassProps(BodyProxy& b);

  void removeBody(BodyProxy& b) {
    if (b.inWorld) world->removeRigidBody(b.body.get());
    b.inWorld = false;
  }

  inline void addBody(BodyProxy& b);
  inline void reapplySettings(BodyProxy& b);
  inline void applySettings(BodyProxy& b);
  inline void placeBody(BodyProxy& b);
  void syncBody(BodyProxy& b);
  inline void follow(BodyProxy& b);
  void writeBack();

  // Zone and contact events (zone_contact_events.cpp).
  Entity* identity(const ObjRef& r) const {
    if (r.kind == ObjRef::Body) return r.body->e;
    return &r.col->c->entity();
  }

  // The collider of `r` that a contact point's child index names (nullptr if none).
  Collider* childCollider(const ObjRef& r, int index) const {
    if (r.kind != ObjRef::Body) return r.col->c;
    BodyProxy& b = *r.body;
    if (b.cc) return nullptr;
    if (index >= 0 && size_t(index) < b.children.size()) return b.children[index]->c;
    if (b.children.size() == 1) return b.children[0]->c;
    return nullptr;
  }

  static inline void addExtra(std::vector<Entity*>& v, Entity* e, Entity* identity);
  void gatherZones(PairMap& out);
  void gatherContacts(PairMap& out);
  inline void sendZone(Entity& self, Entity& other, Engine::ZoneEvent ev);
  inline void sendContact(Entity& self, Entity& other);
  inline void zoneEvent(const PairRecord& r, Engine::ZoneEvent ev);
  void deliver(PairMap& curZones, PairMap& curContacts);

  // Characters (character_sweep.cpp).
  struct SweepFilter;
  inline float sweep(BodyProxy& b, const glm::vec3& from, const glm::vec3& to, glm::vec3& normal);
  inline void moveCharacter(CharacterController& cc, const glm::vec3& vel, float dt);

  // Rays (raycast.cpp).
  RaycastHit hitOf(const RayFilter& cb, const glm::vec3& from, const glm::vec3& to) const;
};

inline PhysicsWorld* worldOf(const Component& c) { return c.engine().service<PhysicsWorld>(); }

}  // namespace cb
