#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "platform/core/errors.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/visual.h"
#include "platform/physics/physics.h"

namespace cb {

namespace {

btVector3 bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
glm::vec3 gl(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
btQuaternion bt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
glm::quat gl(const btQuaternion& q) { return glm::quat(float(q.w()), float(q.x()), float(q.y()), float(q.z())); }

glm::vec3 lossyScale(const glm::mat4& m) {
  return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
}

btTransform poseOf(const Entity& e) {
  return btTransform(bt(glm::normalize(e.worldRotation())), bt(e.worldPosition()));
}

bool nearlyEqual(const glm::vec3& a, const glm::vec3& b) { return glm::length(a - b) < 1e-5f; }

// Kinematic bodies read their target pose from here at every step.
struct FollowMotionState : btMotionState {
  btTransform pose = btTransform::getIdentity();
  void getWorldTransform(btTransform& t) const override { t = pose; }
  void setWorldTransform(const btTransform&) override {}
};

}  // namespace

struct RayFilter : btCollisionWorld::ClosestRayResultCallback {
  uint32_t layers;
  bool triggers;
  int child = -1;
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
  }
  RayFilter(const btVector3& a, const btVector3& b, uint32_t l, bool t) : ClosestRayResultCallback(a, b), layers(l), triggers(t) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    if (!(uint32_t(p->m_collisionFilterGroup) & layers)) return false;
    auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
    if (!triggers && !o->hasContactResponse()) return false;
    return o->getUserPointer() != nullptr;
  }
};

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
  Entity* aBody = nullptr;  // extra recipient on a's side (a zone under a body)
  std::vector<Entity*> aExtra, bExtra;  // colliders below a body that took part
  bool touching = false;                 // contacts: a point within touching distance this step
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
        if (btRayAabb2(from, cb.m_rayDirectionInverse, cb.m_signs, bounds, tmin, 0, cb.m_lambda_max)) met.push_back(p);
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
    if (l < 32) byLayer[l].erase(std::find(byLayer[l].begin(), byLayer[l].end(), o->getBroadphaseHandle()));
    else if (l == 33) --untracked;
    o->setUserIndex3(-1);
  }

  std::vector<btDbvtProxy*> byLayer[32];  // broadphase handles, fixed while in the world
  int untracked = 0;
  std::vector<btDbvtProxy*> met;
  std::vector<const btDbvtNode*> pathA, pathB;

  // Off its stage list (the same unlinking as Bullet's) and onto the resting one.
  void unlink(btDbvtProxy* p) {
    if (p->links[0]) p->links[0]->links[1] = p->links[1];
    else dbvt->m_stageRoots[p->stage] = p->links[1];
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
namespace {
btDefaultCollisionConstructionInfo poolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 256;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
  return info;
}
}  // namespace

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

  int idOf(Entity* e) {
    auto it = ids.find(e);
    if (it != ids.end()) return it->second;
    int id = int(ids.size());
    ids[e] = id;
    return id;
  }

  uint32_t group(int layer) const { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; }
  uint32_t mask(int layer) const { return layer >= 0 && layer < 32 ? self->masks_[layer] : 0u; }

  // ------------------------------------------------------------------- scanning
  void scan() {
    if (!scene) return;
    auto& comps = scene->components();
    for (; scanned < comps.size(); ++scanned) {
      Component* c = comps[scanned];
      if (auto* col = as<Collider>(c)) {
        auto p = std::make_unique<ColliderProxy>();
        p->c = col;
        p->id = idOf(&col->entity());
        p->ref.kind = ObjRef::Static;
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

  void addBody(RigidBody* rb, CharacterController* cc) {
    auto p = std::make_unique<BodyProxy>();
    p->rb = rb;
    p->cc = cc;
    p->e = rb ? &rb->entity() : &cc->entity();
    p->id = idOf(p->e);
    p->ref.kind = ObjRef::Body;
    p->ref.body = p.get();
    if (rb) rb->proxy_ = p.get();
    else cc->proxy_ = p.get();
    if (!bodyOf.count(p->e)) bodyOf[p->e] = p.get();
    bodies.push_back(std::move(p));
  }

  // Nearest body up the hierarchy, the collider's own entity first.
  std::pair<uint64_t, size_t> ownersKey() const { return {Entity::hierarchyEpoch(), bodyOf.size()}; }

  BodyProxy* findOwner(const Entity* e) const {
    for (; e; e = e->parent()) {
      auto it = bodyOf.find(e);
      if (it != bodyOf.end()) return it->second;
    }
    return nullptr;
  }

  // ------------------------------------------------------------------- shapes
  std::unique_ptr<btCollisionShape> primitive(const std::string& mesh, glm::vec3 s, btTransform* offset) {
    s = glm::max(s, glm::vec3(1e-3f));
    *offset = btTransform::getIdentity();
    if (mesh == "sphere") return std::make_unique<btSphereShape>(std::max({s.x, s.y, s.z}) * 0.5f);
    if (mesh == "cylinder") return std::make_unique<btCylinderShape>(bt(s * 0.5f));
    if (mesh == "wheel") return std::make_unique<btCylinderShapeX>(bt(s * 0.5f));
    if (mesh == "capsule") {
      float r = std::max(s.x, s.z) * 0.5f;
      return std::make_unique<btCapsuleShape>(r, std::max(0.f, s.y - 2 * r));
    }
    if (mesh == "cone") return std::make_unique<btConeShape>(std::max(s.x, s.z) * 0.5f, s.y);
    if (mesh == "plane") {
      offset->setOrigin(btVector3(0, -0.05f, 0));
      return std::make_unique<btBoxShape>(btVector3(s.x * 0.5f, 0.05f, s.z * 0.5f));
    }
    return std::make_unique<btBoxShape>(bt(s * 0.5f));
  }

  // Builds the collider's shape at the given world scale. The shape's own centre offset is
  // folded into the object's transform by the caller (centerOffset).
  void buildShape(ColliderProxy& p, glm::vec3 scale, bool forBody) {
    Collider& c = *p.c;
    p.parts.clear();
    p.mesh.reset();
    p.shape.reset();
    float maxS = std::max({scale.x, scale.y, scale.z});
    const std::string& kind = c.shape;
    if (kind == "sphere") {
      p.shape = std::make_unique<btSphereShape>(std::max(1e-3f, c.radius * maxS));
    } else if (kind == "capsule") {
      float r = std::max(1e-3f, c.radius * std::max(scale.x, scale.z));
      p.shape = std::make_unique<btCapsuleShape>(r, std::max(0.f, c.height * scale.y - 2 * r));
    } else if (kind == "mesh" && !c.vertices.empty()) {
      if (forBody) {
        auto hull = std::make_unique<btConvexHullShape>();
        for (auto& v : c.vertices) hull->addPoint(bt(v * scale), false);
        hull->recalcLocalAabb();
        p.shape = std::move(hull);
      } else {
        p.mesh = std::make_unique<btTriangleMesh>();
        for (size_t i = 0; i + 2 < c.indices.size(); i += 3) {
          auto at = [&](int k) {
            int idx = c.indices[i + k];
            return idx >= 0 && size_t(idx) < c.vertices.size() ? c.vertices[idx] * scale : glm::vec3(0.f);
          };
          p.mesh->addTriangle(bt(at(0)), bt(at(1)), bt(at(2)));
        }
        if (p.mesh->getNumTriangles() == 0) p.shape = std::make_unique<btBoxShape>(btVector3(0.01f, 0.01f, 0.01f));
        else p.shape = std::make_unique<btBvhTriangleMeshShape>(p.mesh.get(), true);
      }
    } else if (kind == "mesh" || kind == "compound") {
      auto compound = std::make_unique<btCompoundShape>();
      glm::mat4 inv = glm::inverse(glm::translate(glm::mat4(1.f), c.entity().worldPosition()) *
                                   glm::mat4_cast(c.entity().worldRotation()));
      auto addRenderer = [&](Entity& e) {
        auto* mr = e.get<MeshRenderer>();
        if (!mr) return;
        glm::mat4 w = e.worldMatrix();
        glm::vec3 s = lossyScale(w) * mr->size;
        btTransform off;
        auto part = primitive(mr->mesh, s, &off);
        glm::mat4 rel = inv * w;
        glm::quat q = glm::normalize(glm::quat_cast(glm::mat3(glm::vec3(rel[0]) / std::max(1e-6f, glm::length(glm::vec3(rel[0]))),
                                                              glm::vec3(rel[1]) / std::max(1e-6f, glm::length(glm::vec3(rel[1]))),
                                                              glm::vec3(rel[2]) / std::max(1e-6f, glm::length(glm::vec3(rel[2]))))));
        btTransform t(bt(q), bt(glm::vec3(rel[3])));
        compound->addChildShape(t * off, part.get());
        p.parts.push_back(std::move(part));
      };
      std::function<void(Entity&)> walk = [&](Entity& e) {
        if (!e.activeInHierarchy()) return;
        addRenderer(e);
        if (kind == "compound")
          for (auto* ch : e.children()) walk(*ch);
      };
      walk(c.entity());
      if (p.parts.empty()) {
        auto part = std::make_unique<btBoxShape>(bt(glm::max(c.size * scale * 0.5f, glm::vec3(1e-3f))));
        compound->addChildShape(btTransform::getIdentity(), part.get());
        p.parts.push_back(std::move(part));
      }
      p.shape = std::move(compound);
    } else {
      p.shape = std::make_unique<btBoxShape>(bt(glm::max(c.size * scale * 0.5f, glm::vec3(1e-3f))));
    }
    p.builtScale = scale;
    p.builtForBody = forBody;
  }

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

  // ------------------------------------------------------------------- colliders
  void detach(ColliderProxy& p) {
    if (p.mode == ColliderProxy::Static || p.mode == ColliderProxy::Ghost) {
      if (p.obj) world->removeCollisionObject(p.obj.get());
      p.obj.reset();
    } else if (p.mode == ColliderProxy::InBody && p.owner) {
      p.owner->shapeDirty = true;
    }
    p.mode = ColliderProxy::None;
    p.owner = nullptr;
  }

  void attachLoose(ColliderProxy& p, ColliderProxy::Mode mode) {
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
  static ColliderProxy::Mode wantedMode(const ColliderProxy& p, BodyProxy*& owner) {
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

  void syncCollider(ColliderProxy& p) {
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
      if (want == ColliderProxy::Static || want == ColliderProxy::Ghost) attachLoose(p, want);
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
  void keepLoose(ColliderProxy& p) {
    Entity& e = p.c->entity();
    if (e.layer != p.layer) {
      world->removeCollisionObject(p.obj.get());
      p.layer = e.layer;
      world->addCollisionObject(p.obj.get(), int(group(p.layer)), int(mask(p.layer)));
      p.obj->setUserIndex2(-1);  // entered without the contact margin: the next pass adds it
    }
    followCollider(p);
  }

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

  // ------------------------------------------------------------------- bodies
  // Pose of the collider relative to its body's centre of mass.
  btTransform childPose(BodyProxy& b, ColliderProxy& p) {
    btTransform bodyT = poseOf(*b.e) * btTransform(btQuaternion::getIdentity(), bt(b.com()));
    return bodyT.inverse() * colliderPose(p);
  }

  void rebuildShape(BodyProxy& b) {
    b.shapeDirty = false;
    if (b.cc) {
      glm::vec3 s = lossyScale(b.e->worldMatrix());
      float r = std::max(0.01f, b.cc->radius * std::max(s.x, s.z));
      float h = std::max(0.f, b.cc->height * s.y - 2 * r);
      b.capsule = std::make_unique<btCapsuleShape>(r, h);
      b.ccRadius = b.cc->radius;
      b.ccHeight = b.cc->height;
      return;
    }
    b.children.clear();
    for (auto& cp : colliders)
      if (cp->mode == ColliderProxy::InBody && cp->owner == &b) b.children.push_back(cp.get());
    auto compound = std::make_unique<btCompoundShape>();
    b.childVersions.clear();
    for (auto* cp : b.children) {
      glm::vec3 scale = lossyScale(cp->c->entity().worldMatrix());
      if (!cp->shape || !cp->builtForBody || !nearlyEqual(scale, cp->builtScale)) buildShape(*cp, scale, true);
      compound->addChildShape(childPose(b, *cp), cp->shape.get());
      b.childVersions.push_back(cp->c->entity().transformVersion());
    }
    b.compound = std::move(compound);
    b.builtCom = b.com();
  }

  btCollisionShape* shapeOf(BodyProxy& b) { return b.cc ? static_cast<btCollisionShape*>(b.capsule.get()) : b.compound.get(); }

  // Characters stay upright whatever their entity's rotation.
  static glm::vec3 capsuleCentre(const CharacterController& cc) {
    const Entity& e = cc.entity();
    return e.worldPosition() + e.worldRotation() * (cc.center * lossyScale(e.worldMatrix()));
  }

  btTransform targetPose(BodyProxy& b) {
    if (b.cc) return btTransform(btQuaternion::getIdentity(), bt(capsuleCentre(*b.cc)));
    return poseOf(*b.e) * btTransform(btQuaternion::getIdentity(), bt(b.com()));
  }

  void setMassProps(BodyProxy& b) {
    btRigidBody& body = *b.body;
    b.applied.reset();  // mass props reset the gravity force: settings go in again
    int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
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
      if (!b.children.empty()) b.compound->calculateLocalInertia(m, inertia);
      else inertia = btVector3(m, m, m) * 0.1f;
      body.setMassProps(m, inertia);
      if (body.getActivationState() != DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
      body.activate(true);
    }
    body.updateInertiaTensor();
    b.builtKinematic = b.kinematic();
  }

  void removeBody(BodyProxy& b) {
    if (b.inWorld) world->removeRigidBody(b.body.get());
    b.inWorld = false;
  }

  void addBody(BodyProxy& b) {
    int layer = b.e->layer;
    b.layer = layer;
    bool empty = b.rb && b.children.empty();
    world->addRigidBody(b.body.get(), empty ? 0 : int(group(layer)), empty ? 0 : int(mask(layer)));
    b.body->setUserIndex2(-1);  // entered without the contact margin
    b.inWorld = true;
    applySettings(b);
  }

  // applySettings when anything it reads changed since it last ran.
  void reapplySettings(BodyProxy& b) {
    if (!b.rb) return applySettings(b);
    RigidBody& rb = *b.rb;
    BodyProxy::Settings now{rb.useGravity, b.kinematic(), self->gravity_, rb.freezePosition, rb.freezeRotation,
                            rb.drag, rb.angularDrag};
    if (b.applied && *b.applied == now) return;
    applySettings(b);
    b.applied = now;
  }

  void applySettings(BodyProxy& b) {
    btRigidBody& body = *b.body;
    if (b.rb) {
      RigidBody& rb = *b.rb;
      body.setGravity(rb.useGravity && !b.kinematic() ? bt(self->gravity_) : btVector3(0, 0, 0));
      body.setLinearFactor(btVector3(rb.freezePosition.x != 0 ? 0 : 1, rb.freezePosition.y != 0 ? 0 : 1, rb.freezePosition.z != 0 ? 0 : 1));
      body.setAngularFactor(btVector3(rb.freezeRotation.x != 0 ? 0 : 1, rb.freezeRotation.y != 0 ? 0 : 1, rb.freezeRotation.z != 0 ? 0 : 1));
      // Drag d loses the fraction 1 - e^-d of the speed per second.
      body.setDamping(std::clamp(1.f - std::exp(-std::max(0.f, rb.drag)), 0.f, 1.f),
                      std::clamp(1.f - std::exp(-std::max(0.f, rb.angularDrag)), 0.f, 1.f));
    } else {
      body.setGravity(btVector3(0, 0, 0));
    }
  }

  void placeBody(BodyProxy& b) {
    b.body->setUserIndex2(-1);
    btTransform t = targetPose(b);
    b.body->setWorldTransform(t);
    b.body->setInterpolationWorldTransform(t);
    b.ms.pose = t;
    b.version = b.e->transformVersion();
  }

  void syncBody(BodyProxy& b) {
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
        if ((t.getOrigin() - old.getOrigin()).length2() > 1e-8f || t.getRotation().angleShortestPath(old.getRotation()) > 1e-4f) {
          b.compound->updateChildTransform(int(i), t, true);
          b.body->setUserIndex2(-1);
        }
      }
    }
    follow(b);
  }

  // Code moved the entity: a teleport for dynamic bodies, the next target for kinematic ones.
  void follow(BodyProxy& b) {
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
  void writeBack() {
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
          for (size_t i = 0; i < bp->children.size(); ++i) bp->childVersions[i] = bp->children[i]->c->entity().transformVersion();
      }
    // Zones and loose colliders below moved bodies follow them before overlaps are read.
    for (auto* cp : liveLoose) followCollider(*cp);
  }

  void sync() {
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

  void listLoose() {
    liveLoose.clear();
    for (auto* cp : liveColliders)
      if (cp->obj && (cp->mode == ColliderProxy::Static || cp->mode == ColliderProxy::Ghost)) liveLoose.push_back(cp);
  }

  // syncCollider for a collider that was active at the last full pass, with nothing switched
  // or re-parented since: only its trigger flag, layer and transform can have changed. False
  // when its mode changed.
  bool syncLiveCollider(ColliderProxy& p) {
    BodyProxy* owner = nullptr;
    ColliderProxy::Mode want = wantedMode(p, owner);
    if (want != p.mode || owner != p.owner) {
      syncCollider(p);
      return false;
    }
    if (p.mode == ColliderProxy::Static || p.mode == ColliderProxy::Ghost) keepLoose(p);
    return true;
  }

  // ------------------------------------------------------------------- events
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

  static void addExtra(std::vector<Entity*>& v, Entity* e, Entity* identity) {
    if (!e || e == identity) return;
    if (std::find(v.begin(), v.end(), e) == v.end()) v.push_back(e);
  }

  void gatherZones(PairMap& out) {
    btManifoldArray manifolds;
    for (auto* cp : liveLoose) {
      if (cp->mode != ColliderProxy::Ghost) continue;
      auto* ghost = static_cast<btPairCachingGhostObject*>(cp->obj.get());
      Entity* zone = &cp->c->entity();
      BodyProxy* zoneOwner = cp->wantOwner;
      btHashedOverlappingPairCache* cache = ghost->getOverlappingPairCache();
      dispatcher.dispatchAllCollisionPairs(cache, world->getDispatchInfo(), &dispatcher);
      btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
      for (int i = 0; i < pairs.size(); ++i) {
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
            if (pt.getDistance() >= 0) continue;
            Entity* id = identity(*ref);
            PairRecord& rec = out[{idOf(zone), idOf(id)}];
            rec.a = zone;
            rec.b = id;
            rec.aBody = zoneOwner && zoneOwner->e != zone ? zoneOwner->e : nullptr;
            Collider* col = childCollider(*ref, ghostIs0 ? pt.m_index1 : pt.m_index0);
            if (col) addExtra(rec.bExtra, &col->entity(), id);
          }
        }
      }
    }
  }

  void gatherContacts(PairMap& out) {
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
        bool touching = pt.getDistance() <= 0.01f;
        Entity* a = identity(*r0);
        Entity* b = identity(*r1);
        int ia = idOf(a), ib = idOf(b);
        Collider* ca = childCollider(*r0, pt.m_index0);
        Collider* cb = childCollider(*r1, pt.m_index1);
        if (ia > ib) {
          std::swap(a, b);
          std::swap(ia, ib);
          std::swap(ca, cb);
        }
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
  void sendZone(Entity& self, Entity& other, Engine::ZoneEvent ev) {
    if (!self.activeInHierarchy()) return;
    Engine& eng = this->self->engine_;
    auto& comps = self.components();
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
  void sendContact(Entity& self, Entity& other) {
    if (!self.activeInHierarchy()) return;
    Engine& eng = this->self->engine_;
    auto& comps = self.components();
    for (size_t i = 0; i < comps.size(); ++i) {
      Component* c = comps[i].get();
      eng.guarded([&] { c->onContact(other); });
    }
  }

  void zoneEvent(const PairRecord& r, Engine::ZoneEvent ev) {
    self->engine_.deliverZone(*r.a, *r.b, ev);
    if (r.aBody && r.aBody != r.b) sendZone(*r.aBody, *r.b, ev);
    for (Entity* e : r.bExtra) sendZone(*e, *r.a, ev);
  }

  void deliver(PairMap& curZones, PairMap& curContacts) {
    PairMap oldZones = std::move(zones);
    zones = std::move(curZones);
    PairMap oldContacts = std::move(contacts);
    contacts = std::move(curContacts);
    // Events may switch things off; what they change is seen at the next step.
    for (auto& [key, rec] : zones)
      if (!oldZones.count(key)) zoneEvent(rec, Engine::ZoneEvent::Enter);
    for (auto& [key, rec] : zones) zoneEvent(rec, Engine::ZoneEvent::Stay);
    for (auto& [key, rec] : oldZones)
      if (!zones.count(key)) {
        // Extra recipients remembered from the last step (they may have left since).
        zoneEvent(rec, Engine::ZoneEvent::Exit);
      }
    for (auto& [key, rec] : contacts) {
      if (oldContacts.count(key)) continue;
      self->engine_.deliverContact(*rec.a, *rec.b);
      for (Entity* e : rec.aExtra) sendContact(*e, *rec.b);
      for (Entity* e : rec.bExtra) sendContact(*e, *rec.a);
    }
  }

  // ------------------------------------------------------------------- characters
  struct SweepFilter : btCollisionWorld::ClosestConvexResultCallback {
    const btCollisionObject* me = nullptr;
    const btCollisionObject* carrier = nullptr;
    btVector3 dir;
    SweepFilter(const btVector3& a, const btVector3& b) : ClosestConvexResultCallback(a, b), dir((b - a).normalized()) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
      auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
      if (o == me || o == carrier || !o->hasContactResponse() || !o->getUserPointer()) return false;
      return (p->m_collisionFilterGroup & m_collisionFilterMask) && (m_collisionFilterGroup & p->m_collisionFilterMask);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
      btVector3 n = normalInWorld ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      if (n.dot(dir) >= -1e-4f) return m_closestHitFraction;  // touching, but moving away from it
      return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
    }
  };

  // Sweeps the capsule; returns the fraction of the way it gets (1: free) and the hit normal.
  float sweep(BodyProxy& b, const glm::vec3& from, const glm::vec3& to, glm::vec3& normal) {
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
  void moveCharacter(CharacterController& cc, const glm::vec3& vel, float dt) {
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
        if (n.y < std::cos(glm::radians(cc.slopeLimit)) && n.y > 0.1f && f * down <= rise + 1e-4f) ground = false;
      } else {
        cur.y -= rise + fall;
      }
    }
    cc.grounded_ = ground;
    if (ground) cc.fallSpeed_ = 0;
    e.setWorldPosition(cur - offset);
  }

  RaycastHit hitOf(const RayFilter& cb, const glm::vec3& from, const glm::vec3& to) const;

  void clear() {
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
    ids.clear();
    bodyOf.clear();
    scanned = 0;
    scene = nullptr;
  }
};

// ---------------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>()) {
  impl_->self = this;
  resetLayerCollisions();
  impl_->world->setGravity(bt(gravity_));
  engine.provide<PhysicsWorld>(this);
  engine.addSystem(this);
}

PhysicsWorld::~PhysicsWorld() {
  impl_->clear();
  engine_.removeSystem(this);
  if (engine_.service<PhysicsWorld>() == this) engine_.provide<PhysicsWorld>(nullptr);
}

void PhysicsWorld::resetLayerCollisions() {
  for (auto& m : masks_) m = kAllLayers;
  refilter();
}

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
  return (masks_[a] >> b) & 1u;
}

