// The game scene on both bus models, as a player meets it: the camera button's views, level 1's
// walk-in, the riders at a level start, and the conductor and crowd where people belong.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "passengers/passengers.h"
#include "platform/core/camera.h"
#include "platform/core/mesh_renderer.h"
#include "support/game.h"
#include "support/scratch.h"

using namespace cb;

namespace {

namespace fs = std::filesystem;

// The real game scene at a level on a bus, optionally with a script and the bot.
struct Game {
  std::unique_ptr<Runtime> rt;

  Game(int bus, int level, const std::string& script = "", bool bot = false, bool openWorld = false) {
    cbtest::GameStart g;
    g.level = level, g.bus = bus, g.bot = bot, g.openWorld = openWorld;
    if (!script.empty())
      g.scriptPath =
          cbtest::writeFile(cbtest::scratchDir("crew-" + cbtest::testId()) / "play.script", script);
    rt = cbtest::startGame(g);
  }
  Entity* at(const std::string& p) const { return rt->engine.scene()->findPath(p); }
  bool on(const std::string& p) const {
    Entity* e = at(p);
    return e && e->activeInHierarchy();
  }
  int pref(const char* key) const { return rt->prefs->getInt(key); }
  void runFor(double s) {
    double end = rt->engine.time().time + s;
    rt->runUntil([&] { return false; }, end - rt->engine.time().time);
  }
  bool runUntil(const std::function<bool()>& pred, double s) { return rt->runUntil(pred, s); }
  std::string view() const {
    Camera* c = activeCamera(rt->engine);
    return c ? c->entity().path() : "";
  }
};

std::string busPath(int bus) { return bus <= 3 ? "/buses/bus1" : "/buses/bus2"; }
std::string otherBus(int bus) { return bus <= 3 ? "/buses/bus2" : "/buses/bus1"; }

// The camera button cycles three views of the bus in play: from behind, from the driver's seat
// and from above, and a fourth press comes back to the first.
TEST(CrewScene, TheCameraButtonGivesThreeViewsOfTheBusInPlay) {
  for (int bus : {1, 4}) {
    SCOPED_TRACE("bus " + std::to_string(bus));
    Game g(bus, 3, "at 1 press /HUD/camera_btn\nat 2 press /HUD/camera_btn\nat 3 press /HUD/camera_btn\n");
    std::string b = busPath(bus);
    std::vector<std::string> views;
    std::vector<glm::vec3> eyes;
    for (double t : {0.5, 1.5, 2.5, 3.5}) {
      g.runUntil([&] { return g.rt->engine.time().time >= t; }, 5);
      views.push_back(g.view());
      Camera* c = activeCamera(g.rt->engine);
      eyes.push_back(c ? c->entity().worldPosition() : glm::vec3(0.f));
    }
    EXPECT_EQ(views, (std::vector<std::string>{b + "/maincam", b + "/cam", b + "/cam1", b + "/maincam"}));
    EXPECT_GT(glm::distance(eyes[0], eyes[1]), 5.f);
    EXPECT_GT(glm::distance(eyes[1], eyes[2]), 5.f);
    EXPECT_GT(glm::distance(eyes[0], eyes[2]), 5.f);

    // The cab view sits where the seated driver's eyes are, behind the windscreen, and the cab
    // it looks over is drawn.
    Entity* cam = g.at(b + "/cam");
    Entity* driver = g.at(b + "/driver_inbus");
    ASSERT_TRUE(cam && driver);
    EXPECT_TRUE(driver->activeInHierarchy());
    glm::vec3 eye = cam->localPosition(), seat = driver->localPosition();
    EXPECT_NEAR(eye.x, seat.x, 0.05);
    EXPECT_NEAR(eye.y - seat.y, 1.1, 0.15);
    EXPECT_NEAR(eye.z, seat.z, 0.3);
    EXPECT_GT(eye.z, g.at(b + "/windscreen")->localPosition().z + 0.5);
    for (const char* part : {"/cab/dash", "/cab/steering/rim", "/cab/pillar_l", "/cab/pillar_r"}) {
      Entity* e = g.at(b + part);
      ASSERT_NE(e, nullptr) << part;
      EXPECT_TRUE(e->activeInHierarchy() && e->get<MeshRenderer>()) << part;
    }
    // The other bus is off, and so are its cameras.
    EXPECT_FALSE(g.on(otherBus(bus)));
  }
}

// Level 1 on bus model 2: the walker walks in and is swapped for bus model 2's seated driver,
// with its conductor and riders; until then they are not in the bus.
TEST(CrewScene, LevelOneOnBusFourSwapsTheWalkerIntoBusTwo) {
  Game g(4, 1, "", true);
  g.runFor(0.5);
  ASSERT_TRUE(g.on("/levels/level_1/walk/walker"));
  EXPECT_EQ(g.view(), "/levels/level_1/walk/walkcam");
  EXPECT_FALSE(g.on("/buses/bus2/driver_inbus"));
  EXPECT_FALSE(g.on("/buses/bus2/crew/calinder"));
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(g.on("/buses/bus2/ride/rider_" + std::to_string(i)));
  ASSERT_TRUE(g.runUntil([&] { return !g.on("/levels/level_1/walk/walker"); }, 60))
      << "the driver never boarded";
  EXPECT_TRUE(g.on("/buses/bus2/driver_inbus"));
  EXPECT_TRUE(g.on("/buses/bus2/crew/calinder"));
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(g.on("/buses/bus2/ride/rider_" + std::to_string(i))) << i;
    EXPECT_FALSE(g.on("/levels/level_1/walk/waiting/waiting_" + std::to_string(i))) << i;
  }
  EXPECT_EQ(g.view(), "/buses/bus2/maincam");
}

