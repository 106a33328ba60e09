// The in-level buttons through the real game scene: the engine indicator and what it switches,
// and the camera and steering-mode buttons, each on its own cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "level/gameplay.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/bus_vehicle.h"
#include "support/game.h"

using namespace cb;

namespace {

struct Game {
  std::unique_ptr<Runtime> rt;
  std::vector<std::string> lines;
  explicit Game(int level) {
    cbtest::GameStart g;
    g.level = level;
    rt = cbtest::startGame(g);
    rt->engine.log().observer = [this](std::string_view, std::string_view text) { lines.emplace_back(text); };
    rt->step();
  }
  ~Game() { rt->engine.log().observer = nullptr; }
  bool shown(const std::string& p) const { return rt->ui->shown(p); }
  bool press(const std::string& p) {
    bool ok = rt->ui->press(p);
    run(0.05);
    return ok;
  }
  void run(double s) {
    rt->runUntil([] { return false; }, s);
  }
  int count(const std::string& line) const { return int(std::count(lines.begin(), lines.end(), line)); }
  BusVehicle& vehicle() const { return *GamePlay::instance->bus.player->get<BusVehicle>(); }
  // Ring and caption: "on", "off", or "mixed" when they disagree.
  std::string indicator() const {
    const std::string E = "/HUD/engine/";
    bool ring = shown(E + "engine_on/face_on"), caption = shown(E + "engine_of/face_on");
    bool ringOff = shown(E + "engine_on/face_off"), captionOff = shown(E + "engine_of/face_off");
    if (ring && caption && !ringOff && !captionOff) return "on";
    if (!ring && !caption && ringOff && captionOff) return "off";
    return "mixed";
  }
  float driveFor(double s) {
    rt->vehicles->set(DriveSource::Script, DriveInput{1, 0, 0, false});
    run(s);
    rt->vehicles->set(DriveSource::Script, DriveInput{});
    return vehicle().speedKmh();
  }
};

// At the start and after every tap the ring and the caption say one thing, and "off" means the
// bus does not drive.
TEST(EngineButton, RingAndCaptionAgreeAndOffMeansNoDrive) {
  Game g(2);
  g.run(1.0);
  EXPECT_EQ(g.indicator(), "on");
  ASSERT_TRUE(g.press("/HUD/engine"));
  EXPECT_EQ(g.indicator(), "off");
  EXPECT_EQ(g.count("of"), 1);
  EXPECT_LT(g.driveFor(2.0), 1.f) << "the indicator says off: the bus must not drive";
  EXPECT_EQ(g.indicator(), "off");
  ASSERT_TRUE(g.press("/HUD/engine"));
  EXPECT_EQ(g.indicator(), "on");
  EXPECT_EQ(g.count("on"), 1);
  EXPECT_GT(g.driveFor(2.0), 5.f);
  EXPECT_EQ(g.indicator(), "on");
}

// Level 1 begins on foot: the whole indicator says off until the driver is aboard.
TEST(EngineButton, OnFootTheWholeIndicatorSaysOff) {
  Game g(1);
  g.run(1.0);
  EXPECT_EQ(g.indicator(), "off");
}

// A tap on one button never moves the other's cycle.
TEST(CycleButtons, CameraAndSteeringModeEachKeepTheirOwn) {
  Game g(2);
  auto cameraOn = [&](const char* field) {
    GamePlay& gp = *GamePlay::instance;
    Entity* e = std::string(field) == "cam" ? gp.buttons.cam.get() : gp.buttons.cam1.get();
    return e->get<Camera>()->enabled();
  };
  ASSERT_TRUE(g.press("/HUD/controls_btn"));  // steering wheel; "1"
  EXPECT_EQ(g.rt->vehicles->mobileInput(), MobileInput::SteeringWheel);
  ASSERT_TRUE(g.press("/HUD/camera_btn"));  // the camera's first view, not its second
  EXPECT_EQ(g.count("camera"), 1);
  EXPECT_EQ(g.count("camera1"), 0);
  EXPECT_TRUE(cameraOn("cam"));
  EXPECT_FALSE(cameraOn("cam1"));
  ASSERT_TRUE(g.press("/HUD/camera_btn"));
  EXPECT_EQ(g.count("camera1"), 1);
  ASSERT_TRUE(g.press("/HUD/controls_btn"));  // tilt, the steering cycle's second step
  EXPECT_EQ(g.rt->vehicles->mobileInput(), MobileInput::Tilt);
  EXPECT_EQ(g.count("2"), 1);
}

}  // namespace