// Filters are read when objects enter the world: put everything back in with the new masks.
void PhysicsWorld::refilter() {
  if (!impl_) return;
  for (auto& cp : impl_->colliders) cp->layer = -1;
  for (auto& bp : impl_->bodies) bp->layer = -1;
}

void PhysicsWorld::applySceneSettings(const nlohmann::json& settings) {
  resetLayerCollisions();
  if (!settings.is_object() || !settings.contains("physics")) return;
  const auto& ph = settings["physics"];
  if (!ph.is_object()) throw ContentError("settings/physics: expected an object");
  if (ph.contains("ignore")) {
    const auto& ig = ph["ignore"];
    if (!ig.is_array()) throw ContentError("settings/physics/ignore: expected an array of layer pairs [a, b]");
    for (size_t i = 0; i < ig.size(); ++i) {
      const auto& p = ig[i];
      auto bad = [&] {
        throw ContentError("settings/physics/ignore/" + std::to_string(i) + ": expected a pair of layers [a, b] from 0 to 31, got " + p.dump());
      };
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
    engine_.contentError((scene.sourceFile.empty() ? scene.name : scene.sourceFile) + ": " + e.what());
  }
  // Entities are not active until the scene wakes; what is active is picked up at the first
  // step. Scan now so that ids follow content order.
  impl_->scan();
}

void PhysicsWorld::sceneUnloading(Scene& scene) {
  if (&scene == impl_->scene) impl_->clear();
}

void PhysicsWorld::physicsStep(double dt) {
  if (!impl_->scene) return;
  impl_->sync();
  impl_->world->stepSimulation(btScalar(dt), 0);
  ++steps_;
  impl_->writeBack();
  PairMap zones, contacts;
  impl_->gatherZones(zones);
  impl_->gatherContacts(contacts);
  impl_->deliver(zones, contacts);
}

void PhysicsWorld::syncNow() {
  if (!impl_->scene) return;
  impl_->sync();
}

btDynamicsWorld* PhysicsWorld::native() const { return impl_->world.get(); }
void PhysicsWorld::addAction(btActionInterface* a) {
  impl_->world->addAction(a);
  impl_->actions.push_back(a);
}
void PhysicsWorld::removeAction(btActionInterface* a) {
  auto& v = impl_->actions;
  if (std::find(v.begin(), v.end(), a) == v.end()) return;
  v.erase(std::find(v.begin(), v.end(), a));
  impl_->world->removeAction(a);
}

int PhysicsWorld::bodyCount() const {
  int n = 0;
  for (auto& b : impl_->bodies) n += b->inWorld;
  return n;
}
int PhysicsWorld::zoneCount() const {
  int n = 0;
  for (auto& c : impl_->colliders) n += c->mode == ColliderProxy::Ghost;
  return n;
}

// ---------------------------------------------------------------------------------------------
// Raycast


// Bullet's own single-ray walk (btCollisionWorld::rayTest), handing each object the broadphase
// finds to every query in turn: the same objects in the same order as separate rays.
struct ManyRayCallback : btBroadphaseRayCallback {
  btTransform fromT, toT;
  RayFilter** filters;
  size_t count;
  ManyRayCallback(const btVector3& from, const btVector3& to, RayFilter** f, size_t n) : filters(f), count(n) {
    fromT.setIdentity();
    fromT.setOrigin(from);
    toT.setIdentity();
    toT.setOrigin(to);
    btVector3 dir = (to - from).normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0.0;
    }
    m_lambda_max = dir.dot(to - from);
  }
  bool process(const btBroadphaseProxy* proxy) override {
    auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
    for (size_t i = 0; i < count; ++i) {
      RayFilter& cb = *filters[i];
      if (cb.m_closestHitFraction == btScalar(0.f)) continue;
      if (cb.needsCollision(obj->getBroadphaseHandle()))
        btCollisionWorld::rayTestSingle(fromT, toT, obj, obj->getCollisionShape(), obj->getWorldTransform(), cb);
    }
    return true;
  }
};

