/*
 * Loads the content folder's settings file into one JSON object per engine and hands out its
 * sections by reference. The first serviceSettings() call parses the file and registers the result
 * as an engine service. Later calls find that service and only look up the section, so a change on
 * disk is not picked up.
 */
#include "platform/services/service_settings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/content/content.h"

namespace cb {

namespace {
struct SettingsFile {
  nlohmann::json root = nlohmann::json::object();
};

}  // namespace

std::filesystem::path settingsPath(Engine& engine) {
  std::filesystem::path dir;
  if (auto* lib = engine.service<ContentLibrary>())
    dir = lib->dir();
  else if (const char* env = std::getenv("CITYBUS_CONTENT"))
    dir = env;
  else
    dir = CB_SOURCE_CONTENT_DIR;
  return dir / "settings.json";
}

const nlohmann::json& serviceSettings(Engine& engine, const std::string& section) {
  auto* file = engine.service<SettingsFile>();
  if (!file) {
    auto made = std::make_shared<SettingsFile>();
    std::filesystem::path path = settingsPath(engine);
    std::ifstream in(path);
    if (in) {
      try {
        made->root = nlohmann::json::parse(in);
        // Valid JSON of another kind, such as an array, takes the same path as a parse error: one
        // warning and an empty root.
        if (!made->root.is_object())
          throw nlohmann::json::type_error::create(302, "expected an object", nullptr);
      } catch (const nlohmann::json::exception& e) {
        engine.log().warn(path.string() + ": " + e.what() + "; the services use their defaults");
        made->root = nlohmann::json::object();
      }
    }
    // The service is registered by raw pointer; the shared_ptr in the kept scene's resources owns
    // the object.
    engine.provide<SettingsFile>(made.get());
    engine.keptScene().resources.push_back(made);
    file = made.get();
  }
  // Static, because callers get a reference that must outlive this call.
  static const nlohmann::json empty = nlohmann::json::object();
  auto it = file->root.find(section);
  return it != file->root.end() && it->is_object() ? *it : empty;
}

double settingNumber(const nlohmann::json& j, const char* key, double def) {
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<double>() : def;
}

bool settingBool(const nlohmann::json& j, const char* key, bool def) {
  auto it = j.find(key);
  return it != j.end() && it->is_boolean() ? it->get<bool>() : def;
}

std::string settingString(const nlohmann::json& j, const char* key, const std::string& def) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : def;
}

}  // namespace cb
