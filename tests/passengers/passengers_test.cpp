// The stop choreography on small scenes: the conductor's call and return, boarding passengers
// walking in and handing over, in-bus passengers sitting and leaving, the crowd following the
// call. Times are read from the trace.
#include "passengers/passengers.h"
#include "passengers/conductor.h"

#include "people_world.h"
#include "platform/physics/physics.h"
#include "state/keys.h"

using namespace cb;
using namespace cb::testing;

namespace {

// --- the conductor

struct ConductorCase {
  const char* name;
  bool model2;
  const ConductorTable& table;  // his call: from the sequence's start to "CallPass"; his
                                // return: from its start to "calinder" and "closebtn"
};

class ConductorTest : public ::testing::TestWithParam<ConductorCase> {};

// Bus model 2 in play instead of bus model 1.
void useModel2(std::string& text) {
  auto scene = nlohmann::json::parse(text);
  for (auto& e : scene["entities"])
    if (e["name"] == "bus1" || e["name"] == "bus2") e["active"] = e["name"] == "bus2";
  text = scene.dump(1);
}

// Calls `fn` on every component entry of the scene text.
void editComponents(std::string& text, const std::function<void(nlohmann::json&)>& fn) {
  auto scene = nlohmann::json::parse(text);
  std::function<void(nlohmann::json&)> walk = [&](nlohmann::json& e) {
    if (e.contains("components"))
      for (auto& c : e["components"]) fn(c);
    if (e.contains("children"))
      for (auto& ch : e["children"]) walk(ch);
  };
  for (auto& e : scene["entities"]) walk(e);
  text = scene.dump(1);
}

// The fixture's boarder becomes `cls` (the new class has one pair of waypoints and no bus models).
void boarderClass(std::string& text, const std::string& cls, bool model2) {
  editComponents(text, [&](nlohmann::json& c) {
    if (c["type"] != "CivilianFemale") return;
    c["type"] = cls;
    if (cls == "CivilianFemale_New")
      for (const char* k : {"targetnew", "targetnew1", "bus1", "bus2"}) c.erase(k);
    if (model2) c["people"] = {"/bus2/in0", "/bus2/in1"};
  });
  if (model2) useModel2(text);
}

TEST_P(ConductorTest, CallsAfterTheOpeningAndHandsTheBusBackOnceSeated) {
  const auto& c = GetParam();
  PeopleWorld w("Conductors", c.model2 ? useModel2 : std::function<void(std::string&)>{});
  w.run(0.5);
  bool& call = c.model2 ? Calinder1Flags::call : CalinderFlags::call;
  const char* conductor = c.model2 ? "/bus2/calinder" : "/bus1/calinder";

  w.prefs().setInt(keys::DoorOpen, 1);
  ASSERT_TRUE(w.runUntil([&] { return call; }, 10));
  EXPECT_FALSE(w.anim(conductor).getBool("Sit"));  // out of his seat, calling
  double started = w.first(w.writes(keys::DoorOpen, 0));
  ASSERT_EQ(w.logs("0000").size(), 1u);
  EXPECT_NEAR(w.first(w.writes(keys::CallPass, 1)) - started, c.table.times.callSeconds(), kFrame / 2);
  EXPECT_EQ(w.prefs().getInt(keys::DoorOpen), 0);

  // A second opening while he is out starts nothing.
  w.prefs().setInt(keys::DoorOpen, 1);
  w.run(1.5);
  EXPECT_EQ(w.logs("0000").size(), 1u);

  w.prefs().setInt(keys::DoorClose, 1);
  double pressed = w.now();
  ASSERT_TRUE(w.runUntil([&] { return w.prefs().getInt(keys::calinder) == 1; }, 10));
  double back = w.first(w.writes(keys::calinder, 1));
  EXPECT_EQ(w.logs("StairAgain").size(), 1u);
  EXPECT_NEAR(back - pressed, c.table.times.returnSeconds() + kFrame,
              kFrame / 2);  // seen at the next late frame
  EXPECT_DOUBLE_EQ(w.first(w.writes(keys::closebtn, 1)), back);
  EXPECT_EQ(w.prefs().getInt(keys::CallPass), 0);
  EXPECT_EQ(w.prefs().getInt(keys::DoorOpen), 0);  // the opening made while he was out is dropped
  EXPECT_TRUE(w.anim(conductor).getBool("Sit"));
}

INSTANTIATE_TEST_SUITE_P(BusModels, ConductorTest,
                         ::testing::Values(ConductorCase{"Calinder", false, kCalinder},
                                           ConductorCase{"Calinder1", true, kCalinder1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Conductor, EveryClosePressSeatsHimEvenIfHeNeverGotOut) {
  PeopleWorld w("Conductors");
  w.run(0.2);
  w.prefs().setInt(keys::DoorClose, 1);
  EXPECT_TRUE(w.runUntil([&] { return w.prefs().getInt(keys::closebtn) == 1; }, 5));
  // Sitting, in the seat the crew frame gives him.
  EXPECT_TRUE(w.anim("/bus1/calinder").getBool("Sit"));
  EXPECT_NEAR(glm::distance(w.at("/bus1/calinder").localPosition(), kCalinder.seatPos.vec()), 0.f, 1e-4f);
}

// A conductor out of his seat when a level was left must be ready at the next one: a new scene
// (replay) or a new level in the same scene (next level) seats him, and the next opening calls.
TEST(Conductor, IsSeatedAndReadyWhenTheNextLevelStarts) {
  {
    PeopleWorld w("Conductors");
    w.prefs().setInt(keys::Levels, 5);
    w.run(0.2);
    w.prefs().setInt(keys::DoorOpen, 1);
    w.run(2.0);  // out, still calling
    ASSERT_FALSE(w.anim("/bus1/calinder").getBool("Sit"));

    w.prefs().setInt(keys::Levels, 6);  // next level
    w.run(0.2);
    EXPECT_TRUE(w.anim("/bus1/calinder").getBool("Sit"));
    w.run(5.0);
    EXPECT_FALSE(CalinderFlags::call) << "a call cut short by the new level must not call its passengers";

    w.prefs().setInt(keys::DoorOpen, 1);
    EXPECT_TRUE(w.runUntil([&] { return CalinderFlags::call; }, 8));
  }
  // Left out by an earlier scene (the flags outlive it).
  PeopleWorld w("Conductors");
  CalinderFlags::chk = true;
  w.run(0.2);
  w.prefs().setInt(keys::DoorOpen, 1);
  EXPECT_TRUE(w.runUntil([&] { return CalinderFlags::call; }, 8));
}

// --- the crowd

TEST(Crowd, FollowsOnlyBusModelOnesCallOnce) {
  PeopleWorld w("Conductors");
  w.run(0.2);
  Calinder1Flags::call = true;
  w.run(1.0);
  EXPECT_FALSE(w.anim("/crowd").getBool("Stand"));

  CalinderFlags::call = true;
  w.run(0.2);
  EXPECT_TRUE(w.anim("/crowd").getBool("Stand"));
  w.run(3.5);  // walking from 2.6 s, turned at 3.6 s
  EXPECT_TRUE(w.anim("/crowd").getBool("Walk"));
  glm::vec3 e = w.at("/crowd").localEuler();
  EXPECT_NEAR(e.y, 90, 1e-3);
  CalinderFlags::call = false;  // clearing the call does not stop him
  w.run(5.1);                   // climbed from 7.0 s to 8.5 s, walking on from 8.6 s
  EXPECT_TRUE(w.anim("/crowd").getBool("Walk"));
  EXPECT_FALSE(w.anim("/crowd").getBool("StairUp"));
  EXPECT_TRUE(w.at("/crowd").get<People>()->chk);
}

// --- boarding passengers

struct BoardCase {
  const char* cls;
  bool model2;
  const char* handedTo;
};

class BoardingTest : public ::testing::TestWithParam<BoardCase> {};

TEST_P(BoardingTest, WalksPastTheWaypointsClimbsInAndHandsOver) {
  const auto& c = GetParam();
  std::string bus = c.model2 ? "bus2" : "bus1";
  PeopleWorld w("Boarding", [&](std::string& t) { boarderClass(t, c.cls, c.model2); });
  Entity& p = w.at("/stop/passenger");
  Animator& a = *p.get<Animator>();
  w.run(0.5);
  // The other bus model's conductor calls nobody tied to this one.
  (c.model2 ? CalinderFlags::call : Calinder1Flags::call) = true;
  w.run(0.5);
  bool tied = std::string(c.cls) != "CivilianFemale_New";
  EXPECT_EQ(a.getBool("Walk") || a.getBool("Stand") || p.get<Boarder>()->chk, !tied);
  if (!tied) return;  // obeys either conductor: nothing more to tell here

  // His own conductor's call gets him walking to the bus.
  (c.model2 ? Calinder1Flags::call : CalinderFlags::call) = true;
  ASSERT_TRUE(w.runUntil([&] { return a.getBool("Walk"); }, 10));

  Entity& seated = w.at("/" + bus + "/" + c.handedTo);
  ASSERT_TRUE(w.runUntil([&] { return !p.activeInHierarchy(); }, 20))
      << "still at " << p.worldPosition().x << ", " << p.worldPosition().z;
  EXPECT_TRUE(seated.activeInHierarchy());
  EXPECT_EQ(p.parent(), &w.at("/" + bus + "/door"));  // climbed in under the bus
  EXPECT_TRUE(p.get<Boarder>()->chk);
  EXPECT_FALSE(p.get<Boarder>()->targetlook1);
  bool reportsBoarding = std::string(c.handedTo) == "in1";  // BusFemale3
  EXPECT_EQ(w.writes(keys::SitPass, 1).size(), reportsBoarding ? 1u : 0u);
  EXPECT_EQ(w.logs("77777").size(), std::string(c.cls) == "CivilianFemale3" ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, BoardingTest,
    ::testing::Values(BoardCase{"CivilianFemale", false, "in1"}, BoardCase{"CivilianFemale1", false, "in1"},
                      BoardCase{"CivilianFemale1", true, "in1"}, BoardCase{"CivilianFemale2", false, "in1"},
                      BoardCase{"CivilianFemale3", true, "in1"},
                      BoardCase{"CivilianFemale_New", false, "in0"}),
    [](const auto& info) { return std::string(info.param.cls) + (info.param.model2 ? "_Model2" : ""); });

TEST(Boarding, TheNewClassObeysEitherConductorAndHandsOverEntryZero) {
  PeopleWorld w("Boarding", [&](std::string& t) { boarderClass(t, "CivilianFemale_New", false); });
  w.run(0.2);
  Calinder1Flags::call = true;  // bus model 1 in play, yet the other conductor's call counts
  Entity& p = w.at("/stop/passenger");
  ASSERT_TRUE(w.runUntil([&] { return !p.activeInHierarchy(); }, 20));
  EXPECT_TRUE(w.at("/bus1/in0").activeInHierarchy());
  EXPECT_FALSE(w.at("/bus1/in1").activeInHierarchy());
}

// --- in-bus passengers

class AlightingTest : public ::testing::TestWithParam<bool> {};

TEST_P(AlightingTest, SitWhenSwitchedOnAndLeaveOnTheThreeKeyCue) {
  bool model2 = GetParam();
  std::string bus = model2 ? "/bus2" : "/bus1";
  PeopleWorld w("Alighting", model2 ? useModel2 : std::function<void(std::string&)>{});
  const char* names[] = {"in0", "in1", "in2", "in3"};  // BusFemale, 1, 2, 3
  w.run(3.5);
  for (const char* n : names) EXPECT_TRUE(w.anim(bus + "/" + n).getBool("Sit")) << n;
  EXPECT_EQ(w.writes(keys::SitPass, 1).size(), 1u);               // BusFemale3, when switched on
  EXPECT_NEAR(w.at(bus + "/in3").localPosition().y, 0.3f, 1e-4);  // on its seat

  // Two of the three keys are not the cue.
  w.prefs().setInt(keys::DropPoint, 1);
  w.prefs().setInt(keys::DoorDropPass, 1);
  w.run(0.5);
  EXPECT_TRUE(w.anim(bus + "/in2").getBool("Sit"));

  CalinderFlags::call = true;
  w.prefs().setInt(keys::CallPass, 1);
  double cue = w.now();
  w.run(0.3);
  EXPECT_EQ(w.prefs().getInt(keys::CallPass), 0);
  EXPECT_EQ(w.prefs().getInt(keys::DoorDropPass), 0);
  EXPECT_EQ(w.prefs().getInt(keys::DropPoint), 0);
  EXPECT_NEAR(w.first(w.writes(keys::CallPass, 0)) - cue, 0.1 + kFrame, kFrame / 2);
  EXPECT_FALSE(w.logs("DoorOpenBtn-call-DropPoint").empty());

  // They stand up in turn: BusFemale2 first, BusFemale3 last.
  auto standing = [&](const char* n) { return !w.anim(bus + "/" + n).getBool("Sit"); };
  w.run(1.5);
  EXPECT_TRUE(standing("in2"));
  EXPECT_FALSE(standing("in1"));
  w.run(2.0);
  EXPECT_TRUE(standing("in1"));
  EXPECT_FALSE(standing("in0"));
  EXPECT_FALSE(standing("in3"));

  Entity& last = w.at(bus + "/in3");
  ASSERT_TRUE(w.runUntil([&] { return !last.activeInHierarchy(); }, 25))
      << "BusFemale3 at x " << last.worldPosition().x;
  for (const char* n : names) EXPECT_FALSE(w.at(bus + "/" + n).activeInHierarchy()) << n << " never left";
  EXPECT_EQ(w.writes(keys::DropPass, 1).size(), 1u);
  EXPECT_GE(w.logs("Male").size(), 4u);
  EXPECT_FALSE(CalinderFlags::call);  // BusFemale cleared it on leaving
  Entity& trigger = w.at(bus + "/BusInTrigger");
  EXPECT_TRUE(trigger.get<RigidBody>()->isKinematic());
  EXPECT_FALSE(trigger.get<Collider>()->enabled());
}

INSTANTIATE_TEST_SUITE_P(BusModels, AlightingTest, ::testing::Values(false, true), [](const auto& info) {
  return info.param ? std::string("Model2") : std::string("Model1");
});

TEST(Alighting, APassengerNeverSwitchedOnDoesNotLeave) {
  PeopleWorld w("Boarding");  // its in-bus passengers wait switched off
  w.run(0.2);
  w.prefs().setInt(keys::DropPoint, 1);
  w.prefs().setInt(keys::DoorDropPass, 1);
  w.prefs().setInt(keys::CallPass, 1);
  w.run(1.0);
  EXPECT_EQ(w.prefs().getInt(keys::CallPass), 1);  // nobody used the cue up
  EXPECT_FALSE(w.at("/bus1/in1").activeSelf());
}

}  // namespace
