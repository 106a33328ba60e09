// The game scene loads without a content error and holds what its components look up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>

#include "autoplay/bot.h"
#include "level/gameplay.h"
#include "level/route.h"
#include "platform/core/camera.h"
#include "platform/core/mesh_renderer.h"
#include "runtime/runtime.h"
#include "state/campaign.h"
#include "stops/pick_point.h"
#include "traffic/traffic_car.h"
#include "traffic/traffic_light.h"

using namespace cb;

namespace {

class GameScene : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RuntimeOptions o;
    o.memoryPrefs = true;
    o.quiet = true;
    o.scene = "GamePlay";
    rt = new Runtime(o);
    rt->start();
  }
  static void TearDownTestSuite() {
    delete rt;
    rt = nullptr;
  }
  static Entity* path(const char* p) { return rt->engine.scene()->findPath(p); }
  // Every entity below `e` (itself included), active or not.
  static void walk(Entity* e, const std::function<void(Entity*)>& fn) {
    fn(e);
    for (Entity* c : e->children()) walk(c, fn);
  }
  static std::vector<Entity*> tagged(Entity* root, const std::string& tag) {
    std::vector<Entity*> out;
    walk(root, [&](Entity* e) {
      if (e->tag == tag) out.push_back(e);
    });
    return out;
  }
  static Runtime* rt;
};
Runtime* GameScene::rt = nullptr;

TEST_F(GameScene, EveryLevelHoldsItsStopsCamerasRouteAndStart) {
  Entity* levels = path("/levels");
  Entity* pos = path("/pos");
  ASSERT_TRUE(levels && pos);
  ASSERT_EQ(levels->children().size(), size_t(kLevelCount));
  ASSERT_EQ(pos->children().size(), size_t(kLevelCount));
  for (int n = 1; n <= kLevelCount; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    Entity* lv = levels->child(n - 1);
    EXPECT_FALSE(lv->activeSelf());  // GamePlay switches the level on
    bool pick = n >= 6;
    EXPECT_EQ(tagged(lv, "Pick2").size(), pick ? 1u : 0u);
    EXPECT_EQ(tagged(lv, "Pick").size(), pick ? 1u : 0u);
    EXPECT_EQ(tagged(lv, "pickCam").size(), pick ? 1u : 0u);
    EXPECT_EQ(tagged(lv, "Pick1").size(), 1u);
    EXPECT_EQ(tagged(lv, "Finish").size(), 1u);
    EXPECT_EQ(tagged(lv, "Position").size(), 1u);
    EXPECT_GE(tagged(lv, "People").size(), 1u);
    // "Pick3": the pick-up's parking spot (found first) and the drop-off zone under "Pick1".
    auto p3 = tagged(lv, "Pick3");
    ASSERT_EQ(p3.size(), pick ? 2u : 1u);
    EXPECT_EQ(p3.back()->parent()->tag, "Pick1");
    EXPECT_TRUE(p3.back()->get<Collider>() && p3.back()->get<Collider>()->trigger);
    if (pick) {
      EXPECT_EQ(p3.front()->get<Collider>(), nullptr);
    }
    for (const char* cam : {"pickCam", "Position"})
      for (Entity* e : tagged(lv, cam)) EXPECT_NE(e->get<Camera>(), nullptr);
    Entity* r = lv->childByName("route");
    ASSERT_TRUE(r && r->get<Route>());
    EXPECT_GE(r->get<Route>()->points.size(), 2u);
    EXPECT_EQ(r->get<Route>()->stops.size(), pick ? 2u : 1u);
  }
}

