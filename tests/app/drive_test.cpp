// Driving the game scene: fines at the signals, and a game controller through SDL's virtual
// joystick.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>

#include "platform/input/sdl_pads.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/touch_controls.h"
#include "runtime/runtime.h"
#include "traffic/traffic_light.h"

using namespace cb;

namespace {

std::unique_ptr<Runtime> gameScene(int bus) {
  RuntimeOptions o;
  o.memoryPrefs = true;
  o.quiet = true;
  o.scene = "GamePlay";
  auto rt = std::make_unique<Runtime>(o);
  rt->prefs->setInt("CarSelection", bus);  // "Levels" 0: the bus stands free, no clock
  rt->start();
  rt->step();
  return rt;
}

void walk(Entity* e, const std::function<void(Entity*)>& fn) {
  fn(e);
  for (Entity* c : e->children()) walk(c, fn);
}

struct SignalCase {
  int bus;
  bool runsTheRed;
  int fined;  // coins
};

class Signals : public ::testing::TestWithParam<SignalCase> {};

// Waiting at the line: the bus stands across the stop zone while the light is amber, the
// zone comes on around it at red and goes off at green, then it drives on. Running the red:
// it starts 18 m back as the light turns red and drives straight through.
TEST_P(Signals, OnlyADriveThroughOnRedIsFined) {
  const SignalCase c = GetParam();
  auto rt = gameScene(c.bus);
  TrafficLight* light = nullptr;
  walk(rt->engine.scene()->findPath("/city"), [&](Entity* e) {
    if (!light) light = e->get<TrafficLight>();
  });
  ASSERT_TRUE(light && light->stopZone);
  Entity& zone = *light->stopZone;
  Entity* bus = rt->engine.findWithTag("Player");
  ASSERT_NE(bus, nullptr);
  Text* warning = rt->engine.scene()->findPath("/HUD/notices/Signal_txt")->get<Text>();
  using P = TrafficLight::Phase;
  auto phaseIs = [&](P p) { return [&, p] { return light->phase() == p; }; };
  auto place = [&](float back) {
    glm::vec3 at = zone.worldPosition() - zone.forward() * back;
    bus->setWorldPosition({at.x, 0.3f, at.z});
    bus->setWorldRotation(zone.worldRotation());
  };
  DriveInput hold{0, 0, 1, false}, go{1, 0, 0, false};
  rt->vehicles->set(DriveSource::Script, hold);
  bool warned = false;
  auto watch = [&](auto pred) {
    return [&, pred] {
      warned |= warning->enabled();
      return pred();
    };
  };
  const double cycle = light->cycle() + 1;
  if (c.runsTheRed) {
    ASSERT_TRUE(rt->runUntil(phaseIs(P::Green), cycle));
    place(18.f);
    ASSERT_TRUE(rt->runUntil(phaseIs(P::Red), cycle));
    rt->vehicles->set(DriveSource::Script, go);
    ASSERT_FALSE(rt->runUntil(watch([] { return false; }), 8.0));
    EXPECT_EQ(light->phase(), P::Red);  // through before green
  } else {
    ASSERT_TRUE(rt->runUntil(phaseIs(P::Amber), cycle));
    place(4.f);
    ASSERT_TRUE(rt->runUntil(watch(phaseIs(P::Red)), 5.0));
    ASSERT_TRUE(rt->runUntil(watch(phaseIs(P::Green)), cycle));
    rt->runUntil(watch([] { return false; }), 1.0);
    rt->vehicles->set(DriveSource::Script, go);
    rt->runUntil(watch([] { return false; }), 6.0);
  }
  EXPECT_EQ(rt->prefs->getInt("Score"), -c.fined);
  EXPECT_EQ(warned, c.fined > 0);
}

INSTANTIATE_TEST_SUITE_P(BothBusModels, Signals,
                         ::testing::Values(SignalCase{1, false, 0}, SignalCase{4, false, 0},
                                           SignalCase{1, true, 5}, SignalCase{4, true, 5}),
                         [](const auto& info) {
                           return "Bus" + std::to_string(info.param.bus) +
                                  (info.param.runsTheRed ? "RunsTheRed" : "WaitsAtTheLine");
                         });

// A pad plugged in while the game runs: its stick turns the on-screen wheel and the bus's
// steering, "a" opens the doors at a stop, and unplugging it lets the wheel go.
TEST(Gamepad, AVirtualPadSteersAndOpensTheDoors) {
  auto rt = gameScene(1);
  SdlPads pads(*rt->input);
  if (!pads.ok()) GTEST_SKIP() << "no SDL game-controller subsystem: " << SDL_GetError();
  int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                        SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* joy = SDL_JoystickOpen(index);
  ASSERT_NE(joy, nullptr) << SDL_GetError();
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      SDL_JoystickUpdate();
      pads.pump();
      rt->step();
    }
  };
  frames(2);
  EXPECT_EQ(pads.connected(), 1);

  auto* steering = rt->engine.scene()->findPath("/drvcanvas")->getInChildren<SteeringWheel>();
  ASSERT_NE(steering, nullptr);
  Entity* wheel = &steering->entity();
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  frames(3);
  EXPECT_NEAR(rt->vehicles->combined().steer, 1.f, 1e-3);
  EXPECT_NEAR(steering->steer(), 1.f, 1e-3);  // the on-screen wheel turned all the way
  EXPECT_NE(wheel->localEuler().z, 0.f);

  // At a stop the open button shows; the pad's "a" presses it as a finger would.
  rt->engine.scene()->findPath("/HUD/btn_open")->setActive(true);
  rt->step();
  SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 1);
  frames(2);
  SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 0);
  frames(2);
  EXPECT_EQ(rt->prefs->getInt("DoorOpen") + rt->prefs->getInt("DoorOpenBtn"),
            0);  // consumed by the conductor and the controls
  EXPECT_FALSE(rt->ui->shown("/HUD/btn_open"));

  SDL_JoystickClose(joy);
  SDL_JoystickDetachVirtual(index);
  frames(3);
  EXPECT_EQ(pads.connected(), 0);
  EXPECT_EQ(rt->input->padValue("lx"), 0.f);
  frames(120);  // the wheel springs back
  EXPECT_EQ(rt->vehicles->combined().steer, 0.f);
}

