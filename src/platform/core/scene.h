#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/entity.h"

namespace cb {

class Component;
class Engine;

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
  std::string sourceFile;  // content file the scene came from, for messages
  nlohmann::json settings = nlohmann::json::object();  // per-service settings from content
  std::vector<std::shared_ptr<void>> resources;         // things the scene's content owns (materials)

  Engine& engine() const { return *engine_; }

  Entity* create(std::string name, Entity* parent = nullptr);
  const std::vector<Entity*>& roots() const { return roots_; }
  const std::vector<std::unique_ptr<Entity>>& entities() const { return entities_; }
  const std::vector<Component*>& components() const { return components_; }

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
  void adoptRoot(Entity* e);  // an entity carried over from another scene
  std::unique_ptr<Entity> releaseEntity(Entity* e);

  Engine* engine_;
  std::vector<std::unique_ptr<Entity>> entities_;
  std::vector<Entity*> roots_;
  std::vector<Component*> components_;
  bool awake_ = false;
};

}  // namespace cb
