// The on-screen driving controls of both layouts, each mode's widgets, and what they ask of the bus.
#include "platform/vehicle/touch_controls.h"
#include "platform/ui/ui_fixture.h"
#include "platform/vehicle/bus_vehicle.h"

using namespace cb;
using namespace cbtest;

namespace {

class DriveControlsTest : public UiTest, public ::testing::WithParamInterface<const char*> {
 protected:
  DriveControlsTest() : controls(&input) { engine.provide<VehicleControls>(&controls); }
  void SetUp() override { load(std::string(R"([{"prefab": ")") + GetParam() + R"(", "name": "drv"}])"); }

  glm::vec2 centreOf(const std::string& path) {
    UiRect r;
    EXPECT_TRUE(ui.screenRect(&at(path), r)) << path;
    return r.center();
  }
  const DriveInput& touch() const { return controls.request(DriveSource::Touch); }

  VehicleControls controls;
};

TEST_P(DriveControlsTest, DraggingTheWheelSteersAndItSpringsBack) {
  glm::vec2 c = centreOf("/drv/wheel");
  input.touch(0, TouchPhase::Began, c + glm::vec2(160, 0));
  step();
  // A quarter turn clockwise, in two moves.
  input.touch(0, TouchPhase::Moved, c + glm::vec2(113, 113));
  step();
  input.touch(0, TouchPhase::Moved, c + glm::vec2(0, 160));
  step();
  EXPECT_NEAR(get<SteeringWheel>("/drv/wheel").angle, 90.f, 0.1f);
  EXPECT_NEAR(touch().steer, 90.f / 270.f, 1e-3);
  EXPECT_NEAR(at("/drv/wheel").localEuler().z, -90.f, 0.1f);  // drawn turned clockwise

  // On round past half a turn the wheel keeps counting; the limit holds it at full lock.
  for (glm::vec2 d : {glm::vec2(-160, 0), glm::vec2(0, -160), glm::vec2(160, 0), glm::vec2(0, 160)}) {
    input.touch(0, TouchPhase::Moved, c + d);
    step();
  }
  EXPECT_FLOAT_EQ(get<SteeringWheel>("/drv/wheel").angle, 270.f);
  EXPECT_FLOAT_EQ(touch().steer, 1.f);

  input.touch(0, TouchPhase::Ended, c + glm::vec2(0, 160));
  step(20);
  EXPECT_LT(touch().steer, 1.f);
  step(20);  // 270 degrees at 540 per second
  EXPECT_FLOAT_EQ(touch().steer, 0.f);
}

TEST_P(DriveControlsTest, EachModeShowsItsWidgetsAndSteersWithThem) {
  struct Case {
    MobileInput mode;
    const char* shown;  // the one steering widget shown
  };
  const Case cases[] = {
      {MobileInput::SteeringWheel, "wheel"}, {MobileInput::Tilt, "tilt"}, {MobileInput::Buttons, "right"}};
  input.setAccelerometer({0.3f, 0.f, -1.f});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    controls.setMobileInput(c.mode);
    step();
    for (const char* w : {"wheel", "tilt", "left", "right"}) {
      bool expect = std::string(w) == c.shown || (c.mode == MobileInput::Buttons && std::string(w) == "left");
      EXPECT_EQ(at(std::string("/drv/") + w).activeInHierarchy(), expect) << w;
    }
    EXPECT_TRUE(ui.shown("/drv/throttle"));
    EXPECT_TRUE(ui.shown("/drv/brake"));
  }

  // Touch buttons: a finger held on "right" steers fully right until lifted.
  glm::vec2 right = centreOf("/drv/right");
  input.touch(3, TouchPhase::Began, right);
  step(2);
  EXPECT_FLOAT_EQ(touch().steer, 1.f);
  input.touch(3, TouchPhase::Ended, right);
  step();
  EXPECT_FLOAT_EQ(touch().steer, 0.f);

  // Tilt: 0.3 g to the right, past the dead zone of 0.05, at 2 steer per g.
  controls.setMobileInput(MobileInput::Tilt);
  step();
  EXPECT_NEAR(touch().steer, 0.5f, 1e-5);
}

TEST_P(DriveControlsTest, PedalsWorkInEveryModeAndHidingLetsGo) {
  controls.setMobileInput(MobileInput::Buttons);
  step();
  input.touch(0, TouchPhase::Began, centreOf("/drv/throttle"));
  input.touch(1, TouchPhase::Began, centreOf("/drv/brake"));
  step();
  EXPECT_FLOAT_EQ(touch().throttle, 1.f);
  EXPECT_FLOAT_EQ(touch().brake, 1.f);
  at("/drv").setActive(false);  // the level controller hides the canvas at the end of a level
  step();
  EXPECT_FLOAT_EQ(touch().throttle, 0.f);
  EXPECT_FLOAT_EQ(touch().brake, 0.f);
}

INSTANTIATE_TEST_SUITE_P(Layouts, DriveControlsTest,
                         ::testing::Values("drive_controls_0", "drive_controls_1"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(UiTest, TheTwoLayoutsMirrorEachOther) {
  load(R"([{"prefab": "drive_controls_0", "name": "a"}, {"prefab": "drive_controls_1", "name": "b"}])");
  UiRect a, b;
  for (const char* w : {"wheel", "throttle", "brake"}) {
    SCOPED_TRACE(w);
    ASSERT_TRUE(ui.screenRect(&at(std::string("/a/") + w), a));
    ASSERT_TRUE(ui.screenRect(&at(std::string("/b/") + w), b));
    EXPECT_NEAR(a.center().x, 1920 - b.center().x, 1e-3);
    EXPECT_NEAR(a.center().y, b.center().y, 1e-3);
  }
}

}  // namespace
