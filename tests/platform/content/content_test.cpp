// Scene files: building entities and components from JSON, prefabs, references, and one clear
// message for each kind of broken file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/content/content.h"
#include "support/scratch.h"

using namespace cb;
namespace fs = std::filesystem;

namespace {

// Loads small JSON scenes through ContentLibrary and checks either the entities that come out or
// the text of the ContentError thrown instead. Widget has a field for each kind of value the tests
// bind, and registry() ties those fields to their JSON names. Before each test the fixture writes
// a material and a car prefab into a scratch directory, which load() then reads alongside the
// scene text it is given. The tests for broken input catch the error and search its message for
// the place, the file or the chain of prefabs.
struct Widget : Component {
  int count = 0;
  float speed = 1;
  std::string label;
  bool flag = false;
  glm::vec3 offset{0};
  std::vector<int> times;
  Ref<Entity> target;
  std::vector<Entity*> people;
  Ref<Widget> peer;
  Material* paint = nullptr;
};

// Built once, by the lambda on the first call, and then shared by the tests. The strings are the
// keys a scene file must use, so a misspelt key such as "cout" matches no field and has to be
// refused.
Registry& registry() {
  static Registry reg = [] {
    Registry r;
    r.type<Widget>("Widget")
        .field("count", &Widget::count)
        .field("speed", &Widget::speed)
        .field("label", &Widget::label)
        .field("flag", &Widget::flag)
        .field("offset", &Widget::offset)
        .field("times", &Widget::times)
        .field("target", &Widget::target)
        .field("people", &Widget::people)
        .field("peer", &Widget::peer)
        .field("paint", &Widget::paint);
    return r;
  }();
  return reg;
}

class ContentTest : public ::testing::Test {
 protected:
  // Runs before each test, because load() expects the materials and prefabs to be on disk already.
  void SetUp() override {
    fs::create_directories(dir / "prefabs");
    fs::create_directories(dir / "scenes");
    write("materials.json", R"({"red": {"color": [1, 0, 0]}})");
    // The order of the children matters: the tests take child(0) as "body" and child(1) as "fx".
    // "fx" starts inactive so that an override can be seen to switch it on, and "./body" is
    // relative so that each instance must find its own.
    write(
        "prefabs/car.json",
        R"({"name": "car", "tag": "IaCar", "components": [{"type": "Widget", "count": 1, "target": "./body"}],
                                  "children": [{"name": "body"}, {"name": "fx", "active": false}]})");
  }
  void write(const std::string& rel, const std::string& text) { dir.write(rel, text); }
  // Makes a new library on each call, so a prefab the test wrote just before is there to be read.
  // The library is gone when this returns, yet the tests go on using the scene and its materials.
  // "scenes/test.json" is only the name given to the text; the fixture writes no such file.
  std::unique_ptr<Scene> load(const std::string& text) {
    ContentLibrary lib(dir.path(), registry());
    return lib.loadSceneText(engine, text, "scenes/test.json");
  }
  cbtest::Scratch dir{"content"};
  Engine engine;
};

TEST_F(ContentTest, BuildsEntitiesComponentsAndReferences) {
  // "blue" comes from the scene's own materials and "red" from materials.json, so both sources are
  // used. The references mix absolute paths such as "/HUD/btn" with ".", the entity that holds the
  // component.
  auto s = load(R"({
    "name": "Fixture",
    "materials": {"blue": {"color": [0, 0, 1, 1], "texture": "livery"}},
    "entities": [
      {"name": "HUD", "children": [{"name": "btn", "tag": "Button", "layer": 5, "active": false}]},
      {"name": "w", "position": [1, 2, 3], "rotation": [0, 90, 0],
       "components": [{"type": "Widget", "count": 7, "speed": 2.5, "label": "hi", "flag": true, "offset": [1, 0, 0],
                       "times": [60, 90], "target": "/HUD/btn", "people": ["/HUD/btn", "/w"], "peer": ".",
                       "paint": "blue", "enabled": false}]},
      // comments are allowed
      {"name": "w2", "components": [{"type": "Widget", "paint": "red"}]}
    ]})");
  Entity* w = s->findPath("/w");
  ASSERT_NE(w, nullptr);
  auto* c = w->get<Widget>();
  EXPECT_EQ(c->count, 7);
  EXPECT_FLOAT_EQ(c->speed, 2.5f);
  EXPECT_EQ(c->label, "hi");
  EXPECT_TRUE(c->flag);
  EXPECT_EQ(c->times, (std::vector<int>{60, 90}));
  // The button is inactive, and both the reference and findPath() still reach it.
  EXPECT_EQ(c->target.get(), s->findPath("/HUD/btn"));
  EXPECT_EQ(c->people.size(), 2u);
  // "." gives the entity, and a Ref<Widget> then takes the Widget on it, which here is the very
  // component that holds the reference.
  EXPECT_EQ(c->peer.get(), c);
  EXPECT_EQ(c->paint->texture, "livery");
  EXPECT_FALSE(c->enabled());
  // "red" lists three numbers, so the fourth, alpha, is expected to be filled in as 1.
  EXPECT_EQ(s->findPath("/w2")->get<Widget>()->paint->color, glm::vec4(1, 0, 0, 1));
  EXPECT_NEAR(w->worldPosition().y, 2, 1e-6);
  Entity* btn = s->findPath("/HUD/btn");
  EXPECT_EQ(btn->tag, "Button");
  EXPECT_EQ(btn->layer, 5);
  EXPECT_FALSE(btn->activeSelf());
}