// The d-pad walks a focus over the buttons a finger could reach; "a" presses the focused one.
TEST(Gamepad, TheDpadFocusesOnlyTheShownPanelsButtons) {
  auto rt = gameScene(1);
  auto tapPad = [&](const char* b) {
    rt->input->padButton(b, true);
    rt->step();
    rt->input->padButton(b, false);
    rt->step();
  };
  ASSERT_TRUE(rt->ui->press("/HUD/pause"));
  rt->step();
  // The pause's interstitial takes every touch: its close is the only button to focus.
  ASSERT_TRUE(rt->ui->pressable("/AdsOverlay/Interstitial/Close"));
  tapPad("down");
  ASSERT_NE(rt->ui->focused(), nullptr);
  EXPECT_EQ(rt->ui->focused()->entity().path(), "/AdsOverlay/Interstitial/Close");
  tapPad("a");
  EXPECT_FALSE(rt->ui->shown("/AdsOverlay/Interstitial"));
  tapPad("down");
  Button* f = rt->ui->focused();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->entity().path().rfind("/HUD/pause_panel/card/", 0), 0u) << f->entity().path();
  // Up from the bottom row reaches "RESUME"; "a" resumes the game.
  rt->input->padButton("down", true);
  rt->step();
  rt->input->padButton("down", false);
  rt->input->padButton("up", true);
  rt->step();
  rt->input->padButton("up", false);
  rt->step();
  ASSERT_NE(rt->ui->focused(), nullptr);
  EXPECT_EQ(rt->ui->focused()->entity().path(), "/HUD/pause_panel/card/resume");
  rt->input->padButton("a", true);
  rt->step();
  rt->input->padButton("a", false);
  rt->step();
  EXPECT_FALSE(rt->ui->shown("/HUD/pause_panel"));
  EXPECT_DOUBLE_EQ(rt->engine.time().timeScale, 1.0);
}

}  // namespace
