// On foot and looking around: the joystick walker and the level-1 walk to the bus, the
// first-person walker, the swipe camera and the follow camera.
#include "movement/movement.h"

#include "level/gameplay.h"
#include "passengers/people_world.h"
#include "platform/audio/sound.h"
#include "platform/core/camera.h"
#include "platform/core/mesh_renderer.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"
#include "state/keys.h"
#include "stops/driver.h"
#include "support/names.h"

using namespace cb;
using namespace cb::testing;

namespace {

// --- the joystick walker

TEST(PlayerController, WalksAlongTheWorldAxesWhileTheStickIsHeld) {
  PeopleWorld w("Intro");
  w.prefs().setInt(keys::Levels, 1);
  w.run(0.5);
  Entity& d = w.at("/walker");
  auto& body = *d.get<RigidBody>();

  w.rt->ui->setJoystick({1, 0});
  w.run(0.3);
  EXPECT_NEAR(body.velocity().x, 3.f, 0.15f);  // set each step; the ground's friction takes a little off
  EXPECT_NEAR(body.velocity().z, 0.f, 1e-3);
  EXPECT_NEAR(d.forward().x, 1.f, 1e-3);  // faces world +x
  EXPECT_TRUE(d.get<Animator>()->getBool("isRunning"));
  EXPECT_TRUE(d.get<SoundSource>()->enabled());

  w.rt->ui->setJoystick({0, 0});
  w.run(0.1);
  EXPECT_NEAR(body.velocity().x, 0.f, 1e-3);
  EXPECT_FALSE(d.get<Animator>()->getBool("isRunning"));
  EXPECT_FALSE(d.get<SoundSource>()->enabled());
  EXPECT_NEAR(d.forward().x, 1.f, 1e-3);  // keeps its facing
}

// --- the level-1 walk to the bus

TEST(DriverIntro, WalkingIntoTheMarkerFadesSeatsEveryoneAndStartsTheClock) {
  PeopleWorld w("Intro");
  cbtest::StandInLevel standIn;
  GamePlay& level = standIn.level;
  level.clock.timer = 9;
  w.prefs().setInt(keys::Levels, 1);
  w.prefs().setInt(keys::OpenMod, 0);
  w.prefs().setInt(keys::Control, 1);
  w.run(0.2);
  Entity& marker = w.at("/marker");
  EXPECT_FALSE(w.at("/maincam").get<Camera>()->enabled());
  EXPECT_FALSE(w.at("/drv0").activeSelf());
  EXPECT_TRUE(marker.get<MeshRenderer>()->enabled());

  w.rt->ui->setJoystick({1, 0});
  ASSERT_TRUE(w.runUntil([&] { return w.at("/cover/img").activeSelf(); }, 5))
      << "the driver never reached the marker";
  double reached = w.now();
  EXPECT_FALSE(w.at("/walker").get<PlayerController>()->enabled());
  EXPECT_FALSE(w.at("/walker").get<Animator>()->enabled());
  w.run(1.0);
  EXPECT_NEAR(w.at("/cover/img").get<Image>()->opacity(), 0.5f, 0.05f);  // fading in over 2 s

  ASSERT_TRUE(w.runUntil([&] { return w.prefs().getInt(keys::Time) == 1; }, 3));
  EXPECT_NEAR(w.now() - reached, 3.0, 2 * kFrame);
  EXPECT_EQ(level.clock.timer, 1);
  EXPECT_FALSE(w.at("/walker").activeSelf());
  EXPECT_TRUE(w.at("/bus/driver_inbus").activeSelf());
  EXPECT_TRUE(w.at("/bus/calinder").activeSelf());
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(w.at("/waiting/p" + std::to_string(i)).activeSelf());
    EXPECT_TRUE(w.at("/bus/seated" + std::to_string(i)).activeSelf());
  }
  EXPECT_TRUE(w.at("/maincam").get<Camera>()->enabled());
  EXPECT_FALSE(w.at("/drv0").activeSelf());  // layout 1
  EXPECT_TRUE(w.at("/drv1").activeSelf());
  EXPECT_FALSE(w.at("/canvas").activeSelf());
  EXPECT_FALSE(w.at("/cover/img").activeSelf());

  w.run(0.3);
  EXPECT_TRUE(w.at("/cover/info").activeSelf());
  w.run(3.0);
  EXPECT_FALSE(w.at("/cover/info").activeSelf());
  EXPECT_FALSE(marker.get<Collider>()->enabled());
  EXPECT_FALSE(marker.get<MeshRenderer>()->enabled());
}

struct SkipCase {
  int level;
  int openMod;
  bool seatsPassengers;
};

class DriverSkipTest : public ::testing::TestWithParam<SkipCase> {};