void PhysicsWorld::raycastMany(const glm::vec3& from, const glm::vec3& to, RayQuery* queries, size_t count) const {
  for (size_t i = 0; i < count; ++i) queries[i].hit = RaycastHit{};
  if (glm::length(to - from) < 1e-6f || count == 0) return;
  // A few queries (the usual case) live on the stack.
  constexpr size_t kLocal = 4;
  std::optional<RayFilter> local[kLocal];
  RayFilter* localPtrs[kLocal];
  std::vector<std::optional<RayFilter>> many(count > kLocal ? count : 0);
  std::vector<RayFilter*> manyPtrs(many.size());
  std::optional<RayFilter>* cbs = count > kLocal ? many.data() : local;
  RayFilter** ptrs = count > kLocal ? manyPtrs.data() : localPtrs;
  for (size_t i = 0; i < count; ++i) ptrs[i] = &cbs[i].emplace(bt(from), bt(to), queries[i].layerMask, queries[i].hitTriggers);
  ManyRayCallback walk(bt(from), bt(to), ptrs, count);
  uint32_t layers = 0;
  for (size_t i = 0; i < count; ++i) layers |= queries[i].layerMask;
  if (!impl_->world->rayTestLayers(bt(from), layers, walk)) impl_->world->getBroadphase()->rayTest(bt(from), bt(to), walk);
  for (size_t i = 0; i < count; ++i) queries[i].hit = impl_->hitOf(*ptrs[i], from, to);
}