// A save naming no bus (a damaged store, or none chosen yet) shows no bus; level 1's walk-in
// still plays to its end and the game runs on, rather than stopping with a content error.
TEST(CrewScene, LevelOneWithNoBusChosenPlaysTheWalkInAndRunsOn) {
  for (int choice : {0, 7}) {
    SCOPED_TRACE("CarSelection " + std::to_string(choice));
    Game g(choice, 1);
    g.runFor(0.5);
    EXPECT_FALSE(g.on("/buses/bus1"));
    EXPECT_FALSE(g.on("/buses/bus2"));
    ASSERT_TRUE(g.on("/levels/level_1/walk/walker"));
    // the player walks him to the depot's boarding point
    g.at("/levels/level_1/walk/walker")->setWorldPosition(g.at("/city/crowd/intro/marker")->worldPosition());
    EXPECT_TRUE(g.runUntil([&] { return !g.on("/levels/level_1/walk/walker"); }, 10));
    g.runFor(5);
    EXPECT_FALSE(g.rt->engine.quitRequested());
    EXPECT_EQ(g.rt->engine.exitStatus(), 0);
  }
}

// The walk-in is level 1's: in other levels and in free drive neither the walker, his camera
// nor the five passengers waiting at the depot are there, and the crew of the bus in play is.
TEST(CrewScene, TheWalkInIsOffOutsideLevelOne) {
  struct Case {
    const char* name;
    int bus, level;
    bool openWorld;
  };
  for (const Case& c : {Case{"level 2, bus 1", 1, 2, false}, Case{"level 12, bus 5", 5, 12, false},
                        Case{"free drive, bus 4", 4, 0, true}, Case{"free drive, bus 1", 1, 0, true}}) {
    SCOPED_TRACE(c.name);
    Game g(c.bus, c.level, "", false, c.openWorld);
    g.runFor(0.5);
    EXPECT_FALSE(g.on("/levels/level_1/walk/walker"));
    EXPECT_FALSE(g.on("/levels/level_1/walk/walkcam"));
    for (int i = 0; i < 5; ++i)
      EXPECT_FALSE(g.on("/levels/level_1/walk/waiting/waiting_" + std::to_string(i)));
    EXPECT_TRUE(g.on(busPath(c.bus) + "/driver_inbus"));
    EXPECT_TRUE(g.on(busPath(c.bus) + "/crew/calinder"));
    EXPECT_EQ(g.view(), busPath(c.bus) + "/maincam");
  }
}