TEST_F(ContentTest, PrefabInstancesTakeOverridesAndExtraChildren) {
  // The keys under "set" are paths from the root of the instance, and "." is the root itself. For
  // car2 this turns "fx" on and changes count from the prefab's 1 to 9, while car1 must keep both
  // prefab values.
  auto s = load(R"({"entities": [
    {"prefab": "car", "name": "car1", "position": [5, 0, 0]},
    {"prefab": "car", "name": "car2", "set": {"fx": {"active": true}, ".": {"components": {"Widget": {"count": 9}}}},
     "children": [{"name": "extra"}]}
  ]})");
  Entity* c1 = s->findPath("/car1");
  Entity* c2 = s->findPath("/car2");
  ASSERT_TRUE(c1 && c2);
  EXPECT_EQ(c1->tag, "IaCar");
  EXPECT_EQ(c1->get<Widget>()->count, 1);
  EXPECT_EQ(c1->get<Widget>()->target.get(), c1->child(0));  // relative path, per instance
  EXPECT_EQ(c2->get<Widget>()->target.get(), c2->child(0));
  EXPECT_EQ(c2->get<Widget>()->count, 9);
  EXPECT_FALSE(c1->child(1)->activeSelf());
  EXPECT_TRUE(c2->child(1)->activeSelf());
  // Extra children come after the prefab's own: "body" is 0, "fx" is 1 and "extra" is 2.
  EXPECT_EQ(c2->child(2)->name, "extra");
  EXPECT_NEAR(c1->worldPosition().x, 5, 1e-6);
}

// One row of the table: a label for failure output, the scene text to load, and a piece of the
// message that must appear.
struct BrokenCase {
  const char* what;
  const char* text;
  const char* mentions;  // the JSON path (or position) the message must name
};

TEST_F(ContentTest, BrokenFilesGiveOneLineNamingFileAndPlace) {
  // The oversized numbers are chosen to catch silent narrowing. 4294967296 is 2^32 and would
  // become 0 in a 32-bit int, 4294967297 would become layer 1, which looks valid, and 1e39 is
  // above the largest float, about 3.4e38.
  const BrokenCase cases[] = {
      {"bad JSON", "{\"entities\": [ {\"name\": \"a\" ", "scenes/test.json:1:"},
      {"stray bytes, quoted readably", "{\"entities\": [ {\"name\"\xff\n\x01 ", "last read: '\"name\"\\xff'"},
      {"unknown component type", R"({"entities": [{"name": "a", "components": [{"type": "Nope"}]}]})",
       "/entities/0/components/0/type"},
      {"unknown field", R"({"entities": [{"name": "a", "components": [{"type": "Widget", "cout": 1}]}]})",
       "/entities/0/components/0/cout"},
      {"wrong kind of value",
       R"({"entities": [{"name": "a", "components": [{"type": "Widget", "count": "many"}]}]})",
       "/entities/0/components/0/count"},
      {"wrong kind in a list",
       R"({"entities": [{"name": "a", "components": [{"type": "Widget", "times": [1, "x"]}]}]})",
       "/entities/0/components/0/times"},
      {"dangling reference",
       R"({"entities": [{"name": "a", "components": [{"type": "Widget", "target": "/nowhere"}]}]})",
       "/entities/0/components/0/target"},
      {"reference without component",
       R"({"entities": [{"name": "a", "children": [{"name": "b"}], "components": [{"type": "Widget", "peer": "./b"}]}]})",
       "/entities/0/components/0/peer"},
      {"missing prefab", R"({"entities": [{"prefab": "bus9", "name": "x"}]})", "/entities/0/prefab"},
      {"prefab with a path", R"({"entities": [{"prefab": "../scenes/x", "name": "x"}]})",
       "/entities/0/prefab"},
      {"unknown material",
       R"({"entities": [{"name": "a", "components": [{"type": "Widget", "paint": "gold"}]}]})",
       "/entities/0/components/0/paint"},
      {"bad override path",
       R"({"entities": [{"prefab": "car", "name": "x", "set": {"wheel": {"active": false}}}]})",
       "/entities/0/set/wheel"},
      {"unknown entity property", R"({"entities": [{"name": "a", "colour": 1}]})", "/entities/0/colour"},
      {"layer out of range", R"({"entities": [{"name": "a", "layer": 40}]})", "/entities/0/layer"},
      {"no name", R"({"entities": [{"tag": "x"}]})", "/entities/0/name"},
      {"not an object", R"([1, 2])", "scenes/test.json: /"},
      {"scene name not a string", R"({"name": 222222232, "entities": []})", "/name"},
      {"number too big for JSON", R"({"entities": [], "settings": {"x": 93e3377072056}})",
       "expected valid JSON"},
      {"number beyond a float",
       R"({"entities": [{"name": "a", "components": [{"type": "Widget", "speed": 1e39}]}]})",
       "/entities/0/components/0/speed"},
      {"integer beyond an int",
       R"({"entities": [{"name": "a", "components": [{"type": "Widget", "count": 4294967296}]}]})",
       "/entities/0/components/0/count"},
      {"position beyond a float", R"({"entities": [{"name": "a", "position": [0, 1e300, 0]}]})",
       "/entities/0/position"},
      {"layer that wraps round", R"({"entities": [{"name": "a", "layer": 4294967297}]})",
       "/entities/0/layer"},
  };
  // The checks in the loop are not fatal, so one bad row does not hide the rows after it. An
  // exception of another type is not caught here and ends the test as a failure.
  for (const auto& c : cases) {
    try {
      load(c.text);
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const ContentError& e) {
      std::string msg = e.what();
      EXPECT_NE(msg.find("test.json"), std::string::npos) << c.what << ": " << msg;
      EXPECT_NE(msg.find(c.mentions), std::string::npos) << c.what << ": " << msg;
      EXPECT_NE(msg.find("expected"), std::string::npos) << c.what << ": " << msg;
      // One input holds a raw newline, and even then the message must stay on one line.
      EXPECT_EQ(msg.find('\n'), std::string::npos) << c.what << ": " << msg;
    }
  }
}