// The pick-up stop parks the bus on its "Pick3" spot even when the drop-off stop, whose zone
// carries the same tag, comes first in the level.
TEST_F(GameScene, ThePickUpStopParksOnItsSpotWhicheverStopComesFirst) {
  Entity* lv = path("/levels")->child(6);
  Entity* pickup = lv->childByName("pickup");
  ASSERT_NE(pickup, nullptr);
  pickup->setParent(nullptr);
  pickup->setParent(lv);  // now after the drop-off stop
  ASSERT_EQ(lv->children().back(), pickup);
  lv->setActive(true);
  auto* stop = path("/buses/bus1")->get<PickPoint>();
  ASSERT_NE(stop, nullptr);
  stop->waitPick();
  lv->setActive(false);
  ASSERT_TRUE(stop->Bus_pos);
  EXPECT_EQ(stop->Bus_pos->path(), "/levels/level_7/pickup/park");
}

// Every action of the game scene's panels has a button, and every button calls an action
// its target has.
TEST_F(GameScene, EveryPanelActionIsBoundToAButton) {
  std::set<std::string> bound;
  walk(rt->engine.scene()->findPath("/HUD"), [&](Entity* e) {
    auto* b = e->get<Button>();
    if (!b) return;
    for (const std::string* a : {&b->action, &b->down, &b->up}) {
      if (a->empty()) continue;
      ASSERT_TRUE(b->target) << e->path();
      bool known = false;
      for (auto& c : b->target->components())
        if (const TypeInfo* t = Registry::global().find(c->typeName())) known |= t->action(*a) != nullptr;
      EXPECT_TRUE(known) << e->path() << ": " << *a;
      bound.insert(*a);
    }
  });
  const TypeInfo* gp = Registry::global().find("GamePlay");
  ASSERT_NE(gp, nullptr);
  for (auto& a : gp->actions) EXPECT_TRUE(bound.count(a.name)) << "GamePlay::" << a.name << " has no button";
  for (const char* a : {"Door_Open", "Door_Close"}) EXPECT_TRUE(bound.count(a)) << a;
}

TEST_F(GameScene, BusesCarryWhatTheStopsAndTheLevelStartUse) {
  auto* gp = path("/GamePlay")->get<GamePlay>();
  ASSERT_NE(gp, nullptr);
  EXPECT_EQ(gp->clock.time.size(), size_t(kLevelCount));
  for (int t : gp->clock.time) EXPECT_GT(t, 30);
  for (const char* name : {"/buses/bus1", "/buses/bus2"}) {
    SCOPED_TRACE(name);
    Entity* bus = path(name);
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(bus->tag, "Player");
    EXPECT_EQ(bus->child(1)->name, "at_stop");
    EXPECT_FALSE(bus->child(1)->activeSelf());
    EXPECT_EQ(tagged(bus, "camBus").size(), 1u);
    EXPECT_NE(bus->childByName("door"), nullptr);
  }
}

// What the player sees of the bus chosen in the store: its model, in one paint on the body and
// both door parts, and a paint of its own among the choices of that model.
TEST(GameSceneBuses, EveryChoiceShowsItsModelInItsOwnPaint) {
  std::set<std::string> paints;
  for (int choice = 1; choice <= 6; ++choice) {
    SCOPED_TRACE("CarSelection " + std::to_string(choice));
    RuntimeOptions o;
    o.memoryPrefs = true;
    o.quiet = true;
    o.scene = "GamePlay";
    Runtime rt(o);
    rt.prefs->setInt("CarSelection", choice);
    rt.start();
    const std::string model = choice <= 3 ? "/buses/bus1" : "/buses/bus2";
    Entity* bus = rt.engine.scene()->findPath(model);
    ASSERT_NE(bus, nullptr);
    EXPECT_TRUE(bus->activeInHierarchy());
    EXPECT_FALSE(
        rt.engine.scene()->findPath(choice <= 3 ? "/buses/bus2" : "/buses/bus1")->activeInHierarchy());
    auto materials = [&](const char* part) {
      return rt.engine.scene()->findPath(model + part)->get<MeshRenderer>()->materials;
    };
    Material* paint = materials("/body").at(0);
    ASSERT_NE(paint, nullptr);
    EXPECT_EQ(materials("/door/door2").at(0), paint);
    auto door1 = materials("/door/door1");
    EXPECT_NE(std::find(door1.begin(), door1.end(), paint), door1.end());
    EXPECT_TRUE(paints.insert(paint->name).second) << paint->name << " is another choice's paint";
  }
}

