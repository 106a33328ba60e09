/*
 * Owns the entities and keeps flat lists of their components, so that look-ups and per-frame work
 * need not walk the tree. Components enter the lists through registerComponent and leave through
 * forgetComponent, which must cover the same lists. Activity starts with wake, which refreshes
 * each root; after that, new entities are brought in line as they are created. adoptRoot moves a
 * whole subtree between scenes by releasing each entity there and registering its components here.
 */
#include "platform/core/scene.h"

#include <algorithm>

#include "platform/core/component.h"
#include "platform/core/engine.h"

namespace cb {

Scene::Scene(Engine& engine, std::string n) : name(std::move(n)), engine_(&engine) {}

Scene::~Scene() {
  // The scheduler must drop its hold on the components before the members, and with them the
  // entities, are destroyed.
  for (auto* c : components_) engine_->scheduler().forget(*c);
}

Entity* Scene::create(std::string n, Entity* parent) {
  entities_.push_back(std::make_unique<Entity>(this, std::move(n)));
  Entity* e = entities_.back().get();
  e->parent_ = parent;
  (parent ? parent->children_ : roots_).push_back(e);
  // Done after linking, so the entity already has its place in the tree. In a sleeping scene it
  // waits for wake.
  if (awake_) e->refreshActivity(parent ? parent->activeInHierarchy_ : true);
  return e;
}

void Scene::registerComponent(Component* c) {
  components_.push_back(c);
  for (Hook h : {kHookPhysicsStep, kHookFrame, kHookLateFrame, kHookOverlay})
    if (c->hooks() & h) hooked_[hookIndex(h)].push_back(c);
  // Only lists that have been asked for exist; the others are built from components_ when first
  // needed.
  for (auto& l : lists_)
    if (l && l->test(c)) l->items.push_back(c);
}

void Scene::forgetComponent(Component* c) {
  // Removal keeps the remaining order, on which the lists' content order rests.
  auto drop = [c](std::vector<Component*>& v) { v.erase(std::remove(v.begin(), v.end(), c), v.end()); };
  drop(components_);
  for (auto& v : hooked_) drop(v);
  for (auto& l : lists_)
    if (l) drop(l->items);
}

std::unique_ptr<Scene::KindList> Scene::makeList(bool (*test)(const Component*)) const {
  auto l = std::make_unique<KindList>();
  l->test = test;
  for (Component* c : components_)
    if (test(c)) l->items.push_back(c);
  return l;
}

int Scene::nextQueryId() {
  // One counter serves all scenes, so a type has the same id everywhere. A scene that was never
  // asked for some type has an empty slot there, hence the null checks on lists_.
  static int next = 0;
  return next++;
}

Entity* Scene::findWithTag(std::string_view tag) const {
  for (auto& e : entities_)
    if (e->activeInHierarchy_ && e->tag == tag) return e.get();
  return nullptr;
}

std::vector<Entity*> Scene::findAllWithTag(std::string_view tag) const {
  std::vector<Entity*> out;
  for (auto& e : entities_)
    if (e->activeInHierarchy_ && e->tag == tag) out.push_back(e.get());
  return out;
}

int Scene::countActiveWithTag(std::string_view tag) const {
  int n = 0;
  for (auto& e : entities_)
    if (e->activeInHierarchy_ && e->tag == tag) ++n;
  return n;
}

Entity* Scene::findByName(std::string_view n) const {
  for (auto& e : entities_)
    if (e->activeInHierarchy_ && e->name == n) return e.get();
  return nullptr;
}

Entity* Scene::findPath(std::string_view path) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // A path of nothing but slashes names no entity.
  if (path.empty()) return nullptr;
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  // The first root with a matching name decides: if the rest of the path is not below it, later
  // roots of the same name are not tried.
  for (auto* r : roots_)
    if (r->name == first) return slash == std::string_view::npos ? r : r->find(path.substr(slash + 1));
  return nullptr;
}

void Scene::wake() {
  if (awake_) return;
  // Set before the hooks run, so entities they create or switch take effect at once. The index
  // loop also reaches roots added meanwhile.
  awake_ = true;
  for (size_t i = 0; i < roots_.size(); ++i) roots_[i]->refreshActivity(true);
}

std::unique_ptr<Entity> Scene::releaseEntity(Entity* e) {
  // `e` must belong to this scene, as the result is used without a check.
  auto it = std::find_if(entities_.begin(), entities_.end(), [e](auto& p) { return p.get() == e; });
  std::unique_ptr<Entity> out = std::move(*it);
  entities_.erase(it);
  for (auto& c : e->components_) forgetComponent(c.get());
  return out;
}

// Moves a root entity (and its subtree) from its scene into this one.
void Scene::adoptRoot(Entity* e) {
  Scene* from = &e->scene();
  std::vector<Entity*> subtree{e};
  // The list grows while it is walked, giving parents before children: a with children b and c,
  // and d below b, yields a, b, c, d.
  for (size_t i = 0; i < subtree.size(); ++i)
    for (auto* c : subtree[i]->children_) subtree.push_back(c);
  from->roots_.erase(std::remove(from->roots_.begin(), from->roots_.end(), e), from->roots_.end());
  for (auto* s : subtree) {
    // Ownership passes over one entity at a time; addresses, parent links and activity stay as
    // they were, and no hooks run.
    entities_.push_back(from->releaseEntity(s));
    s->scene_ = this;
    for (auto& c : s->components_) registerComponent(c.get());
  }
  roots_.push_back(e);
}

}  // namespace cb
