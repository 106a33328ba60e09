// Stops, doors, the signal, gates and parking bays on the fixture game scene. The bus is put
// into zones through the engine's zone events.
#include "fixtures/level/game_fixture.h"
#include "platform/ui/ui.h"
#include "support/names.h"

using namespace cb;
using cbtest::GameScene;

namespace {

class Stops : public GameScene {
 protected:
  // One stop's door cycle as the player and the passengers play it: the bus parked at the stop
  // (`parked` = 1), the doors opened, the passengers done (`done` = 1), the doors closed.
  void doorCycle(const char* parked, const char* done) {
    setKey(parked, 1);
    rt->step();
    press("/HUD/btn_open");
    setKey(done, 1);
    run(3);
    press("/HUD/btn_close");
  }
};

bool samePose(Entity& a, Entity& b) {
  return glm::distance(a.worldPosition(), b.worldPosition()) < 1e-3f &&
         std::abs(glm::dot(a.worldRotation(), b.worldRotation())) > 1 - 1e-5f;
}

// ---------------------------------------------------------------- pick-up stop

TEST_F(Stops, PickUpSequenceHoldsTheBusAndOffersTheDoors) {
  boot([](PrefsStore& p) { p.setInt(keys::Levels, 6); });
  run(2.1);
  ASSERT_EQ(logged("WaitPick").size(), 1u);
  EXPECT_FALSE(on("/Markers/dropMarker"));

  enter(at("/Zones/pickZone"));
  double t0 = now();
  EXPECT_EQ(logged("Pick").size(), 1u);
  EXPECT_TRUE(kinematic(bus()));
  EXPECT_TRUE(on("/HUD/parking"));
  EXPECT_TRUE(soundOn(bus()));
  EXPECT_TRUE(on("/bus1/stopLight"));

  run(1.6);  // markers swapped, parking notice gone
  EXPECT_FALSE(on("/Markers/pickMarker"));
  EXPECT_TRUE(on("/Markers/dropMarker"));
  EXPECT_FALSE(on("/HUD/parking"));
  EXPECT_FALSE(soundOn(bus()));
  run(2);  // 3.6 s: the stop camera and the level's text
  EXPECT_TRUE(cameraOn("/Markers/pickCam"));
  EXPECT_FALSE(on("/HUD/drvc_btn"));
  EXPECT_FALSE(on("/HUD/btn_pause"));
  EXPECT_TRUE(on("/HUD/txtinfo/texts/info1"));  // level 6 -> child 1
  run(4.5);                                     // 8.1 s
  EXPECT_FALSE(on("/HUD/txtinfo"));
  EXPECT_TRUE(samePose(bus(), at("/Markers/busBay")));

  ASSERT_TRUE(runUntil([&] { return !writes(keys::Pick_chk, 1).empty(); }, 6));
  EXPECT_NEAR(writes(keys::Pick_chk, 1)[0] - t0, 12.1, 1e-6);
  EXPECT_FALSE(cameraOn("/Markers/pickCam"));
  EXPECT_TRUE(cameraOn("/Markers/camBus"));
  EXPECT_TRUE(on("/HUD/camimg"));
  EXPECT_TRUE(on("/HUD/btn_open"));  // the door controls took the key in the same frame
  EXPECT_EQ(key(keys::Pick_chk), 0);
  EXPECT_EQ(logged("pick-chk").size(), 1u);
  EXPECT_TRUE(kinematic(bus()));

  setKey(keys::calinder, 1);  // the conductor is seated again
  rt->step();
  EXPECT_FALSE(kinematic(bus()));
  EXPECT_FALSE(on("/HUD/camimg"));
  EXPECT_TRUE(on("/HUD/drvc_btn"));
  EXPECT_TRUE(on("/HUD/btn_pause"));
  EXPECT_FALSE(cameraOn("/Markers/camBus"));
  EXPECT_EQ(key(keys::calinder), 0);
  EXPECT_EQ(logged("imageoff").size(), 1u);
}

TEST_F(Stops, CrashWithATrafficCarRemovesIt) {
  boot([](PrefsStore& p) { p.setInt(keys::Levels, 2); });
  Entity& car = at("/car");
  engine().deliverContact(bus(), car);
  EXPECT_TRUE(soundOn(car));
  EXPECT_TRUE(on("/car/part11"));
  EXPECT_FALSE(on("/HUD/crash_txt"));
  run(0.25);
  EXPECT_TRUE(on("/HUD/crash_txt"));
  run(1);
  EXPECT_FALSE(car.activeSelf());
  EXPECT_FALSE(on("/HUD/crash_txt"));
  EXPECT_FALSE(at("/car/part11").activeSelf());
}

// ---------------------------------------------------------------- drop-off stop

struct DropCase {
  int level;
  const char* line;   // the variant's log line
  double keysAt;      // seconds after arrival
  bool controlsBack;  // the controls group is shown again at the end
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << "level " << c.level; }

class DropOff : public GameScene, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropOff, ParksTheBusAndRaisesTheKeys) {
  const DropCase& c = GetParam();
  boot([&](PrefsStore& p) { p.setInt(keys::Levels, c.level); });
  run(0.1);
  enter(at("/Zones/dropZone"));
  double t0 = now();
  run(0.25);
  EXPECT_TRUE(kinematic(bus()));
  ASSERT_TRUE(runUntil([&] { return !writes(keys::Drop_chk, 1).empty(); }, 12));
  for (const char* k : {keys::Comp, keys::DropPoint, keys::Drop_chk}) {
    ASSERT_EQ(writes(k, 1).size(), 1u) << k;
    EXPECT_NEAR(writes(k, 1)[0] - t0, c.keysAt, 1e-6) << k;
  }
  EXPECT_EQ(logged(c.line).size(), 1u);
  EXPECT_TRUE(samePose(bus(), at("/Markers/finish")));
  EXPECT_FALSE(on("/Markers/dropMarker"));
  EXPECT_FALSE(soundOn(bus()));
  EXPECT_FALSE(on("/bus1/stopLight"));
  run(0.6);
  EXPECT_EQ(on("/HUD/drvc_btn"), c.controlsBack);
  EXPECT_EQ(on("/HUD/dropimag"), !c.controlsBack);
  if (c.level != 5) {
    EXPECT_EQ(cameraOn("/Markers/camBus"), !c.controlsBack);
  }
  EXPECT_EQ(on("/HUD/btn_open"), c.level >= 5);  // the door controls offer the doors from level 5

