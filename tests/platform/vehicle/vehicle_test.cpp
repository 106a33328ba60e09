// The bus on flat ground: acceleration, top speed, brakes, hold at rest, steering, roll, and
// being held by a kinematic body; and how the driving requests of several sources combine.
#include "physics/physics_fixture.h"

#include "platform/audio/sound.h"
#include "platform/input/input.h"
#include "platform/vehicle/bus_vehicle.h"

using namespace cb;
using cb::test::PhysicsFixture;

namespace {

class Bus : public PhysicsFixture {
 protected:
  Entity* bus = nullptr;
  RigidBody* rb = nullptr;
  BusVehicle* vehicle = nullptr;
  SoundSource* hum = nullptr;
  SoundSource* thump = nullptr;

  void build(float groundSize = 400.f, glm::vec3 at = {0, 0.05f, 0}) {
    ground(0.f, groundSize);
    bus = entity("bus", at);
    bus->tag = "Player";
    rb = body(bus, 12000);
    Entity* shell = entity("body", {0, 0, 0}, bus);
    Collider* c = box(shell, {2.55f, 2.8f, 12.f});
    c->center = {0, 1.8f, 0.2f};
    vehicle = bus->add<BusVehicle>();
    hum = entity("engine_sound", {0, 0, 0}, bus)->add<SoundSource>();
    hum->clip = "engine";
    hum->loop = true;
    hum->volume = 0.4f;
    vehicle->engineSound = &hum->entity();
    thump = entity("kerb_sound", {0, 0, 0}, bus)->add<SoundSource>();
    thump->clip = "kerb";
    thump->playOnShown = false;
    vehicle->kerbSound = &thump->entity();
    start();
  }
  void drive(float throttle, float steer = 0, float brake = 0, bool handbrake = false) {
    vehicle->overrideInput({throttle, steer, brake, handbrake});
  }
  // Seconds of driving until the speed reaches kmh (or -1 after `limit`).
  double timeTo(float kmh, double limit) {
    for (int i = 0; i < int(limit / Time::kFixedStep); ++i) {
      steps(1);
      if (vehicle->speedKmh() >= kmh) return (i + 1) * Time::kFixedStep;
    }
    return -1;
  }
};

TEST_F(Bus, ReachesThirtyFromRestInSixToTenSecondsAndStopsUnderTheBrakes) {
  build();
  seconds(1);  // settle on the suspension
  drive(1);
  double t = timeTo(30, 20);
  std::printf("0-30 km/h: %.2f s\n", t);
  EXPECT_GE(t, 6.0);
  EXPECT_LE(t, 10.0);
  EXPECT_GT(vehicle->forwardSpeed(), 0.f);  // forward is -Z
  glm::vec3 at = bus->worldPosition();
  EXPECT_LT(at.z, -20.f);        // drove towards -Z
  EXPECT_NEAR(at.x, 0.f, 0.2f);  // straight
  drive(0, 0, 1);
  double stop = -1;
  for (int i = 0; i < 300 && stop < 0; ++i) {
    steps(1);
    if (vehicle->speedKmh() < 0.1f) stop = (i + 1) * Time::kFixedStep;
  }
  std::printf("30-0 km/h under full brakes: %.2f s, %.1f m\n", stop, glm::length(bus->worldPosition() - at));
  EXPECT_GT(stop, 0.8);
  EXPECT_LT(stop, 4.0);
}

TEST_F(Bus, TopsOutNearSixtyAndReversesSlowly) {
  build(3000.f);
  drive(1);
  seconds(60);
  std::printf("top speed: %.1f km/h, kerbs %d\n", vehicle->speedKmh(), vehicle->kerbStrikes());
  EXPECT_GT(vehicle->speedKmh(), 55.f);
  EXPECT_LT(vehicle->speedKmh(), 62.f);
  drive(-1);  // backwards while moving: brakes first, then reverses
  seconds(20);
  EXPECT_LT(vehicle->forwardSpeed(), 0.f);
  EXPECT_NEAR(vehicle->speedKmh(), vehicle->reverseSpeedKmh, 2.f);
}

// From rest, with no input and with full throttle: no step throws the bus.
class BusFirstSecond : public Bus, public ::testing::WithParamInterface<float> {};

TEST_P(BusFirstSecond, NoImpulseSpike) {
  float throttle = GetParam();
  build();
  drive(throttle);
  float lastV = 0, maxAccel = 0, maxSpeed = 0;
  for (int i = 0; i < 50; ++i) {
    steps(1);
    glm::vec3 v = rb->velocity();
    float horizontal = glm::length(glm::vec2(v.x, v.z));
    maxAccel = std::max(maxAccel, std::fabs(horizontal - lastV) / float(Time::kFixedStep));
    maxSpeed = std::max(maxSpeed, horizontal);
    lastV = horizontal;
  }
  EXPECT_LT(maxAccel, throttle > 0 ? 2.5f : 0.5f);
  EXPECT_LT(maxSpeed, throttle > 0 ? 1.5f : 0.05f);
  EXPECT_GT(bus->up().y, 0.999f);
}

INSTANTIATE_TEST_SUITE_P(Throttle, BusFirstSecond, ::testing::Values(0.f, 1.f), [](const auto& info) {
  return std::string(info.param > 0 ? "FullThrottle" : "NoThrottle");
});

TEST_F(Bus, HoldsStillAtRestWithoutShaking) {
  build();
  seconds(2);
  glm::vec3 at = bus->worldPosition();
  float maxSpeed = 0, minY = at.y, maxY = at.y;
  for (int i = 0; i < 250; ++i) {
    steps(1);
    glm::vec3 v = rb->velocity();
    maxSpeed = std::max(maxSpeed, glm::length(v));  // what game code reads: at rest
    minY = std::min(minY, bus->worldPosition().y);
    maxY = std::max(maxY, bus->worldPosition().y);
  }
  EXPECT_LT(glm::length(bus->worldPosition() - at), 0.005f);
  EXPECT_LT(maxSpeed, 0.02f);
  EXPECT_LT(maxY - minY, 0.005f);  // no bouncing on the springs
  EXPECT_NEAR(at.y, 0.f, 0.1f);    // rides at its authored height on the suspension
  for (int i = 0; i < 4; ++i) EXPECT_GT(glm::vec3(vehicle->wheelTransform(i)[3]).y, 0.3f);
}

TEST_F(Bus, TurnsOnACityBusCircleAndStaysUpright) {
  build();
  drive(0.3f, 1);
  double t = timeTo(12, 30);
  ASSERT_GT(t, 0);
  drive(0.35f, 1);
  float minUp = 1;
  for (int i = 0; i < 200; ++i) {
    steps(1);
    minUp = std::min(minUp, bus->up().y);
  }
  float w = std::fabs(rb->angularVelocity().y);
  float radius = std::fabs(vehicle->forwardSpeed()) / w;
  std::printf("turning radius at %.1f km/h: %.1f m\n", vehicle->speedKmh(), radius);
  EXPECT_GT(radius, 8.f);
  EXPECT_LT(radius, 13.f);
  EXPECT_LT(rb->angularVelocity().y, 0.f);  // steering right turns clockwise seen from above
  EXPECT_GT(minUp, 0.95f);

  // Full lock at speed: the bus skids or widens its line but keeps its wheels down.
  drive(1, 0);
  timeTo(50, 60);
  drive(1, 1);
  for (int i = 0; i < 250; ++i) {
    steps(1);
    minUp = std::min(minUp, bus->up().y);
  }
  EXPECT_GT(minUp, 0.9f);
}

TEST_F(Bus, KinematicBusKeepsStillAndDrivesOnWhenReleased) {
  build();
  drive(1);
  timeTo(30, 20);
  rb->setKinematic(true);  // a stop holds the bus
  glm::vec3 at = bus->worldPosition();
  seconds(2);
  EXPECT_EQ(bus->worldPosition(), at);
  EXPECT_EQ(vehicle->speedKmh(), 0.f);
  bus->setWorldPosition(at + glm::vec3(3, 0, 0));  // snapped onto the parking position
  seconds(0.5);
  EXPECT_EQ(bus->worldPosition(), at + glm::vec3(3, 0, 0));
  // A short snap while held (a parking correction) gives no launch when released.
  drive(0);
  bus->setWorldPosition(bus->worldPosition() + glm::vec3(0, 0, -1));
  seconds(0.5);
  rb->setKinematic(false);
  steps(5);
  EXPECT_LT(vehicle->speedKmh(), 1.f);
  seconds(5);  // long enough to fall asleep, were it allowed to
  drive(1);
  seconds(3);
  EXPECT_GT(vehicle->speedKmh(), 5.f);
}

TEST_F(Bus, HandbrakeAndEngineOff) {
  build();
  drive(1);
  timeTo(30, 20);
  vehicle->engineOn = false;
  drive(1, 0, 0, true);
  seconds(6);
  EXPECT_LT(vehicle->speedKmh(), 0.5f);
  vehicle->engineOn = true;
  drive(1);
  seconds(3);
  EXPECT_GT(vehicle->speedKmh(), 5.f);
}

// The engine's note is the idle clip at rest, rises with the revs through the gears and is
// louder under throttle; switched off, the engine is silent.
TEST_F(Bus, EngineSoundFollowsTheRevs) {
  build();
  seconds(1);
  EXPECT_FLOAT_EQ(hum->pitch, 1.f);
  EXPECT_FLOAT_EQ(hum->volume, 0.4f * 0.8f);
  drive(1);
  float lowest = 10, highest = 0;
  for (int i = 0; i < 4000 && vehicle->speedKmh() < 45; ++i) {
    steps(1);
    lowest = std::min(lowest, hum->pitch);
    highest = std::max(highest, hum->pitch);
  }
  EXPECT_GE(vehicle->gear(), 4);
  EXPECT_GT(lowest, 1.f);    // pulling away revs it up
  EXPECT_GT(highest, 1.8f);  // near the shift point
  EXPECT_LT(highest, 2.5f);  // a drone, not a whine
  EXPECT_NEAR(hum->volume, 0.4f * 1.25f, 1e-3);
  vehicle->engineOn = false;
  drive(0, 0, 1);
  steps(2);
  EXPECT_FLOAT_EQ(hum->volume, 0.f);
  vehicle->engineOn = true;
  steps(2);
  EXPECT_FLOAT_EQ(hum->volume, 0.4f * 0.8f);  // idling: the brake is no load
}

// Headless runs must repeat bit for bit: the same drive twice ends in the same place.
TEST(BusReplay, SameInputsSameResult) {
  auto run = [] {
    struct Run : Bus {
      void TestBody() override {}
      glm::vec3 go() {
        build();
        drive(1, 0.4f);
        seconds(4);
        drive(0.2f, -1, 0.3f);
        seconds(3);
        return bus->worldPosition() + rb->velocity();
      }
    } r;
    return r.go();
  };
  glm::vec3 a = run(), b = run();
  EXPECT_EQ(a, b);
}

// The strongest request of each value wins, whichever source made it.
struct CombineCase {
  const char* name;
  std::vector<std::string> keys;
  DriveInput touch, bot;
  DriveInput expected;
};

class Controls : public ::testing::TestWithParam<CombineCase> {};

TEST_P(Controls, StrongestOfEachValue) {
  const CombineCase& c = GetParam();
  Input input;
  VehicleControls controls(&input);
  for (auto& k : c.keys) input.keyDown(k);
  input.beginFrame(1.0 / 60);
  controls.set(DriveSource::Touch, c.touch);
  controls.set(DriveSource::Bot, c.bot);
  DriveInput d = controls.combined();
  EXPECT_FLOAT_EQ(d.throttle, c.expected.throttle);
  EXPECT_FLOAT_EQ(d.steer, c.expected.steer);
  EXPECT_FLOAT_EQ(d.brake, c.expected.brake);
  EXPECT_EQ(d.handbrake, c.expected.handbrake);
  EXPECT_EQ(controls.mobileInput(), MobileInput::SteeringWheel);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Controls,
    ::testing::Values(
        CombineCase{"Nothing", {}, {}, {}, {}},
        CombineCase{"Arrows", {"Up", "Right"}, {}, {}, {1, 1, 0, false}},
        CombineCase{"WasdAndSpace", {"S", "A", "Space"}, {}, {}, {-1, -1, 1, false}},
        CombineCase{
            "TouchBeatsWeakerBot", {}, {0.8f, -0.3f, 0}, {0.5f, 0.6f, 0.2f, true}, {0.8f, 0.6f, 0.2f, true}},
        CombineCase{"KeyboardStrongerThanTouch", {"Up"}, {-0.5f, 0, 0}, {}, {1, 0, 0, false}},
        CombineCase{"OutOfRangeClamped", {}, {3, -7, 9}, {}, {1, -1, 1, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VehicleControlsTest, ModeAndSourcesHoldUntilChanged) {
  VehicleControls controls;
  controls.setMobileInput(MobileInput::Tilt);
  EXPECT_EQ(controls.mobileInput(), MobileInput::Tilt);
  controls.set(DriveSource::Script, {1, -0.5f, 0});
  EXPECT_FLOAT_EQ(controls.combined().steer, -0.5f);
  EXPECT_FLOAT_EQ(controls.combined().throttle, 1.f);
  controls.clear(DriveSource::Script);
  EXPECT_FLOAT_EQ(controls.combined().throttle, 0.f);
}

// A kerb is a step the wheels feel: a bus running at one, fast or at a walking pace, loses speed
// into it, is thrown up at the corner that strikes, logs "kerb" and thumps; slow, it climbs on
// under the engine.
class BusAtKerb : public Bus, public ::testing::WithParamInterface<float> {
 protected:
  AudioSystem audio{engine, AudioSystem::Mode::Headless};
};

TEST_P(BusAtKerb, LosesSpeedJoltsThumpsAndClimbsWhenSlow) {
  const float kmh = GetParam();
  const float face = -45.f;  // the pavement's edge, ahead of the bus (forward is -Z): a 15 cm step
  box(entity("pavement", {0, 0.075f, face - 20.f}), {40.f, 0.15f, 40.f});
  int logged = 0;
  engine.log().observer = [&](std::string_view, std::string_view text) { logged += text == "kerb"; };
  build();
  auto hold = [&] { drive(vehicle->speedKmh() < kmh ? 1.f : 0.f); };
  float before = 0;
  for (int i = 0; i < 60 * 60 && vehicle->kerbStrikes() == 0; ++i) {
    before = vehicle->speedKmh();
    hold();
    steps(1);
  }
  ASSERT_GT(vehicle->kerbStrikes(), 0) << "never reached the kerb";
  EXPECT_NEAR(before, kmh, 1.5f);
  EXPECT_GT(rb->velocity().y, 0.02f);  // the corner is thrown up
  EXPECT_EQ(logged, 1);
  EXPECT_TRUE(thump->isPlaying());
  steps(3);
  float after = vehicle->speedKmh();
  std::printf("at %.0f km/h: %.1f km/h after the front wheels' strike\n", kmh, after);
  EXPECT_LT(after, before * 0.85f);
  if (kmh > 10) return;
  for (int i = 0; i < 60 * 30; ++i) {
    hold();
    steps(1);
  }
  EXPECT_LT(bus->worldPosition().z, face - 8.f);  // all of it on the pavement
  EXPECT_GT(bus->worldPosition().y, 0.1f);
  EXPECT_GE(vehicle->kerbStrikes(), 4);  // the rear wheels met it too
}

INSTANTIATE_TEST_SUITE_P(Speed, BusAtKerb, ::testing::Values(4.f, 25.f), [](const auto& info) {
  return std::string(info.param > 10 ? "Fast" : "WalkingPace");
});

}  // namespace
