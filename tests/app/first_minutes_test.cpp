// Level 1's first minutes through the real game scene: on foot the keys and the pad walk the
// driver and leave the bus parked; the walk-in camera keeps one heading and sight of him; a
// pill says how far the bus is.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "level/gameplay.h"
#include "level/hints.h"
#include "level/minimap.h"
#include "movement/movement.h"
#include "platform/core/camera.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/bus_vehicle.h"
#include "state/aids_keys.h"
#include "stops/walk_guide.h"
#include "support/game.h"

using namespace cb;

namespace {

struct Level1 {
  std::unique_ptr<Runtime> rt;
  explicit Level1(int bus = 1) {
    cbtest::GameStart g;
    g.level = 1, g.bus = bus;
    rt = cbtest::startGame(g);
    rt->step();
  }
  Entity* at(const std::string& p) const { return rt->engine.scene()->findPath(p); }
  Entity& walker() const { return *at("/levels/level_1/walk/walker"); }
  Entity& cam() const { return *at("/levels/level_1/walk/walkcam"); }
  Entity& marker() const { return *at("/city/crowd/intro/marker"); }
  BusVehicle& vehicle() const { return *GamePlay::instance->bus.player->get<BusVehicle>(); }
  bool seated() const { return !walker().activeInHierarchy(); }
  float toMarker() const {
    glm::vec3 d = marker().worldPosition() - walker().worldPosition();
    return std::hypot(d.x, d.z);
  }
};

struct Held {
  const char* name;
  std::function<void(Input&, bool)> hold;
};

class OnFoot : public ::testing::TestWithParam<int> {};

// Held from the start: the driver walks (up the stick is the world's forward, -z) and the bus
// stays at 0 km/h until he is in his seat, on both bus models, with the arrows and the stick.
TEST_P(OnFoot, TheKeysAndThePadWalkTheDriverAndLeaveTheBusParked) {
  for (const Held& h : {Held{"Up", [](Input&in, bool d) { d ? in.keyDown("Up") : in.keyUp("Up"); }},
                        Held{"pad", [](Input&in, bool d) { in.padAxis("ly", d ? -1.f : 0.f); }}}) {
    SCOPED_TRACE(h.name);
    Level1 g(GetParam());
    glm::vec3 bus0 = GamePlay::instance->bus.player->worldPosition();
    float z0 = g.walker().worldPosition().z;
    h.hold(*g.rt->input, true);
    g.rt->runUntil([] { return false; }, 1.5);
    EXPECT_LT(g.walker().worldPosition().z, z0 - 2.f) << "he walks up the screen";
    EXPECT_LT(g.vehicle().speedKmh(), 0.1f);  // settling on its springs at most
    // The rest of the way, still holding the key, then seated.
    float fastest = 0;
    g.rt->runUntil(
        [&] {
          fastest = std::max(fastest, g.vehicle().speedKmh());
          glm::vec3 d = g.marker().worldPosition() - g.walker().worldPosition();
          if (g.walker().activeInHierarchy()) g.rt->ui->setJoystick(glm::normalize(glm::vec2(d.x, -d.z)));
          return g.seated();
        },
        20);
    EXPECT_TRUE(g.seated());
    glm::vec3 moved = GamePlay::instance->bus.player->worldPosition() - bus0;
    EXPECT_LT(std::hypot(moved.x, moved.z), 0.01f) << "the bus never moved";
    EXPECT_LT(fastest, 0.1f);
    EXPECT_TRUE(g.vehicle().driverSeated);
    // In his seat, the same key drives.
    g.rt->ui->setJoystick({0, 0});
    g.rt->input->padAxis("rt", 1);
    g.rt->runUntil([&] { return g.vehicle().speedKmh() > 3.f; }, 4);
    EXPECT_GT(g.vehicle().speedKmh(), 3.f);
  }
}

INSTANTIATE_TEST_SUITE_P(BothModels, OnFoot, ::testing::Values(1, 4));

// The walk to the bus: the camera's heading never turns, nothing stands between it and the
// driver's head, and the pill counts the metres down.
TEST(WalkIn, TheCameraKeepsItsHeadingAndSightOfTheDriver) {
  Level1 g;
  auto* world = g.rt->physics.get();
  auto& cam = g.cam();
  auto& guide = *g.walker().get<WalkGuide>();
  int first = -1, frames = 0;
  // A detour first (right, down, left past the bus's rear), then to the door.
  auto route = [&](double t) -> glm::vec2 {
    if (t < 2) return {1, 0};
    if (t < 3.5) return {0, -1};
    if (t < 6) return {-1, 0};
    glm::vec3 d = g.marker().worldPosition() - g.walker().worldPosition();
    return glm::normalize(glm::vec2(d.x, -d.z));
  };
  double t0 = g.rt->engine.time().time;
  g.rt->runUntil(
      [&] {
        if (g.seated() || !g.walker().activeInHierarchy()) return true;
        g.rt->ui->setJoystick(route(g.rt->engine.time().time - t0));
        if (!cam.get<Camera>()->enabled()) return false;
        ++frames;
        glm::vec3 f = cam.forward();
        EXPECT_NEAR(f.x, 0.f, 1e-3f);
        EXPECT_LT(f.z, -0.1f);
        glm::vec3 head = g.walker().worldPosition() + glm::vec3(0, 1.6f, 0);
        RaycastHit hit = world->raycast(cam.worldPosition(), head, (1u << 8) | (1u << 11) | (1u << 18));
        EXPECT_FALSE(hit) << "a wall between the camera and him at t=" << g.rt->engine.time().time;
        if (first < 0) {
          first = guide.shownMetres();
          EXPECT_TRUE(g.rt->ui->shown("/canvas/hint"));
        }
        return false;
      },
      30);
  EXPECT_GT(frames, 200);
  EXPECT_GE(first, 10);
  EXPECT_LE(guide.shownMetres(), 1);
}

// Free drive, reversing into a wall put behind the bus: the chase camera rises rather than
// closes in, never nearer than its floor, and still looks over the roof at the road ahead.
TEST(ChaseCamera, AgainstAWallItRisesAndKeepsItsFloor) {
  cbtest::GameStart start;
  start.openWorld = true;
  auto rt = cbtest::startGame(start);
  rt->step();
  Entity& bus = *GamePlay::instance->bus.player;
  Entity& cam = *bus.childByName("maincam");
  auto& clear = *cam.get<CameraClearance>();
  rt->runUntil([] { return false; }, 1);
  ASSERT_TRUE(cam.get<Camera>()->enabled());
  glm::vec3 home = cam.localPosition();
  // Four metres behind the rear bumper, wide and tall.
  Entity* wall = rt->engine.scene()->create("test_wall");
  wall->layer = 11;
  wall->setWorldPosition(bus.transformPoint({0, 2, 10.5f}));
  wall->setWorldRotation(bus.worldRotation());
  auto* box = wall->add<Collider>();
  box->size = {20, 12, 1};
  rt->vehicles->set(DriveSource::Script, DriveInput{-1, 0, 0, false});
  float lowest = 1e9f, nearest = 1e9f, highest = 0;
  int blindFrames = 0;
  rt->runUntil(
      [&] {
        glm::vec3 p = cam.localPosition();
        nearest = std::min(nearest, glm::length(p - clear.pivot));
        lowest = std::min(lowest, p.y);
        highest = std::max(highest, p.y);
        // The road 25 m ahead of the bus's front, seen over the roof.
        glm::vec3 ahead = bus.transformPoint({0, 0.2f, -31});
        if (rt->physics->raycast(cam.worldPosition(), ahead, 1u << 8)) ++blindFrames;
        return false;
      },
      6);
  EXPECT_GE(nearest, clear.floorDistance - 0.05f);
  EXPECT_GE(lowest, std::min(home.y, clear.floorHeight) - 0.05f);
  EXPECT_GT(highest, home.y + 1.f) << "it rose over the wall";
  EXPECT_EQ(blindFrames, 0);
  glm::vec3 head = cam.worldPosition();
  EXPECT_FALSE(
      rt->physics->sphereCast(bus.transformPoint(clear.pivot), head, 0.3f, 1u << 11, bus.get<RigidBody>()))
      << "and the wall is not between it and the bus";
}

// The minimap in the layout dump: a disc in a corner with the streets and the route to the
// next stop drawn from the bus (its centre) onwards; gone under the pause panel and when the
// player has switched it off; in free drive the streets without a route.
TEST(Minimap, IsInTheLayoutDumpWithTheRouteToTheNextStop) {
  cbtest::GameStart start;
  start.level = 6;
  auto rt = cbtest::startGame(start);
  rt->step();
  rt->runUntil([] { return false; }, 2);
  auto dump = [&] {
    std::string path = ::testing::TempDir() + "minimap_dump.json";
    EXPECT_TRUE(rt->writeUiDump(path));
    std::ifstream in(path);
    return nlohmann::json::parse(in);
  };
  auto rects = [](const nlohmann::json& d, const std::string& prefix) {
    std::vector<std::array<float, 4>> out;
    for (const auto& e : d["elements"])
      if (e["path"].get<std::string>().rfind(prefix, 0) == 0)
        out.push_back({e["rect"][0], e["rect"][1], e["rect"][2], e["rect"][3]});
    return out;
  };
  nlohmann::json d = dump();
  auto disc = rects(d, "/Minimap/disc");
  ASSERT_FALSE(disc.empty());
  auto [x, y, w, h] = disc[0];
  EXPECT_LT(x + w, d["width"].get<float>() * 0.3f) << "in the left-hand corner";
  EXPECT_NEAR(w, h, 0.5f);
  EXPECT_GT(rects(d, "/Minimap/disc/roads/").size(), 5u);
  auto route = rects(d, "/Minimap/disc/route/");
  ASSERT_FALSE(route.empty()) << "the route to the pick-up stop is drawn";
  // The first piece starts at the bus, the centre of the disc.
  float cx = x + w / 2, cy = y + h / 2;
  auto [rx, ry, rw, rh] = route[0];
  EXPECT_LE(rx, cx + 4);
  EXPECT_GE(rx + rw, cx - 4);
  EXPECT_LE(ry, cy + 4);
  EXPECT_GE(ry + rh, cy - 4);
  auto& map = *rt->engine.scene()->findPath("/Minimap")->get<Minimap>();
  EXPECT_FALSE(map.towardsDropOff());

  ASSERT_TRUE(rt->ui->press("/HUD/pause"));
  rt->step();
  rt->step();
  EXPECT_TRUE(rects(dump(), "/Minimap/").empty()) << "under the pause panel";
  ASSERT_TRUE(rt->ui->press("/HUD/pause_panel/card/resume"));
  rt->step();
  rt->step();
  EXPECT_FALSE(rects(dump(), "/Minimap/").empty());
  rt->prefs->setInt(keys::MinimapOff, 1);
  rt->step();
  EXPECT_TRUE(rects(dump(), "/Minimap/").empty()) << "switched off";

  cbtest::GameStart free;
  free.openWorld = true;
  rt = cbtest::startGame(free);
  rt->step();
  rt->runUntil([] { return false; }, 1);
  d = dump();
  EXPECT_FALSE(rects(d, "/Minimap/disc/roads/").empty());
  EXPECT_TRUE(rects(d, "/Minimap/disc/route/").empty());
}

// The first-time hints, with the bot driving level 6 on save data kept on disk: each shows
// once (a tap takes the first away), and after a restart none shows again.
TEST(Hints, EachShowsOnceAndNeverAgainAfterARestart) {
  std::string dir = ::testing::TempDir() + "hints_save_" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  auto start = [&] {
    RuntimeOptions o;
    o.dataDir = dir;
    o.quiet = true;
    o.scene = "GamePlay";
    auto rt = std::make_unique<Runtime>(o);
    BotOptions b;
    b.startLevel = 6;
    b.quiet = true;
    EXPECT_EQ(setUpBot(*rt, b, "6-6"), 0);
    rt->prefs->setInt("CarSelection", 1);
    rt->prefs->setInt("Levels", 6);
    rt->prefs->setInt("OpenMod", 0);
    rt->start();
    rt->step();
    return rt;
  };
  std::map<Hints::Kind, int> shown;
  {
    auto rt = start();
    auto& hints = *rt->engine.scene()->findPath("/Hints")->get<Hints>();
    int was = -1;
    bool tapped = false;
    std::string firstText;
    rt->runUntil(
        [&] {
          int now = hints.showing() && rt->ui->shown("/Hints/card") ? int(hints.shownKind()) : -1;
          if (now >= 0 && now != was) {
            ++shown[hints.shownKind()];
            if (firstText.empty())
              firstText = rt->engine.scene()->findPath("/Hints/card/label")->get<Text>()->text;
          }
          if (now >= 0 && !tapped) {
            tapped = true;
            EXPECT_TRUE(rt->ui->press("/Hints/card"));
          }
          was = now;
          return shown.size() == 4;
        },
        200);
    EXPECT_EQ(firstText, "Hold GO, steer with the wheel") << "nobody has touched a key or a pad";
    for (auto k : {Hints::Kind::Drive, Hints::Kind::Doors, Hints::Kind::Signal, Hints::Kind::Camera})
      EXPECT_EQ(shown[k], 1) << Hints::text(k, Hints::Device::Touch);
  }
  auto rt = start();
  auto& hints = *rt->engine.scene()->findPath("/Hints")->get<Hints>();
  bool any = false;
  rt->runUntil([&] { return any = any || hints.showing(); }, 120);
  EXPECT_FALSE(any) << "after a restart";
  std::filesystem::remove_all(dir);
}

// What the drive hint says follows what the player last used.
TEST(Hints, TheDriveHintFollowsTheKeysOrThePad) {
  EXPECT_EQ(Hints::text(Hints::Kind::Drive, Hints::Device::Touch), "Hold GO, steer with the wheel");
  Level1 g;
  auto& hints = *g.at("/Hints")->get<Hints>();
  g.rt->input->keyDown("Up");
  g.rt->step();
  EXPECT_EQ(hints.device(), Hints::Device::Keys);
  g.rt->input->keyUp("Up");
  g.rt->input->padAxis("rt", 1);
  g.rt->step();
  EXPECT_EQ(hints.device(), Hints::Device::Pad);
  EXPECT_NE(Hints::text(Hints::Kind::Drive, Hints::Device::Keys),
            Hints::text(Hints::Kind::Drive, Hints::Device::Pad));
}

// With bigger text the level's objective reaches the hint card's place beside the road: the card
// steps aside while the objective shows (its clock running) and comes back after; at the usual
// size both show at once.
TEST(Hints, TheCardStepsAsideForTheObjectiveWhereTheyMeet) {
  for (int text : {100, 150}) {
    SCOPED_TRACE(text);
    cbtest::GameStart start;
    start.level = 6;
    auto rt = cbtest::startGame(start);
    rt->ui->setScreenSize({1920, 1080});
    rt->prefs->setInt(keys::UiScale, text);
    auto& hints = *rt->engine.scene()->findPath("/Hints")->get<Hints>();
    ASSERT_TRUE(rt->runUntil([&] { return hints.showing(); }, 10));
    bool together = false, after = false;
    rt->runUntil(
        [&] {
          bool objective = rt->ui->shown("/HUD/objective"), card = rt->ui->shown("/Hints/card");
          together = together || (objective && card);
          after = after || (!objective && card);
          return !hints.showing();
        },
        20);
    EXPECT_EQ(together, text == 100);
    EXPECT_TRUE(after) << "the card comes back once the objective has gone";
  }
}

}  // namespace
