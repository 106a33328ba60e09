#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/mesh_renderer.h"
#include "platform/core/registry.h"

namespace cb {

// Loads scenes, prefabs and materials from a content folder (see content/FORMAT.md).
// Every problem is a ContentError with one line: "FILE: JSON-PATH: expected WHAT".
class ContentLibrary {
 public:
  explicit ContentLibrary(std::filesystem::path dir, const Registry& registry = Registry::global());
  ~ContentLibrary();

  const std::filesystem::path& dir() const { return dir_; }
  // Scene names in build order, from build.json.
  std::vector<std::string> buildList() const;
  // The scene called `name` (scenes/<name>.json); ContentError when missing or broken.
  std::unique_ptr<Scene> loadScene(Engine& engine, const std::string& name);
  // A scene from JSON text; `label` stands for the file name in messages (tests, tools).
  std::unique_ptr<Scene> loadSceneText(Engine& engine, const std::string& text, const std::string& label);
  // Plugs this library into the engine: factory and build list.
  void attach(Engine& engine);

  // Shared materials (materials.json); scenes hold on to the ones they use.
  std::shared_ptr<Material> material(const std::string& name) const;

  // Parses a JSON file with comments allowed; ContentError with line and column when broken.
  static nlohmann::json readJson(const std::filesystem::path& file, const std::string& label);
  static nlohmann::json parseJson(const std::string& text, const std::string& label);

 private:
  friend class SceneBuilder;
  const nlohmann::json& prefab(const std::string& name, const std::string& from);
  std::unique_ptr<Scene> buildScene(Engine& engine, const nlohmann::json& root, const std::string& label);
  void loadSharedMaterials();

  std::filesystem::path dir_;
  const Registry& registry_;
  std::map<std::string, nlohmann::json> prefabs_;
  std::map<std::string, std::shared_ptr<Material>> materials_;
  bool materialsLoaded_ = false;
};

// Reads a material definition ({"color": [...], "texture": ..., ...}); `fail` gets what was expected.
void readMaterial(Material& m, const nlohmann::json& j,
                  const std::function<void(const std::string& where, const std::string& expected)>& fail);

}  // namespace cb
