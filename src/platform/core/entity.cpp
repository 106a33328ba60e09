/*
 * Keeps three things in step across the entity tree: the parent and child links, the
 * active-in-hierarchy state and the cached world matrices. A setter changes one entity's own
 * values, then pushes the effect down its subtree: markDirty() invalidates matrices, which
 * worldMatrix() rebuilds on demand, and refreshActivity() runs the component hooks. Until the
 * scene is awake, setActive() and setParent() only store their change and run no hook. Hooks go
 * through Engine::guarded(), so a ContentError in one is reported without breaking off the walk.
 */
#include "platform/core/entity.h"

#include <algorithm>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"

namespace cb {

Entity::Entity(Scene* scene, std::string n) : name(std::move(n)), scene_(scene) {}
Entity::~Entity() = default;

Entity* Entity::child(int index) const {
  if (index < 0 || size_t(index) >= children_.size()) return nullptr;
  return children_[size_t(index)];
}

Entity* Entity::childByName(std::string_view n) const {
  for (auto* c : children_)
    if (c->name == n) return c;
  return nullptr;
}

// Takes one segment per turn. Empty segments and "." are skipped, so "a//b" equals "a/b", a
// leading slash does not mean the root, and an empty path returns this entity. ".." on a root
// gives nullptr, which ends the loop.
Entity* Entity::find(std::string_view rel) const {
  const Entity* cur = this;
  while (!rel.empty() && cur) {
    size_t slash = rel.find('/');
    std::string_view part = rel.substr(0, slash);
    rel = slash == std::string_view::npos ? std::string_view{} : rel.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..")
      cur = cur->parent_;
    else
      cur = cur->childByName(part);
  }
  return const_cast<Entity*>(cur);
}

std::string Entity::path() const {
  std::string p;
  for (const Entity* e = this; e; e = e->parent_) p = "/" + e->name + p;
  return p;
}

// The new parent must not lie inside this subtree, or markDirty() would recurse without end. The
// entity leaves its old list while parent_ still names the old parent, and joins the new one as
// the last sibling.
void Entity::setParent(Entity* parent) {
  if (parent_ == parent) return;
  auto& fromList = parent_ ? parent_->children_ : scene_->roots_;
  fromList.erase(std::remove(fromList.begin(), fromList.end(), this), fromList.end());
  parent_ = parent;
  ++hierarchyEpoch_;
  (parent ? parent->children_ : scene_->roots_).push_back(this);
  markDirty();
  // Without a parent the entity counts as being under an active one, so a root depends on its own
  // flag alone.
  if (scene_->awake()) refreshActivity(parent ? parent->activeInHierarchy_ : true);
}

// --- activity

void Entity::setActive(bool on) {
  if (active_ == on) return;
  active_ = on;
  if (!scene_->awake()) return;
  refreshActivity(parent_ ? parent_->activeInHierarchy_ : true);
}

// Brings this subtree's active-in-hierarchy state in line with its flags, running the hooks of
// every entity whose state changes. Safe against hooks that switch entities on or off: each
// entity is brought in line with its parent's state at the time it is visited.
void Entity::refreshActivity(bool parentActive) {
  bool now = parentActive && active_;
  if (now != activeInHierarchy_) {
    // Stored before the hooks run, so that a hook calling setActive() on this entity re-enters
    // with the true state. If onShown() switches it off, the nested call runs onHidden() and
    // visits the children, and the outer call then returns at its check.
    activeInHierarchy_ = now;
    ++activityEpoch_;
    Engine& eng = scene_->engine();
    if (now) {
      if (!created_) {
        created_ = true;
        for (size_t i = 0; i < components_.size(); ++i) {
          Component* c = components_[i].get();
          eng.guarded([c] { c->onCreate(); });
          if (!activeInHierarchy_) return;  // onCreate switched us off again
        }
      }
      for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (!c->enabled_) continue;
        eng.queueBegin(c);
        eng.guarded([c] { c->onShown(); });
        if (!activeInHierarchy_) return;
      }
    } else {
      for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        // Sequences stop on disabled components too; only onHidden() depends on the enabled flag.
        c->cancelSequences();
        if (c->enabled_) eng.guarded([c] { c->onHidden(); });
      }
    }
  }
  // Passes the stored state rather than `now`, since an onHidden() hook may have switched the
  // entity back on. The loop goes by index because hooks may change children_, which would
  // invalidate iterators.
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->refreshActivity(activeInHierarchy_);
}

// --- transform

void Entity::markDirty() {
  // Descends through entities that are already dirty as well, because version_ has to rise on each
  // change for callers comparing transformVersion().
  dirty_ = true;
  ++version_;
  for (auto* c : children_) c->markDirty();
}