  // Another entry: the level-5 variant runs once a scene, the common one every time.
  enter(at("/Zones/dropZone"));
  run(11);
  EXPECT_EQ(writes(keys::Drop_chk, 1).size(), c.level == 5 ? 1u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Table, DropOff,
                         ::testing::Values(DropCase{3, "4", 8.7, true}, DropCase{5, "5", 10.2, true},
                                           DropCase{7, "4", 8.7, false}),
                         [](const auto& info) { return "Level" + cbtest::num(info.param.level); });

TEST_F(Stops, DrivingIntoTheDropOffTriggerStartsTheStop) {
  boot([](PrefsStore& p) { p.setInt(keys::Levels, 2); });
  run(0.1);
  bus().setWorldPosition({0, 0, -260});
  bus().get<RigidBody>()->setVelocity({0, 0, -15});  // rolls into the zone in about two seconds
  ASSERT_TRUE(runUntil([&] { return !logged("4").empty(); }, 5));
  ASSERT_TRUE(runUntil([&] { return !writes(keys::Comp, 1).empty(); }, 10));
  EXPECT_TRUE(samePose(bus(), at("/Markers/finish")));
  EXPECT_TRUE(kinematic(bus()));
}

TEST_F(Stops, LevelStartSwitchesOnTheLevelsPeople) {
  struct {
    int level;
    int people;
  } cases[] = {{1, 0}, {2, 3}, {3, 5}, {4, 8}, {5, 11}, {10, 16}, {15, 21}, {16, 0}, {20, 0}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.level);
    boot([&](PrefsStore& p) { p.setInt(keys::Levels, c.level); });
    int shown = 0;
    for (int k = 0; k < 21; ++k) shown += on("/Crowd/c" + std::to_string(k));
    EXPECT_EQ(shown, c.people);
    if (c.people) {
      EXPECT_TRUE(on("/Crowd/c" + std::to_string(c.people - 1)));
    }
    EXPECT_EQ(on("/HUD/Rpm/rpm17"), c.level != 5);
    EXPECT_EQ(on("/HUD/Rpm/rpm18"), c.level == 5);
  }
}

// ---------------------------------------------------------------- doors

