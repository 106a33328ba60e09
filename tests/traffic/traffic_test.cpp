// Traffic cars against signals and each other, on a straight two-way test road.
#include <gtest/gtest.h>

#include "platform/content/content.h"
#include "platform/core/engine.h"
#include "platform/core/register_core.h"
#include "platform/physics/physics.h"
#include "traffic/traffic_car.h"
#include "traffic/traffic_light.h"

using namespace cb;

namespace {

// A 200 m loop: north along x = 0, back south along x = 10.
const char* kLoop = R"([[0,0,0],[0,0,-200],[10,0,-200],[10,0,0]])";

std::string car(const std::string& name, float start, float speed) {
  return R"({"name": ")" + name + R"(", "tag": "IaCar", "layer": 9, "components": [
      {"type": "RigidBody", "mass": 1200, "kinematic": true},
      {"type": "Collider", "shape": "box", "size": [1.8, 1.4, 4.4], "center": [0, 0.7, 0]},
      {"type": "TrafficCar", "points": )" +
         kLoop + R"(, "startDistance": )" + std::to_string(start) + R"(, "speed": )" + std::to_string(speed) +
         R"(}]})";
}

// Green 10 s, amber 2 s, red 10 s; `offset` puts the light into its cycle at the start.
std::string light(float offset) {
  return R"({"name": "signal", "components": [{"type": "TrafficLight", "stopZone": "/stop", "red": "./red",
      "amber": "./amber", "green": "./green", "greenTime": 10, "amberTime": 2, "redTime": 10, "offset": )" +
         std::to_string(offset) + R"(}],
      "children": [{"name": "red"}, {"name": "amber"}, {"name": "green"}]},
    {"name": "stop", "tag": "Stop", "layer": 17, "position": [0, 1, -61],
     "components": [{"type": "Collider", "shape": "box", "size": [3.5, 2, 2], "trigger": true}]})";
}

class Traffic : public ::testing::Test {
 protected:
  Traffic() : physics(engine) {
    registerCoreTypes(reg);
    registerPhysicsTypes(reg);
    registerTrafficTypes(reg);
  }
  void load(const std::string& entities) {
    ContentLibrary lib(CB_SOURCE_CONTENT_DIR, reg);
    std::string text = R"({"name": "traffic", "entities": [
      {"name": "ground", "position": [0, -0.5, -100], "components": [{"type": "Collider", "shape": "box", "size": [60, 1, 260]}]},
      )" + entities + "]}";
    engine.setScene(lib.loadSceneText(engine, text, "traffic"));
  }
  void run(double seconds) {
    for (int i = 0, n = int(seconds * 60 + 0.5); i < n; ++i) engine.frame(1.0 / 60);
  }
  Entity* find(const char* path) { return engine.scene()->findPath(path); }
  TrafficCar* carAt(const char* path) { return find(path)->get<TrafficCar>(); }

  Registry reg;
  Engine engine;
  PhysicsWorld physics;
};

TEST_F(Traffic, CarHaltsBeforeARedStopZoneAndGoesOnGreen) {
  // Red from the start for 8 s (offset 14 of a 22 s cycle: 12 + 2 s into red).
  load(car("car", 0, 9) + "," + light(14));
  auto* signal = find("/signal")->get<TrafficLight>();
  run(0.1);
  ASSERT_EQ(signal->phase(), TrafficLight::Phase::Red);
  EXPECT_TRUE(find("/stop")->activeSelf());
  EXPECT_TRUE(find("/signal/red")->activeSelf());
  EXPECT_FALSE(find("/signal/green")->activeSelf());
  run(7.5);
  TrafficCar* c = carAt("/car");
  EXPECT_LT(c->currentSpeed(), 0.05f);
  float front = -find("/car")->worldPosition().z + 2.2f;
  EXPECT_GT(front, 57.0f);  // close to the zone (its near edge is at 60 m) ...
  EXPECT_LT(front, 60.0f);  // ... but not in it
  run(1.0);                 // green now
  EXPECT_EQ(signal->phase(), TrafficLight::Phase::Green);
  EXPECT_FALSE(find("/stop")->activeSelf());
  run(3.0);
  EXPECT_GT(c->currentSpeed(), 5.f);
  EXPECT_LT(find("/car")->worldPosition().z, -65.f);
}

TEST_F(Traffic, CarKeepsItsDistanceBehindAStoppedCar) {
  load(car("lead", 60, 0) + "," + car("follower", 0, 9));
  run(15);
  TrafficCar* f = carAt("/follower");
  EXPECT_LT(f->currentSpeed(), 0.05f);
  float gap = (60.f - f->distance()) - 4.4f;  // bumper to bumper
  EXPECT_GT(gap, 3.0f);
  EXPECT_LT(gap, 6.0f);
  EXPECT_NEAR(carAt("/lead")->distance(), 60.f, 1e-3f);
}

TEST_F(Traffic, CarFollowsItsLoopRoundTheBends) {
  load(car("car", 195, 9));
  run(4);
  // Past the corner at (0, -200) and heading east along the short side, or south beyond it.
  glm::vec3 p = find("/car")->worldPosition();
  EXPECT_NEAR(p.y, 0.f, 1e-4f);
  EXPECT_TRUE(p.x > 0.5f) << p.x;
  EXPECT_GT(carAt("/car")->currentSpeed(), 1.f);
}

}  // namespace