// The path must start at the root of the prefab file, /components/0/speed, and not at the scene's
// /entities/0, since the mistake has to be mended in the prefab.
TEST_F(ContentTest, ErrorsInsideAPrefabNameThePrefabFile) {
  write("prefabs/bad.json", R"({"name": "bad", "components": [{"type": "Widget", "speed": true}]})");
  try {
    load(R"({"entities": [{"prefab": "bad", "name": "x"}]})");
    FAIL();
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("bad.json: /components/0/speed"), std::string::npos) << e.what();
  }
}

// A prefab inside itself, directly or through another, is one clear error, not an endless (or,
// with two copies of itself, exponential) expansion.
TEST_F(ContentTest, APrefabThatContainsItselfIsRefused) {
  // "twice" holds two copies of itself, so each level of expansion would double the work: 2, 4, 8
  // and so on.
  write(
      "prefabs/twice.json",
      R"({"name": "twice", "children": [{"prefab": "twice", "name": "a"}, {"prefab": "twice", "name": "b"}]})");
  // The loop through two files: ping holds pong, and pong holds ping one level further down, under
  // a plain child.
  write("prefabs/ping.json", R"({"name": "ping", "children": [{"prefab": "pong", "name": "p"}]})");
  write(
      "prefabs/pong.json",
      R"({"name": "pong", "children": [{"name": "deeper", "children": [{"prefab": "ping", "name": "q"}]}]})");
  const std::pair<const char*, const char*> cases[] = {{"twice", "twice -> twice"},
                                                       {"ping", "ping -> pong -> ping"}};
  for (auto& [prefab, chain] : cases) {
    try {
      load(std::string(R"({"entities": [{"prefab": ")") + prefab + R"(", "name": "x"}]})");
      ADD_FAILURE() << prefab << ": loaded";
    } catch (const ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(chain), std::string::npos) << e.what();
      // The file named is the one whose reference closes the loop: twice.json for the first case,
      // and pong.json for the second, because pong asks for ping again. Wrapping "twice" in a
      // std::string compares the characters, not the pointers.
      EXPECT_NE(std::string(e.what()).find(std::string(prefab == std::string("twice") ? "twice" : "pong") +
                                           ".json"),
                std::string::npos)
          << e.what();
    }
  }
  // The same prefab twice side by side is no loop.
  auto scene = load(
      R"({"entities": [{"prefab": "car", "name": "c1"}, {"prefab": "car", "name": "c2", "children": [{"prefab": "car", "name": "c3"}]}]})");
  // c3 is a car placed under another car by the scene, not by car.json, so it must not count as a
  // loop. Finding its "body" shows that the inner car was expanded in full.
  EXPECT_NE(scene->findPath("/c2/c3/body"), nullptr);
}

}  // namespace