// At a level start the riders seated by the level's start walk from the aisle to their seats:
// none walks forward past its seat row (through the seats ahead), and each ends on its seat.
TEST(CrewScene, RidersTakeTheirSeatsWithoutWalkingThroughTheRows) {
  for (int bus : {1, 4}) {
    SCOPED_TRACE("bus " + std::to_string(bus));
    Game g(bus, 3);
    std::string ride = busPath(bus) + "/ride/";
    std::map<int, float> worst;  // how far forward of its seat each got (bus frame, -z forward)
    auto check = [&] {
      for (int i = 0; i < 5; ++i) {
        Entity* r = g.at(ride + "rider_" + std::to_string(i));
        Entity* seat = g.at(ride + "seat_" + std::to_string(i));
        glm::vec3 inBus = glm::inverse(g.at(busPath(bus))->worldMatrix()) * glm::vec4(r->worldPosition(), 1);
        glm::vec3 seatBus =
            glm::inverse(g.at(busPath(bus))->worldMatrix()) * glm::vec4(seat->worldPosition(), 1);
        float ahead = seatBus.z - inBus.z;
        worst[i] = std::max(worst.count(i) ? worst[i] : -100.f, ahead);
      }
      return false;
    };
    g.runUntil(check, 4.0);
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE("rider " + std::to_string(i));
      EXPECT_LT(worst[i], 0.25f);
      Entity* r = g.at(ride + "rider_" + std::to_string(i));
      Entity* seat = g.at(ride + "seat_" + std::to_string(i));
      EXPECT_LT(glm::distance(r->worldPosition(), seat->worldPosition()), 0.01f);
    }
  }
}

// The conductor steps down out of the bus and calls from the ground beside the door (the road
// or the kerb's pavement, whichever he stands on), on either bus model.
TEST(CrewScene, TheConductorCallsStandingOnTheGround) {
  for (int bus : {1, 4}) {
    SCOPED_TRACE("bus " + std::to_string(bus));
    Game g(bus, 6, "", true);
    ASSERT_TRUE(g.runUntil([&] { return g.pref("CallPass") == 1; }, 240)) << "no call at the pick-up stop";
    Entity* c = g.at(busPath(bus) + "/crew/calinder");
    Entity* b = g.at(busPath(bus));
    glm::vec3 inBus = glm::inverse(b->worldMatrix()) * glm::vec4(c->worldPosition(), 1);
    float ground = inBus.x > 1.75f ? 0.15f : 0.f;  // the kerb line of a stop, in the parked bus's frame
    EXPECT_GT(inBus.x, 1.4f);                      // out of the door
    EXPECT_NEAR(c->worldPosition().y, ground, 0.06);
  }
}

// The crowd waits seated: each member has a bench under him at sitting height, not bare pavement.
TEST(CrewScene, EveryCrowdMemberSitsOnABench) {
  Game g(1, 3);
  Entity* crowd = g.at("/city/crowd");
  ASSERT_NE(crowd, nullptr);
  int members = 0;
  for (Entity* m : crowd->children()) {
    if (!m->get<People>()) continue;
    ++members;
    SCOPED_TRACE(m->path());
    Entity* bench = g.at("/city/benches/bench_" + m->name.substr(m->name.find('_') + 1));
    ASSERT_NE(bench, nullptr);
    glm::vec3 seat = bench->worldPosition(), at = m->worldPosition();
    EXPECT_LT(glm::distance(glm::vec2(seat.x, seat.z), glm::vec2(at.x, at.z)), 0.3f);
    float top = seat.y + bench->get<MeshRenderer>()->size.y / 2;
    EXPECT_NEAR(top - at.y, 0.5f, 0.05f);  // the seated figure's hips are 0.52 m above its feet
  }
  EXPECT_GE(members, 20);
}

}  // namespace