TEST_F(Stops, DoorButtonsHandTheStopOnThroughTheKeys) {
  boot([](PrefsStore& p) { p.setInt(keys::Levels, 6); });
  Animator& door = *at("/bus1/door1").get<Animator>();
  Entity& doorEntity = at("/bus1/door1");

  setKey(keys::Pick_chk, 1);  // parked at the pick-up stop
  setKey(keys::SitPass, 1);   // stale: cleared along with the stop key
  rt->step();
  EXPECT_TRUE(on("/HUD/btn_open"));
  EXPECT_EQ(key(keys::SitPass), 0);
  EXPECT_TRUE(logged("Close-Button-open").empty());

  ASSERT_TRUE(press("/HUD/btn_open"));
  EXPECT_EQ(key(keys::DoorOpen), 1);
  EXPECT_EQ(key(keys::DoorDropPass), 1);
  EXPECT_TRUE(door.getBool("open"));
  EXPECT_TRUE(soundOn(doorEntity));
  rt->step();
  EXPECT_FALSE(on("/HUD/btn_open"));
  EXPECT_EQ(key(keys::DoorOpenBtn), 0);
  run(2.1);
  EXPECT_FALSE(soundOn(doorEntity));

  setKey(keys::SitPass, 1);  // boarding is over
  rt->step();
  double t0 = now();
  EXPECT_EQ(logged("Close-Button-open").size(), 1u);
  ASSERT_TRUE(runUntil([&] { return on("/HUD/btn_close"); }, 3));
  EXPECT_NEAR(now() - t0, 2.5, 1e-6);

  CalinderFlags::door_chk = Calinder1Flags::door_chk = true;
  ASSERT_TRUE(press("/HUD/btn_close"));
  EXPECT_EQ(key(keys::DoorClose), 1);
  EXPECT_TRUE(writes(keys::DoorCloseDrop, 1).empty());  // the first closing does not end the level
  EXPECT_FALSE(CalinderFlags::door_chk);
  EXPECT_FALSE(Calinder1Flags::door_chk);
  rt->step();
  EXPECT_FALSE(on("/HUD/btn_close"));
  EXPECT_EQ(key(keys::DoorCloseBtn), 0);
  run(2.6);
  EXPECT_TRUE(soundOn(doorEntity));  // the closing sound, 2.5 s after the press

  setKey(keys::closebtn, 1);  // the conductor sat down
  rt->step();
  EXPECT_TRUE(door.getBool("close"));
  EXPECT_FALSE(door.getBool("open"));
  EXPECT_EQ(logged("Close").size(), 1u);
  EXPECT_EQ(key(keys::closebtn), 0);

  // The drop-off stop: the second closing ends the level.
  doorCycle(keys::Drop_chk, keys::DropPass);
  rt->step();
  ASSERT_EQ(writes(keys::DoorCloseDrop, 1).size(), 1u);
  double closed = writes(keys::DoorCloseDrop, 1)[0];
  ASSERT_TRUE(runUntil([&] { return !writes(keys::Comp, 2).empty(); }, 3));
  EXPECT_NEAR(writes(keys::Comp, 2)[0] - closed, 2.0,
              kFrame + 1e-6);  // the controls may see the key a frame later
  EXPECT_EQ(logged("Again-Close").size(), 1u);
  run(2);
  EXPECT_TRUE(on("/HUD/complete"));
}

TEST_F(Stops, NoDoorButtonBeforeLevel5) {
  boot([](PrefsStore& p) { p.setInt(keys::Levels, 4); });
  setKey(keys::Drop_chk, 1);
  rt->step();
  EXPECT_FALSE(on("/HUD/btn_open"));
  EXPECT_EQ(key(keys::Drop_chk), 0);
  EXPECT_EQ(logged("pick-chk").size(), 1u);
}

// The door's count starts at 0 in every level (the next-level action resets it).
TEST_F(Stops, ClosingInLevel5DoesNotEndLevel6AtItsPickUpStop) {
  boot([](PrefsStore& p) { p.setInt(keys::Levels, 5); });
  setKey(keys::Comp, 1);  // parked at the drop-off: level 5 is complete
  doorCycle(keys::Drop_chk, keys::DropPass);
  ASSERT_TRUE(runUntil([&] { return on("/HUD/complete"); }, 3));
  ASSERT_TRUE(press("/HUD/complete/btn_next"));
  run(1);

  doorCycle(keys::Pick_chk, keys::SitPass);  // level 6, at the pick-up stop
  run(3);
  EXPECT_TRUE(writes(keys::DoorCloseDrop, 1).empty());
  EXPECT_TRUE(writes(keys::Comp, 2).empty());
  EXPECT_FALSE(on("/HUD/complete"));
}

// ---------------------------------------------------------------- signal

