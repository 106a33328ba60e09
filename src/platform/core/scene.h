#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/component.h"
#include "platform/core/entity.h"

namespace cb {

class Component;
class Engine;

// A view of one of the scene's per-type lists, typed. Walk it by index when hooks may add
// components meanwhile (the list grows at its end).
template <class T>
class ComponentList {
 public:
  explicit ComponentList(const std::vector<Component*>& v) : v_(&v) {}
  size_t size() const { return v_->size(); }
  bool empty() const { return v_->empty(); }
  T* operator[](size_t i) const { return static_cast<T*>((*v_)[i]); }
  struct iterator {
    std::vector<Component*>::const_iterator it;
    T* operator*() const { return static_cast<T*>(*it); }
    iterator& operator++() {
      ++it;
      return *this;
    }
    bool operator!=(const iterator& o) const { return it != o.it; }
  };
  iterator begin() const { return {v_->begin()}; }
  iterator end() const { return {v_->end()}; }

 private:
  const std::vector<Component*>* v_;
};

// The entities of one loaded scene, in content order (depth-first), and the look-ups the game
// uses. A scene built by the loader starts "asleep": no hooks run until the engine wakes it.
class Scene {
 public:
  Scene(Engine& engine, std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  std::string name;
  int buildIndex = -1;
  std::string sourceFile;                              // content file the scene came from, for messages
  nlohmann::json settings = nlohmann::json::object();  // per-service settings from content
  std::vector<std::shared_ptr<void>> resources;        // things the scene's content owns (materials)

  Engine& engine() const { return *engine_; }

  Entity* create(std::string name, Entity* parent = nullptr);
  const std::vector<Entity*>& roots() const { return roots_; }
  const std::vector<std::unique_ptr<Entity>>& entities() const { return entities_; }
  const std::vector<Component*>& components() const { return components_; }
  // Components whose class overrides the hook (one of the Hook bits), in content order.
  const std::vector<Component*>& withHook(Hook h) const { return hooked_[hookIndex(h)]; }
  // Every component that is a T, switched on or not, in content order. The list is made at the
  // first ask and kept up to date from then on, so per-frame code finds its kind without a scan.
  template <class T>
  ComponentList<T> all() {
    const int id = queryId<T>();
    if (size_t(id) >= lists_.size()) lists_.resize(size_t(id) + 1);
    if (!lists_[size_t(id)]) lists_[size_t(id)] = makeList(&isA<T>);
    return ComponentList<T>(lists_[size_t(id)]->items);
  }

  // First active entity with the tag, in content order (nullptr when none).
  Entity* findWithTag(std::string_view tag) const;
  std::vector<Entity*> findAllWithTag(std::string_view tag) const;  // active ones
  int countActiveWithTag(std::string_view tag) const;
  Entity* findByName(std::string_view name) const;  // first active entity with the name
  // "/a/b/c" from the roots, whether active or not.
  Entity* findPath(std::string_view path) const;

  bool awake() const { return awake_; }
  // Runs onCreate/onShown for everything active (engine use; tests call it after building).
  void wake();

 private:
  friend class Entity;
  friend class Engine;
  void registerComponent(Component* c);
  void forgetComponent(Component* c);
  struct KindList {
    bool (*test)(const Component*);
    std::vector<Component*> items;
  };
  std::unique_ptr<KindList> makeList(bool (*test)(const Component*)) const;
  static int nextQueryId();
  template <class T>
  static int queryId() {
    static const int id = nextQueryId();
    return id;
  }
  static constexpr int hookIndex(Hook h) {
    return h == kHookPhysicsStep ? 0 : h == kHookFrame ? 1 : h == kHookLateFrame ? 2 : 3;
  }
  void adoptRoot(Entity* e);  // an entity carried over from another scene
  std::unique_ptr<Entity> releaseEntity(Entity* e);

  Engine* engine_;
  std::vector<std::unique_ptr<Entity>> entities_;
  std::vector<Entity*> roots_;
  std::vector<Component*> components_;
  std::vector<Component*> hooked_[4];
  std::vector<std::unique_ptr<KindList>> lists_;  // by query type; empty until asked for
  bool awake_ = false;
};

}  // namespace cb
