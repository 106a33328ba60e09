// Physics components and the layer matrix as scene files author them.
#include "physics/physics_fixture.h"

#include "platform/content/content.h"
#include "platform/core/errors.h"
#include "platform/core/registry.h"
#include "platform/vehicle/bus_vehicle.h"

using namespace cb;

namespace {

Registry& registry() {
  // Built on the first call and shared by the tests below. EventLog is registered beside the
  // engine's types so that the scene text can name it as a component.
  static Registry reg = [] {
    Registry r;
    registerPhysicsTypes(r);
    registerVehicleTypes(r);
    r.type<test::EventLog>("EventLog");
    return r;
  }();
  return reg;
}

// Laid out so that overlaps exist from the first step. The car sits in the middle of "exit" on the
// ignored layer pair, and the walker stands inside the sphere of "stop". The ground's top is at y
// = 0, and "exit" leaves out its shape, so it relies on the default.
const char* kScene = R"({
  "name": "Fixture",
  "settings": {"physics": {"ignore": [[12, 13]]}},
  "entities": [
    {"name": "ground", "position": [0, -0.5, 0],
     "components": [{"type": "Collider", "shape": "box", "size": [100, 1, 100]}]},
    {"name": "exit", "layer": 13, "position": [0, 1, 0],
     "components": [{"type": "Collider", "size": [2, 2, 2], "trigger": true}, {"type": "EventLog"}]},
    {"name": "stop", "tag": "Stop", "position": [6, 1, 0],
     "components": [{"type": "Collider", "shape": "sphere", "radius": 1.5, "trigger": true}, {"type": "EventLog"}]},
    {"name": "car", "layer": 12, "position": [0, 1, 0],
     "components": [{"type": "RigidBody", "mass": 900, "freezeRotation": [1, 0, 1], "useGravity": false},
                    {"type": "Collider", "size": [1, 1, 1]}]},
    {"name": "walker", "position": [6, 0, 0],
     "components": [{"type": "CharacterController", "radius": 0.25, "height": 1.7, "center": [0, 0.85, 0]}]},
    {"name": "bus", "tag": "Player", "position": [20, 0.05, 0],
     "components": [{"type": "RigidBody", "mass": 12000}, {"type": "BusVehicle", "maxSpeedKmh": 50, "wheels": ["./fl"]}],
     "children": [{"name": "fl"}, {"name": "shell", "components": [{"type": "Collider", "size": [2.5, 2.8, 12], "center": [0, 1.8, 0]}]}]}
  ]
})";

TEST(PhysicsContent, AuthoredFieldsAndLayerMatrixTakeEffect) {
  Engine engine;
  engine.log().setQuiet(true);
  PhysicsWorld physics(engine);
  std::vector<std::string> events;
  ContentLibrary lib(std::filesystem::temp_directory_path(), registry());
  auto scene = lib.loadSceneText(engine, kScene, "fixture.json");
  // The loader creates the logs without a target. They are connected before setScene, so the
  // events of the first step are recorded too.
  for (auto& e : scene->entities())
    if (auto* l = e->get<test::EventLog>()) l->out = &events;
  Scene& s = engine.setScene(std::move(scene));
  // A frame of zero length first, then ten frames of exactly one fixed step each.
  engine.frame(0);
  for (int i = 0; i < 10; ++i) engine.frame(Time::kFixedStep);

  EXPECT_FALSE(physics.layersCollide(12, 13));
  // Both triggers count as zones, including the one whose layer is kept from meeting the car.
  EXPECT_EQ(physics.zoneCount(), 2);
  // The car sits inside the exit volume, but layers 12 and 13 ignore each other.
  EXPECT_EQ(std::count(events.begin(), events.end(), "exit enter car"), 0);
  EXPECT_EQ(std::count(events.begin(), events.end(), "stop enter walker"), 1);
  auto* rb = s.findByName("car")->get<RigidBody>();
  EXPECT_FLOAT_EQ(rb->mass, 900.f);
  EXPECT_EQ(rb->freezeRotation, glm::vec3(1, 0, 1));
  // In ten steps, 0.2 s, gravity would have dropped it by about 0.2 m, far beyond the tolerance.
  EXPECT_NEAR(s.findByName("car")->worldPosition().y, 1.f, 1e-4f);  // no gravity
  auto* bus = s.findByName("bus")->get<BusVehicle>();
  EXPECT_FLOAT_EQ(bus->maxSpeedKmh, 50.f);
  ASSERT_EQ(bus->wheels.size(), 1u);
  // "./fl" was resolved from the bus itself to its child, and the list holds the entity rather
  // than its path.
  EXPECT_EQ(bus->wheels[0], s.findByName("fl"));
  EXPECT_TRUE(bus->grounded());
  EXPECT_NEAR(s.findByName("walker")->worldPosition().y, 0.f, 0.03f);
}

TEST(PhysicsContent, BrokenMatrixIsReportedAndTheSceneStillRuns) {
  Engine engine;
  engine.log().setQuiet(true);
  PhysicsWorld physics(engine);
  ContentLibrary lib(std::filesystem::temp_directory_path(), registry());
  // Layers run from 0 to 31, so 40 is out of range. Loading the text accepts it; the effect is
  // checked only after the scene has been set and run.
  auto scene = lib.loadSceneText(
      engine, R"({"name": "Bad", "settings": {"physics": {"ignore": [[12, 40]]}}, "entities": []})",
      "bad.json");
  engine.setScene(std::move(scene));
  engine.frame(0);
  engine.frame(Time::kFixedStep);
  // The error does not stop the frames, but it asks the engine to quit with status 2. The matrix
  // stays at its default, in which 12 and 13 collide.
  EXPECT_TRUE(engine.quitRequested());
  EXPECT_EQ(engine.exitStatus(), 2);
  EXPECT_TRUE(physics.layersCollide(12, 13));
}

}  // namespace