RaycastHit PhysicsWorld::raycast(const glm::vec3& from, const glm::vec3& to, uint32_t layerMask, bool hitTriggers) const {
  RaycastHit hit;
  if (glm::length(to - from) < 1e-6f) return hit;
  RayFilter cb(bt(from), bt(to), layerMask, hitTriggers);
  RayFilter* ptr = &cb;
  ManyRayCallback walk(bt(from), bt(to), &ptr, 1);  // btCollisionWorld::rayTest's own walk
  if (!impl_->world->rayTestLayers(bt(from), layerMask, walk)) impl_->world->rayTest(bt(from), bt(to), cb);
  return impl_->hitOf(cb, from, to);
}

RaycastHit PhysicsWorld::Impl::hitOf(const RayFilter& cb, const glm::vec3& from, const glm::vec3& to) const {
  RaycastHit hit;
  if (!cb.hasHit()) return hit;
  auto* ref = static_cast<const ObjRef*>(cb.m_collisionObject->getUserPointer());
  hit.hit = true;
  hit.entity = identity(*ref);
  hit.collider = childCollider(*ref, cb.child);
  hit.point = gl(cb.m_hitPointWorld);
  hit.normal = gl(cb.m_hitNormalWorld.normalized());
  hit.distance = glm::length(to - from) * float(cb.m_closestHitFraction);
  return hit;
}

// ---------------------------------------------------------------------------------------------
// Components

namespace {
PhysicsWorld* worldOf(const Component& c) { return c.engine().service<PhysicsWorld>(); }
}  // namespace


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
  if (proxy_ && proxy_->body && proxy_->body->isInWorld()) proxy_->body->activate(true);
}

void RigidBody::setFreeze(glm::bvec3 position, glm::bvec3 rotation) {
  freezePosition = glm::vec3(position);
  freezeRotation = glm::vec3(rotation);
  if (auto* b = native()) {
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
  pendingVelocity_ = v;
  if (auto* b = native(); b && !kinematic) {
    b->setLinearVelocity(bt(v) * b->getLinearFactor());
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
    b->applyCentralImpulse(bt(j));
    b->activate(true);
  }
}

void RigidBody::addForceAtPoint(const glm::vec3& f, const glm::vec3& p) {
  if (auto* b = native(); b && !kinematic && inWorld()) {
    b->applyForce(bt(f), bt(p) - b->getCenterOfMassPosition());
    b->activate(true);
  }
}

// ---------------------------------------------------------------------------------------------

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