TEST_F(Stops, StopZoneWarnsAndFines) {
  boot([](PrefsStore& p) {
    p.setInt(keys::Levels, 2);
    p.setInt(keys::Score, 3);
  });
  Text& warning = *at("/HUD/Signal_txt").get<Text>();
  EXPECT_FALSE(warning.enabled());
  enter(at("/Zones/stopZone"));
  EXPECT_TRUE(warning.enabled());
  run(0.5);
  enter(at("/Zones/stopZone"));  // a second entry: the first to end hides the label
  run(0.55);
  EXPECT_FALSE(warning.enabled());
  exitZone(at("/Zones/stopZone"));
  EXPECT_EQ(key(keys::Score), -2);  // no lower bound
  EXPECT_EQ(logged("signal").size(), 1u);
  enter(at("/Markers/pickMarker"));  // any other tag: nothing
  exitZone(at("/Markers/pickMarker"));
  EXPECT_EQ(key(keys::Score), -2);
  setKey(keys::Score, -2147483647 - 1);  // a fine at the bottom of the balance stays there
  enter(at("/Zones/stopZone"));
  exitZone(at("/Zones/stopZone"));
  EXPECT_EQ(key(keys::Score), -2147483647 - 1);
}

TEST_F(Stops, CrashComplaintsTakeTurnsAndStartOver) {
  boot([](PrefsStore& p) { p.setInt(keys::Levels, 2); });
  auto shownLabel = [&] {
    int shown = -1;
    for (int k = 0; k < 6; ++k)
      if (at("/HUD/complaints/complaint" + std::to_string(k)).get<Text>()->enabled()) shown = k;
    return shown;
  };
  struct Step {
    int crashes;  // within one frame
    int label;    // complaint label shown 0.1 s later (-1 none)
    bool sad;
  } steps[] = {{1, 0, true},
               {1, 1, false},
               {1, 2, true},
               {1, 3, false},
               {1, 4, true},
               {1, 5, false},
               {1, 0, true},
               {1, 1, false},
               {1, 2, true},
               {1, 3, false},
               {1, 4, true},
               {2, 0, true},  // from 5, two crashes at once: the count comes back round to
                              // complaint 1
               {1, 1, false}};
  engine().deliverContact(bus(), at("/City"));  // not on layer 12: no complaint
  int n = 0;
  for (auto& s : steps) {
    SCOPED_TRACE(n++);
    for (int k = 0; k < s.crashes; ++k) engine().deliverContact(bus(), at("/wall"));
    run(0.12);
    EXPECT_EQ(shownLabel(), s.label);
    EXPECT_EQ(on("/HUD/sadnes"), s.sad);
    EXPECT_EQ(on("/HUD/shouting"), !s.sad);
    EXPECT_TRUE(soundOn(at("/HUD/complaints/complaint" + std::to_string(s.label))));
    run(3.5);  // every complaint is hidden again
    EXPECT_EQ(shownLabel(), -1);
    EXPECT_FALSE(on("/HUD/sadnes") || on("/HUD/shouting"));
  }
  EXPECT_EQ(logged("Crash").size(), 14u);
}

// ---------------------------------------------------------------- gates and parking bays

TEST_F(Stops, GateLiftsForTheBusAndDrops5sAfterItLeft) {
  boot([](PrefsStore& p) { p.setInt(keys::Levels, 2); });
  Entity& gateEntity = at("/Gate");
  Animator& gate = *gateEntity.get<Animator>();
  engine().deliverZone(at("/car"), gateEntity, Engine::ZoneEvent::Stay);
  EXPECT_FALSE(gate.getBool("up"));
  engine().deliverZone(bus(), gateEntity, Engine::ZoneEvent::Stay);
  EXPECT_TRUE(gate.getBool("up"));
  EXPECT_FALSE(gate.getBool("down"));
  engine().deliverZone(bus(), gateEntity, Engine::ZoneEvent::Exit);
  run(4.9);
  EXPECT_TRUE(gate.getBool("up"));
  run(0.2);
  EXPECT_FALSE(gate.getBool("up"));
  EXPECT_TRUE(gate.getBool("down"));
}

TEST_F(Stops, ParkingBayMarkersLogTheBus) {
  boot([](PrefsStore& p) { p.setInt(keys::Levels, 2); });
  for (const char* bay : {"/bay0", "/bay1", "/bay2", "/bay3"}) {
    engine().deliverZone(at("/car"), at(bay), Engine::ZoneEvent::Enter);
    enter(at(bay));
  }
  EXPECT_EQ(logged("1").size(), 2u);  // the level start's timer line, then bay 1
  EXPECT_EQ(logged("2").size(), 1u);
  EXPECT_EQ(logged("3").size(), 1u);
}

}  // namespace