TEST_P(DriverSkipTest, OtherLevelsAndFreeDriveSkipTheWalk) {
  const auto& c = GetParam();
  PeopleWorld w("Intro");
  w.prefs().setInt(keys::Levels, c.level);
  w.prefs().setInt(keys::OpenMod, c.openMod);
  w.run(0.2);
  EXPECT_FALSE(w.at("/marker").activeSelf());
  EXPECT_TRUE(w.at("/bus/driver_inbus").activeSelf());
  EXPECT_TRUE(w.at("/bus/calinder").activeSelf());
  EXPECT_EQ(w.at("/bus/seated4").activeSelf(), c.seatsPassengers);
  EXPECT_EQ(w.at("/waiting/p4").activeSelf(), !c.seatsPassengers);
  EXPECT_TRUE(w.writes(keys::Time, 1).empty());
}

INSTANTIATE_TEST_SUITE_P(Levels, DriverSkipTest,
                         ::testing::Values(SkipCase{2, 0, true}, SkipCase{20, 0, true}, SkipCase{1, 1, false},
                                           SkipCase{0, 1, false}, SkipCase{7, 1, true}),
                         [](const auto& info) {
                           return "Level" + cbtest::num(info.param.level) +
                                  (info.param.openMod ? "FreeDrive" : "");
                         });

// --- looking around

TEST(CameraController, EveryFrameOfASwipeTurnsByTheWholeDistanceFromItsStart) {
  PeopleWorld w("Movement");
  w.run(0.1);
  Entity& cam = w.at("/showcase");
  Input& in = *w.rt->input;
  in.touch(0, TouchPhase::Began, {500, 500});
  w.run(kFrame);
  in.touch(0, TouchPhase::Moved, {600, 500});  // 100 px right
  w.run(kFrame);
  // A swipe to the right turns the view left by rotationSpeed x 100 = 50 degrees.
  EXPECT_NEAR(cam.worldEuler().y, 50.f, 1e-3);
  w.run(kFrame);  // held still: no turn
  EXPECT_NEAR(cam.worldEuler().y, 50.f, 1e-3);
  in.touch(0, TouchPhase::Moved, {610, 500});
  w.run(kFrame);
  EXPECT_NEAR(cam.worldEuler().y, 105.f, 1e-3);
  in.touch(0, TouchPhase::Ended, {610, 500});
  w.run(kFrame);
}

TEST(CharacterControl, WalksFasterWithShiftAndHoldsTheViewAtItsLimits) {
  PeopleWorld w("Movement");
  w.run(0.5);
  Entity& walker = w.at("/walker");
  Input& in = *w.rt->input;
  EXPECT_TRUE(in.cursorLocked());
  in.keyDown("W");
  in.keyDown("Left Shift");
  w.run(1.0);
  glm::vec3 v = walker.get<CharacterController>()->velocity();
  EXPECT_NEAR(glm::length(glm::vec2(v.x, v.z)), 8.4f, 1e-3);
  EXPECT_LT(v.z, 0.f);  // along its facing, -z
  in.keyUp("W");
  in.keyUp("Left Shift");

  Entity& camera = w.at("/walker/Camera");
  // Far past the upper limit (mouse up), then back a little: the view stays at the limit.
  in.mouseMove({0, 0}, {0, -600});  // screen y down: up is negative
  w.run(kFrame);
  EXPECT_NEAR(camera.localEuler().x, 70.f, 1e-3);  // looking up
  in.mouseMove({0, 0}, {0, 10});
  w.run(kFrame);
  EXPECT_NEAR(camera.localEuler().x, 70.f, 1e-3);  // the pitch past the limit is kept
  in.mouseMove({0, 0}, {0, 1200});
  w.run(kFrame);
  EXPECT_LT(camera.localEuler().x, 70.f - 1e-3);  // brought back far enough, the view comes down
}

TEST(CameraFollow, TrailsBehindAndAboveAndLooksBackLevelWhileTheKeyIsHeld) {
  PeopleWorld w("Movement");
  w.run(6.0);
  Entity& cam = w.at("/follow");
  glm::vec3 car = w.at("/car").worldPosition();  // facing -z: behind is +z
  EXPECT_NEAR(glm::distance(cam.worldPosition(), car + glm::vec3(0, 5, 10)), 0.f, 0.05f);
  EXPECT_GT(glm::dot(cam.forward(), glm::normalize(car - cam.worldPosition())), 0.9999f);

  Input& in = *w.rt->input;
  in.keyDown("Left Shift");
  w.run(kFrame);
  w.run(3.0);
  EXPECT_LT(cam.worldPosition().y, 5.f - 0.3f);  // drawn down towards level
  EXPECT_GT(glm::dot(cam.forward(), glm::normalize(car - cam.worldPosition())), 0.9999f);
  in.keyUp("Left Shift");
  w.run(kFrame);
  EXPECT_FALSE(cam.get<CameraFollow>()->isMovingBack);
}

}  // namespace