TEST_F(GameScene, TrafficCarsAndSignalsAreWiredUp) {
  int cars = 0, lights = 0;
  walk(path("/city"), [&](Entity* e) {
    if (e->get<TrafficCar>()) {
      ++cars;
      EXPECT_EQ(e->tag, "IaCar");
      ASSERT_GE(e->children().size(), 12u);
      EXPECT_FALSE(e->child(11)->activeSelf());
      EXPECT_GE(e->get<TrafficCar>()->points.size(), 4u);
    }
    if (auto* l = e->get<TrafficLight>()) {
      ++lights;
      EXPECT_EQ(l->stopZone->tag, "Stop");
    }
  });
  EXPECT_GE(cars, 10);
  EXPECT_GE(lights, 16);
}

TEST_F(GameScene, TheHudHoldsThePanelsTextsAndButtons) {
  for (const char* p :
       {"/HUD/btn_open", "/HUD/btn_close", "/HUD/complete/card/next", "/HUD/fail/card/replay",
        "/HUD/pause_panel/card/resume", "/HUD/pause", "/HUD/horn_btn", "/HUD/engine", "/HUD/camera_btn",
        "/HUD/controls_btn", "/drvcanvas/controls", "/drvcanvas1/controls", "/canvas/joystick"})
    EXPECT_NE(path(p), nullptr) << p;
  EXPECT_GE(path("/HUD/pick_info")->child(0)->children().size(), 16u);
  EXPECT_GE(path("/HUD/drop_info")->child(0)->children().size(), 21u);
  EXPECT_GE(path("/HUD/rpm")->children().size(), 19u);
  EXPECT_GE(path("/city/crowd")->children().size(), 21u);
}

// What is drawn while a level is played: the city, one bus and one level, and the land beyond
// the city on a budget of its own (far away, no shadows, instances of the city's own draws).
TEST_F(GameScene, StaysWithinTheDrawingBudget) {
  Entity* horizon = path("/city/outskirts/horizon");
  ASSERT_NE(horizon, nullptr);
  int meshes = 0, far = 0;
  walk(horizon, [&](Entity* e) { far += e->get<MeshRenderer>() != nullptr; });
  walk(path("/city"), [&](Entity* e) { meshes += e->get<MeshRenderer>() != nullptr; });
  walk(path("/buses/bus2"), [&](Entity* e) { meshes += e->get<MeshRenderer>() != nullptr; });
  walk(path("/levels")->child(19), [&](Entity* e) { meshes += e->get<MeshRenderer>() != nullptr; });
  meshes -= far;
  std::printf("mesh renderers while a level is played: %d, beyond the city: %d\n", meshes, far);
  EXPECT_LT(meshes, 1500);
  EXPECT_LT(far, 400);
}

// The menu's way to the game scene: play, the free bus, the levels, level 1.
TEST(MainMenuScene, PlayLeadsThroughTheStoreToTheGameScene) {
  RuntimeOptions o;
  o.memoryPrefs = true;
  o.quiet = true;
  o.scene = "MainMenu";
  Runtime rt(o);
  rt.prefs->setInt("hom", 1);
  rt.start();
  rt.step();
  for (const char* b : {"/Menu/Main_panel/play", "/Menu/Store_panel/info/select_btn",
                        "/Menu/Mod_panel/levels", "/Menu/Level_panel/set1/level1"}) {
    rt.runUntil([&] { return rt.ui->pressable(b); }, 1.0);
    ASSERT_TRUE(rt.ui->press(b)) << b;
    for (int i = 0; i < 40; ++i) rt.step();  // a moment between taps, as a player takes
  }
  EXPECT_TRUE(rt.runUntil([&] { return rt.engine.activeSceneName() == "GamePlay"; }, 4.0));
  EXPECT_EQ(rt.prefs->getInt("CarSelection"), 1);
  EXPECT_EQ(rt.prefs->getInt("Levels"), 1);
}

}  // namespace
