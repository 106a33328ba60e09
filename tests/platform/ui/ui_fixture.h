#pragma once
// A headless engine with input and the interface toolkit, and scenes written as JSON.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"

namespace cbtest {

// Records the actions a button called.
struct Counter : cb::Component {
  std::vector<std::string> calls;
  void Hit() { calls.push_back("Hit"); }
  void Add(int n) { calls.push_back("Add " + std::to_string(n)); }
  void Set(float v) { calls.push_back("Set " + std::to_string(v)); }
};

cb::Registry& uiTestRegistry();

class UiTest : public ::testing::Test {
 protected:
  UiTest() : input(&engine.time()), ui(engine, &input) {
    engine.log().setQuiet(true);
    engine.provide<cb::Input>(&input);
    engine.addSystem(&input);
    engine.provide<cb::UiSystem>(&ui);
    engine.addSystem(&ui);
  }
  ~UiTest() override {
    // The engine outlives the systems here and unloads its scene through them when it goes.
    engine.removeSystem(&ui);
    engine.removeSystem(&input);
  }

  // Builds the scene from `entities` (a JSON array) and runs its first frame.
  cb::Scene& load(const std::string& entities) {
    cb::ContentLibrary lib(CB_SOURCE_CONTENT_DIR, uiTestRegistry());
    auto scene = lib.loadSceneText(engine, R"({"name": "Test", "entities": )" + entities + "}", "test.json");
    cb::Scene& s = engine.setScene(std::move(scene));
    step();
    return s;
  }
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.frame(1.0 / 60.0);
  }
  cb::Entity& at(const std::string& path) {
    cb::Entity* e = engine.scene()->findPath(path);
    if (!e) throw std::runtime_error("no entity " + path);
    return *e;
  }
  template <class T>
  T& get(const std::string& path) {
    T* c = at(path).get<T>();
    if (!c) throw std::runtime_error("no such component on " + path);
    return *c;
  }
  // A finger tap at a screen point: down in one frame, up in the next.
  void tap(glm::vec2 p, int id = 0) {
    input.touch(id, cb::TouchPhase::Began, p);
    step();
    input.touch(id, cb::TouchPhase::Ended, p);
    step();
  }

  cb::Engine engine;
  cb::Input input;
  cb::UiSystem ui;
};

}  // namespace cbtest
