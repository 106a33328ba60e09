// Bytes -> a built scene, through the registry with every component type of the game.
// The input is a scene file; after a line "%%" comes the prefab "fz", which the scene (or the
// prefab itself) may instance beside the game's own prefabs.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common.h"
#include "platform/content/content.h"
#include "runtime/runtime.h"

namespace fs = std::filesystem;

namespace {
fs::path setUp() {
  fs::path dir = fuzz::scratch() / "content";
  fs::create_directories(dir);
  fs::copy(fuzz::contentDir(), dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::remove_all(dir / "scenes");
  cb::registerAllTypes(cb::Registry::global());
  return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path dir = setUp();
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string prefab;
  if (size_t cut = text.find("\n%%\n"); cut != std::string::npos) {
    prefab = text.substr(cut + 4);
    text.resize(cut);
  }
  fs::path pf = dir / "prefabs" / "fz.json";
  if (prefab.empty()) {
    fs::remove(pf);
  } else {
    std::ofstream(pf, std::ios::binary | std::ios::trunc) << prefab;
  }
  cb::Engine engine;
  cb::ContentLibrary lib(dir);
  try {
    auto scene = lib.loadSceneText(engine, text, "fuzz.json");
  } catch (const cb::ContentError&) {
    // a broken scene ends in one clear message: what the game shows and exits on
  }
  return 0;
}