void Entity::setLocalPosition(const glm::vec3& p) {
  pos_ = p;
  markDirty();
}
void Entity::setLocalRotation(const glm::quat& q) {
  rot_ = glm::normalize(q);
  markDirty();
}
void Entity::setLocalScale(const glm::vec3& s) {
  scale_ = s;
  markDirty();
}
glm::vec3 Entity::localEuler() const { return quatToEuler(rot_); }
void Entity::setLocalEuler(const glm::vec3& deg) { setLocalRotation(eulerToQuat(deg)); }

// Scales, then rotates, then translates, and applies the parent's matrix last. A dirty chain is
// rebuilt from the top, while a clean ancestor answers from its cache. With a parent at x = 10
// scaled by 2, a child at local x = 1 lands at 12.
const glm::mat4& Entity::worldMatrix() const {
  if (dirty_) {
    glm::mat4 local =
        glm::translate(glm::mat4(1.f), pos_) * glm::mat4_cast(rot_) * glm::scale(glm::mat4(1.f), scale_);
    world_ = parent_ ? parent_->worldMatrix() * local : local;
    dirty_ = false;
  }
  return world_;
}

glm::vec3 Entity::worldPosition() const { return glm::vec3(worldMatrix()[3]); }

// Multiplies the rotations alone, ancestors on the left, so that scale in the chain cannot distort
// the result as it would if read from worldMatrix().
glm::quat Entity::worldRotation() const {
  glm::quat q = rot_;
  for (const Entity* p = parent_; p; p = p->parent_) q = p->rot_ * q;
  return glm::normalize(q);
}

glm::vec3 Entity::worldEuler() const { return quatToEuler(worldRotation()); }

// Undoes the parent's matrix: under a parent at x = 10 scaled by 2, world x = 12 becomes local x =
// 1. The matrix must be invertible, so no ancestor may have a zero scale on an axis.
void Entity::setWorldPosition(const glm::vec3& p) {
  if (!parent_) return setLocalPosition(p);
  setLocalPosition(glm::vec3(glm::inverse(parent_->worldMatrix()) * glm::vec4(p, 1.f)));
}

void Entity::setWorldRotation(const glm::quat& q) {
  if (!parent_) return setLocalRotation(q);
  setLocalRotation(glm::inverse(parent_->worldRotation()) * q);
}

void Entity::setWorldEuler(const glm::vec3& deg) { setWorldRotation(eulerToQuat(deg)); }

glm::vec3 Entity::forward() const { return worldRotation() * kForward; }
glm::vec3 Entity::right() const { return worldRotation() * kRight; }
glm::vec3 Entity::up() const { return worldRotation() * kUp; }

glm::vec3 Entity::transformPoint(const glm::vec3& local) const {
  return glm::vec3(worldMatrix() * glm::vec4(local, 1.f));
}
glm::vec3 Entity::inverseTransformPoint(const glm::vec3& world) const {
  return glm::vec3(glm::inverse(worldMatrix()) * glm::vec4(world, 1.f));
}

void Entity::lookAt(const glm::vec3& target, const glm::vec3& up) {
  glm::vec3 dir = target - worldPosition();
  // A target at the entity's own position gives no direction, so the rotation stays as it is.
  if (glm::length(dir) < 1e-6f) return;
  dir = glm::normalize(dir);
  // Within about 0.8 degrees of `up` the cross product behind the look-at nearly vanishes, so +Z
  // stands in. Looking straight up or down with the default `up` takes this path.
  glm::vec3 u = std::abs(glm::dot(dir, glm::normalize(up))) > 0.9999f ? glm::vec3(0, 0, 1) : up;
  setWorldRotation(glm::quatLookAt(dir, u));
}

void Entity::copyWorldPose(const Entity& from) {
  setWorldPosition(from.worldPosition());
  setWorldRotation(from.worldRotation());
}

// --- components

Component* Entity::addComponent(std::unique_ptr<Component> c) {
  // The entity takes ownership; the raw pointer stays good because the component itself never
  // moves when components_ grows.
  Component* raw = c.get();
  raw->entity_ = this;
  components_.push_back(std::move(c));
  scene_->registerComponent(raw);
  if (activeInHierarchy_) {
    Engine& eng = scene_->engine();
    eng.guarded([raw] { raw->onCreate(); });
    // Read after onCreate(), which may have disabled the component.
    if (raw->enabled_) {
      eng.queueBegin(raw);
      eng.guarded([raw] { raw->onShown(); });
    }
  }
  return raw;
}

}  // namespace cb
