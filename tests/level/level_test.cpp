// The level controller on the fixture game scene: bus choice, level start, clock, completion,
// failure and the in-level buttons.
#include "fixtures/level/game_fixture.h"
#include "support/names.h"

using namespace cb;
using cbtest::GameScene;

namespace {

using Level = GameScene;

// The entity must carry a MeshRenderer, because the result of get is used without a check.
Material* mat(Entity& e, size_t slot = 0) { return e.get<MeshRenderer>()->materials.at(slot); }
// An empty slot reads as "(none)", so a missing paint shows up as a failed comparison with a
// readable name and not as a null dereference.
std::string name(Material* m) { return m ? m->name : "(none)"; }

// ---------------------------------------------------------------- bus choice

struct BusCase {
  // Written to CarSelection before the scene starts. 1 to 3 expect bus1, 4 to 6 expect bus2, and 0
  // and 7 lie just outside the range and expect no bus.
  int choice;
  const char* model;  // bus switched on ("" = none)
  const char* body;   // body and door part 2
  const char* slot0;  // door part 1, slot 0
  const char* slot2;  // door part 1, slot 2
};

// GoogleTest finds PrintTo by the type of its argument, so it has to stay in the same namespace as
// BusCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const BusCase& c, std::ostream* os) { *os << "CarSelection " << c.choice; }

class BusChoice : public GameScene, public ::testing::WithParamInterface<BusCase> {};

// Choice 5, for example, expects bus2 on and bus1 off, paint_5 on the body and on door2, and on
// door1 trim_a in slot 0 and paint_5 in slot 2.
TEST_P(BusChoice, ShowsTheChosenBusInItsPaint) {
  const BusCase& c = GetParam();
  boot([&](PrefsStore& p) { p.setInt(keys::CarSelection, c.choice); });
  std::string model = c.model;
  EXPECT_EQ(on("/bus1"), model == "bus1");
  EXPECT_EQ(on("/bus2"), model == "bus2");
  // With no bus chosen there is no model path to look up, so the test ends after checking that the
  // controller holds no player.
  if (model.empty()) {
    EXPECT_EQ(game().bus.player, nullptr);
    return;
  }
  Entity& b = at("/" + model);
  EXPECT_EQ(game().bus.player, &b);
  EXPECT_EQ(name(mat(at("/" + model + "/body"))), c.body);
  EXPECT_EQ(name(mat(at("/" + model + "/door2"))), c.body);
  // The painted slot of door1 differs by row: choice 2 expects paint_2 in slot 0 and trim_2 in
  // slot 2, while choices 5 and 6 keep trim_a in slot 0 and have their paint in slot 2.
  EXPECT_EQ(name(mat(at("/" + model + "/door1"), 0)), c.slot0);
  EXPECT_EQ(name(mat(at("/" + model + "/door1"), 1)), "glass");  // never touched
  EXPECT_EQ(name(mat(at("/" + model + "/door1"), 2)), c.slot2);
  EXPECT_TRUE(on("/City"));
}

// Choices 1 and 4 expect the same material names on different buses, so those rows are told apart
// by the model alone.
INSTANTIATE_TEST_SUITE_P(Table, BusChoice,
                         ::testing::Values(BusCase{1, "bus1", "paint_a", "trim_a", "paint_a"},
                                           BusCase{2, "bus1", "paint_2", "paint_2", "trim_2"},
                                           BusCase{3, "bus1", "paint_3", "paint_3", "trim_3"},
                                           BusCase{4, "bus2", "paint_a", "trim_a", "paint_a"},
                                           BusCase{5, "bus2", "paint_5", "trim_a", "paint_5"},
                                           BusCase{6, "bus2", "paint_6", "trim_a", "paint_6"},
                                           BusCase{0, "", "", "", ""}, BusCase{7, "", "", "", ""}),
                         [](const auto& info) { return "CarSelection" + cbtest::num(info.param.choice); });

// ---------------------------------------------------------------- level start

struct StartCase {
  int level;
  // 1 means free drive, which wins over the level: the row with level 7 expects no level to be
  // switched on.
  int openMod;
  // Picks the driving layout, 0 for drvcanvas and 1 for drvcanvas1. It shows only while driving,
  // so on foot both stay off.
  int control;
  // The first second is already taken off when the clock first shows, so a limit of 100 s reads
  // 01:39 and not 01:40.
  const char* clock;   // TimeDisplay after the first frame ("" = no clock)
  const char* people;  // happy_passtxt
};

void PrintTo(const StartCase& c, std::ostream* os) {
  *os << "level " << c.level << (c.openMod ? " free drive" : "") << " layout " << c.control;
}

class LevelStart : public GameScene, public ::testing::WithParamInterface<StartCase> {};

TEST_P(LevelStart, SwitchesTheLevelOnAndPlacesTheBus) {
  const StartCase& c = GetParam();
  boot([&](PrefsStore& p) {
    p.setInt(keys::Levels, c.level);
    p.setInt(keys::OpenMod, c.openMod);
    p.setInt(keys::Control, c.control);
  });
  bool open = c.openMod == 1;
  // Only level 1 outside free drive begins on foot. There the on-foot canvas is on, the main
  // camera is off and neither driving layout shows.
  bool driving = open || c.level != 1;
  EXPECT_EQ(text("/HUD/timer_img/TimeDisplay"), c.clock);
  EXPECT_EQ(text("/HUD/happy_passtxt"), c.people);
  EXPECT_EQ(on("/HUD/canvas"), !driving);
  EXPECT_EQ(cameraOn("/MainCam"), driving);
  EXPECT_EQ(on("/HUD/drvcanvas"), driving && c.control == 0);
  EXPECT_EQ(on("/HUD/drvcanvas1"), driving && c.control == 1);
  // The whole list is compared, so a second advertising call during the start would fail here as
  // well as a wrong one.
  EXPECT_EQ(adCalls(), std::vector<std::string>{"hide_banner"});

  // Free drive uses up its request: OpenMod goes back to 0 and the stored level is cleared too, so
  // a saved 7 reads 0 afterwards. The bus is not moved to a start point and stays at the origin.
  if (open) {
    EXPECT_EQ(key(keys::OpenMod), 0);
    EXPECT_EQ(key(keys::Levels), 0);
    EXPECT_FALSE(on("/HUD/timer_img"));
    EXPECT_EQ(logged("openmod").size(), 1u);
    for (int k = 0; k < 20; ++k) EXPECT_FALSE(on("/Levels/level" + std::to_string(k + 1)));
    EXPECT_EQ(bus().worldPosition(), glm::vec3(0.f));
    EXPECT_TRUE(game().openWorld());
    return;
  }
  std::string lvl = std::to_string(c.level);
  EXPECT_TRUE(on("/Levels/level" + lvl));
  // The level before is checked to be off, which level 1 has no neighbour for.
  if (c.level > 1) {
    EXPECT_FALSE(on("/Levels/level" + std::to_string(c.level - 1)));
  }
  Entity& start = at("/Pos/start" + lvl);
  EXPECT_NEAR(glm::distance(bus().worldPosition(), start.worldPosition()), 0.f, 1e-4f);
  // The dot product of two equal unit rotations is 1, so this compares the whole orientation in
  // one number.
  EXPECT_NEAR(glm::dot(bus().worldRotation(), start.worldRotation()), 1.f, 1e-4f);
  EXPECT_EQ(logged("1").size(), 1u);  // the timer, logged while the bus is placed
  // Level 1 has no "Time" line yet because its clock has not started, while the other levels start
  // theirs at once.
  EXPECT_EQ(logged("Time").size(), c.level == 1 ? 0u : 1u);
  EXPECT_EQ(game().clock.timer, c.level);
  EXPECT_TRUE(on("/HUD/timer_img"));
}

INSTANTIATE_TEST_SUITE_P(Table, LevelStart,
                         ::testing::Values(StartCase{1, 0, 0, "", "3"},  // the clock waits for the driver
                                           StartCase{2, 0, 0, "01:39", "2"},  // 100 s
                                           StartCase{2, 0, 1, "01:39", "2"},
                                           StartCase{6, 0, 0, "03:19", "2"},  // 200 s
                                           StartCase{7, 1, 1, "", ""}),       // free drive
                         [](const auto& info) {
                           // Test names must be unique within the suite. The two level 2 rows
                           // differ only in their layout, and the suffix turns them into Level2
                           // and Level2Control1.
                           const StartCase& c = info.param;
                           return "Level" + cbtest::num(c.level) + (c.openMod ? "FreeDrive" : "") +
                                  (c.control ? "Control" + cbtest::num(c.control) : "");
                         });

// 35 lies beyond the twenty levels of the scene. The game has to keep running with no level on and
// no clock, and say so in a warning.
TEST_F(Level, DamagedLevelNumberStartsNoLevel) {
  boot([](PrefsStore& p) { p.setInt(keys::Levels, 35); });
  run(0.5);
  EXPECT_FALSE(engine().quitRequested());
  for (int k = 0; k < 20; ++k) EXPECT_FALSE(on("/Levels/level" + std::to_string(k + 1)));
  EXPECT_EQ(text("/HUD/timer_img/TimeDisplay"), "");
  bool warned = false;
  // The text is read only after the level has matched, since && stops at the first false. The
  // message must begin with "Levels = 35", because find has to return 0.
  for (auto& j : trace("log"))
    warned |= j.value("level", "") == "warning" && j["text"].get<std::string>().find("Levels = 35") == 0;
  EXPECT_TRUE(warned);
}

TEST_F(Level, SteeringModeAndMusicVolumeFromTheSettings) {
  struct Case {
    const char* steering;
    MobileInput mode;
    float music;
    float volume;
  } cases[] = {
      {"tilt", MobileInput::Tilt, 0.3f, 0.3f},
      {"button", MobileInput::Buttons, 0.0005f, 0.0005f},  // a stored volume, however quiet, is the player's
      {"steering", MobileInput::SteeringWheel, 0.f, 0.f},
      {"wobble", MobileInput::SteeringWheel, 1.f, 1.f}};  // unknown: the package's default stays
  // Each case boots a game of its own, so the checks below speak of the game just started and
  // nothing carries over from the row before.
  for (auto& c : cases) {
    SCOPED_TRACE(c.steering);
    boot([&](PrefsStore& p) {
      p.setInt(keys::Levels, 2);
      p.setString(keys::Steering, c.steering);
      p.setFloat(keys::Music, c.music);
    });
    EXPECT_EQ(rt->vehicles->mobileInput(), c.mode);
    EXPECT_FLOAT_EQ(at("/Music").get<SoundSource>()->volume, c.volume);
  }
}

// ---------------------------------------------------------------- clock and failure

TEST_F(Level, ClockTextPadsMinutesAndSeconds) {
  // 95 is 1 * 60 + 35, and 599 and 600 sit on either side of the step from a padded minute to a
  // two-digit one.
  struct {
    int seconds;
    const char* text;
  } cases[] = {{95, "01:35"}, {9, "00:09"}, {60, "01:00"}, {0, "00:00"}, {599, "09:59"}, {600, "10:00"}};
  for (auto& c : cases) EXPECT_EQ(GamePlay::clockText(c.seconds), c.text) << c.seconds;
}

// With a limit of 61 the clock shows 01:00 on its first tick, 00:00 sixty seconds later, and the
// failure panel comes one second after that. A player therefore sees 00:00 for a full second
// before losing.
TEST_F(Level, Level1ClockStartsOnTimeAndRunsOutIntoTheFailurePanel) {
  boot([](PrefsStore& p) { p.setInt(keys::Score, 40); });
  run(1);
  EXPECT_EQ(text("/HUD/timer_img/TimeDisplay"), "");
  setKey(keys::Time, 1);  // the driver has boarded
  rt->step();
  // Taken after the step in which the clock starts, so the first tick counts as second 0 in the
  // times measured below.
  double t0 = now();
  EXPECT_EQ(key(keys::Time), 0);
  EXPECT_EQ(text("/HUD/timer_img/TimeDisplay"), "01:00");  // limit 61
  run(1);
  EXPECT_EQ(text("/HUD/timer_img/TimeDisplay"), "00:59");
  ASSERT_TRUE(runUntil([&] { return text("/HUD/timer_img/TimeDisplay") == "00:00"; }, 70));
  // The tolerance is far smaller than a frame, so a clock that drifted by even one frame over the
  // minute would fail.
  EXPECT_NEAR(now() - t0, 60, 1e-6);
  EXPECT_FALSE(on("/HUD/fail"));
  ASSERT_TRUE(runUntil([&] { return on("/HUD/fail"); }, 2));
  EXPECT_NEAR(now() - t0, 61, 1e-6);
  // The panel shows the balance as it was, since a failure pays nothing and takes nothing.
  EXPECT_EQ(text("/HUD/fail/Total_coinfail"), "40");
  EXPECT_FALSE(on("/HUD/drvcanvas"));
  EXPECT_EQ(logged("Fail").size(), 1u);
  auto calls = adCalls();
  // Stops the test before size() - 2 can wrap round to a huge index on a short list.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "show_banner");
  EXPECT_EQ(calls.back(), "show_interstitial");
  run(2);
  EXPECT_EQ(logged("Fail").size(), 1u);  // shown once
  EXPECT_EQ(key(keys::Score), 40);
}

// A Time key left over in the save is cleared at the start without starting the clock. Only a key
// set during play, as when the driver boards, counts.
TEST_F(Level, StaleTimeKeyDoesNotStartTheLevel1Clock) {
  boot([](PrefsStore& p) { p.setInt(keys::Time, 1); });
  run(2);
  EXPECT_EQ(key(keys::Time), 0);
  EXPECT_EQ(text("/HUD/timer_img/TimeDisplay"), "");
  setKey(keys::Time, 1);
  rt->step();
  EXPECT_EQ(text("/HUD/timer_img/TimeDisplay"), "01:00");
}

// ---------------------------------------------------------------- completion

struct CompCase {
  int level;
  // The value put under Comp. 1 completes levels 3 and 5 but not 7 or 20, while 2 completes both 3
  // and 7.
  int comp;
  bool completes;
};

void PrintTo(const CompCase& c, std::ostream* os) { *os << "level " << c.level << " Comp " << c.comp; }

class Completion : public GameScene, public ::testing::WithParamInterface<CompCase> {};

// The reward is 200, so a balance of 50 must end at 250. Rows that do not complete must leave the
// balance, the panel and the log untouched.
TEST_P(Completion, PaysTheRewardOnce) {
  const CompCase& c = GetParam();
  boot([&](PrefsStore& p) {
    p.setInt(keys::Levels, c.level);
    p.setInt(keys::Score, 50);
  });
  // Held still on purpose: the check further down that the bus is no longer kinematic then shows
  // that the completion releases it.
  bus().get<RigidBody>()->setKinematic(true);
  setKey(keys::Comp, c.comp);
  double t0 = now();
  // Twice the 1.5 s the completion waits, so a reward that was going to be paid has been paid, and
  // its absence in the other rows means something.
  run(3);
  if (!c.completes) {
    EXPECT_EQ(key(keys::Score), 50);
    EXPECT_FALSE(on("/HUD/complete"));
    EXPECT_TRUE(logged("11111").empty());
    return;
  }
  // Only the completion through Comp 1 logs this line; Comp 2 completes the level without it.
  EXPECT_EQ(logged("11111").size(), c.comp == 1 ? 1u : 0u);
  EXPECT_EQ(key(keys::Score), 250);
  // The final balance alone would not show a repeated write, so the writes of 250 are counted too.
  EXPECT_EQ(writes(keys::Score, 250).size(), 1u);
  // Has to be an ASSERT, because the next check reads the first element.
  ASSERT_EQ(writes(keys::Levels_cmp, c.level).size(), 1u);
  EXPECT_NEAR(writes(keys::Levels_cmp, c.level)[0] - t0, 1.5 + kFrame,
              1e-6);  // the watch sees "Comp" in the next frame
  EXPECT_EQ(key(keys::Comp), 0);
  EXPECT_EQ(key(keys::Time), 0);
  EXPECT_TRUE(on("/HUD/complete"));
  EXPECT_FALSE(on("/HUD/drvcanvas"));
  EXPECT_EQ(text("/HUD/complete/Total_rewardtxt"), "200");
  EXPECT_EQ(text("/HUD/complete/Total_cointxt"), "250");
  EXPECT_TRUE(at("/HUD/complete/starik_img").get<Animator>()->getBool("in"));
  EXPECT_FALSE(kinematic(bus()));
  std::string clock = text("/HUD/timer_img/TimeDisplay");
  run(2);
  EXPECT_EQ(text("/HUD/timer_img/TimeDisplay"), clock);  // the clock has stopped
  auto calls = adCalls();
  EXPECT_EQ(calls.back(), "show_interstitial");
}

INSTANTIATE_TEST_SUITE_P(Table, Completion,
                         ::testing::Values(CompCase{3, 1, true}, CompCase{5, 1, true}, CompCase{3, 2, true},
                                           CompCase{7, 2, true},
                                           CompCase{7, 1, false},  // from level 6 only the doors end a level
                                           CompCase{20, 1, false}),
                         [](const auto& info) {
                           return "Level" + cbtest::num(info.param.level) + "Comp" +
                                  cbtest::num(info.param.comp);
                         });

// A balance an edited save left near the top of an int stops there instead of wrapping round.
TEST_F(Level, RewardSaturatesAtTheTopOfTheBalance) {
  // 100 below the top plus a reward of 200 would pass the limit by 100, so the sum has to be
  // clamped to 2147483647.
  boot([](PrefsStore& p) {
    p.setInt(keys::Levels, 3);
    p.setInt(keys::Score, 2147483647 - 100);
  });
  bus().get<RigidBody>()->setKinematic(true);
  setKey(keys::Comp, 1);
  run(3);
  EXPECT_EQ(key(keys::Score), 2147483647);
}

TEST_F(Level, NoRewardAfterAFailure) {
  boot([](PrefsStore& p) {
    p.setInt(keys::Levels, 3);
    p.setInt(keys::Score, 10);
  });
  // 400 s is only a ceiling on the wait; the level's own limit decides when the panel appears.
  ASSERT_TRUE(runUntil([&] { return on("/HUD/fail"); }, 400));  // the clock runs out
  setKey(keys::Comp, 1);                                        // a drop-off that was still running
  run(3);
  EXPECT_EQ(key(keys::Score), 10);
  EXPECT_FALSE(on("/HUD/complete"));
  EXPECT_TRUE(writes(keys::Levels_cmp, 3).empty());
}

// The failure is due 1 s after 00:00. Comp is set at 0.5 s and its completion would pay 1.5 s
// later, at about 2 s, so the failure comes first and must cancel the reward already on its way.
TEST_F(Level, TimeOutDuringTheCompletionCancelsIt) {
  boot([](PrefsStore& p) {
    p.setInt(keys::Levels, 4);
    p.setInt(keys::Score, 10);
  });
  // The bus parks half a second before the clock runs out: the completion is still waiting.
  ASSERT_TRUE(runUntil([&] { return text("/HUD/timer_img/TimeDisplay") == "00:00"; }, 400));
  run(0.5);
  setKey(keys::Comp, 1);
  run(3);
  EXPECT_EQ(logged("11111").size(), 1u);  // it had started
  EXPECT_TRUE(on("/HUD/fail"));
  EXPECT_FALSE(on("/HUD/complete"));
  EXPECT_EQ(key(keys::Score), 10);
  EXPECT_TRUE(writes(keys::Levels_cmp, 4).empty());
}

// ---------------------------------------------------------------- in-level actions

TEST_F(Level, NextStartsTheFollowingLevelInTheSameScene) {
  boot([](PrefsStore& p) { p.setInt(keys::Levels, 6); });
  setKey(keys::Comp, 2);
  run(2);
  ASSERT_TRUE(on("/HUD/complete"));
  // The flags, the two keys and the door button are all set first, so the checks after the press
  // prove a reset and not merely a value that was never set.
  CalinderFlags::call = Calinder1Flags::call = true;
  setKey(keys::Drop_chk, 1);
  setKey(keys::DropPoint, 1);
  at("/HUD/btn_open").setActive(true);
  // Kept to compare after the change of level: the same pointer means the scene was not loaded
  // again.
  Scene* scene = engine().scene();
  ASSERT_TRUE(press("/HUD/complete/btn_next"));
  double t0 = now();
  EXPECT_EQ(key(keys::Levels), 7);
  EXPECT_EQ(key(keys::Drop_chk), 0);
  EXPECT_EQ(key(keys::Comp), 0);
  EXPECT_EQ(key(keys::DropPoint), 0);
  EXPECT_EQ(key(keys::hom), 1);
  EXPECT_FALSE(on("/HUD/complete"));
  EXPECT_FALSE(on("/HUD/btn_open"));
  EXPECT_FALSE(CalinderFlags::call);
  EXPECT_FALSE(Calinder1Flags::call);
  EXPECT_TRUE(at("/HUD/complete/starik_img").get<Animator>()->getBool("out"));
  EXPECT_EQ(adCalls().back(), "hide_banner");

  ASSERT_TRUE(runUntil([&] { return on("/Levels/level7"); }, 1));
  // The next level comes on 0.4 s after the press, give or take one frame, because the wait can
  // only end on a frame.
  EXPECT_NEAR(now() - t0, 0.4, kFrame + 1e-6);
  EXPECT_EQ(engine().scene(), scene);  // no reload
  EXPECT_FALSE(on("/Levels/level6"));
  EXPECT_EQ(text("/HUD/timer_img/TimeDisplay"), "03:19");
  EXPECT_EQ(key(keys::Time), 0);
  run(1);
  EXPECT_TRUE(logged("WaitPick").size() >= 1);  // the pick-up stop started again for level 7
}

// The stored level goes up to 21, which no level answers to, so the game leaves for the menu scene
// and does not start another level.
TEST_F(Level, NextAfterLevel20LeavesForBuildPosition2) {
  boot([](PrefsStore& p) { p.setInt(keys::Levels, 20); });
  setKey(keys::Comp, 2);
  run(2);
  ASSERT_TRUE(press("/HUD/complete/btn_next"));
  EXPECT_EQ(key(keys::Levels), 21);
  rt->step();
  EXPECT_EQ(engine().activeSceneName(), "MainMenu");
  EXPECT_EQ(engine().activeSceneIndex(), 2);
  // The static pointer must be cleared when its scene goes, or code in the menu would reach a
  // controller that no longer exists.
  EXPECT_EQ(GamePlay::instance, nullptr);
}

struct PauseCase {
  const char* what;
  int level;
  int openMod;
  const char* panel;
  // False on foot, where no driving controls were showing; the layout is then expected to stay as
  // it was before the pause.
  bool drivingHidden;
};

void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.what; }

class Pausing : public GameScene, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(Pausing, PauseAndResume) {
  const PauseCase& c = GetParam();
  boot([&](PrefsStore& p) {
    p.setInt(keys::Levels, c.level);
    p.setInt(keys::OpenMod, c.openMod);
  });
  bool drivingBefore = on("/HUD/drvcanvas");
  std::string clock = text("/HUD/timer_img/TimeDisplay");
  ASSERT_TRUE(press("/HUD/btn_pause"));
  // Time is slowed and not stopped: the 3 s run below adds only 0.0003 s of game time, too little
  // for the clock to tick.
  EXPECT_DOUBLE_EQ(engine().time().timeScale, 0.0001);
  EXPECT_TRUE(on(c.panel));
  EXPECT_EQ(on("/HUD/drvcanvas"), c.drivingHidden ? false : drivingBefore);
  auto calls = adCalls();
  // The level start has already made a call of its own, so only the last two entries belong to the
  // pause.
  EXPECT_EQ(calls[calls.size() - 2], "show_banner");
  EXPECT_EQ(calls.back(), "show_interstitial");
  run(3);
  EXPECT_EQ(text("/HUD/timer_img/TimeDisplay"), clock);  // the clock stands still

  // Resume has to bring back what was there before and not simply switch the driving layout on: on
  // foot it must stay off.
  game().Resume();
  EXPECT_DOUBLE_EQ(engine().time().timeScale, 1);
  EXPECT_FALSE(on(c.panel));
  EXPECT_EQ(on("/HUD/drvcanvas"), drivingBefore);
  EXPECT_EQ(adCalls().back(), "hide_banner");
}

INSTANTIATE_TEST_SUITE_P(Table, Pausing,
                         ::testing::Values(PauseCase{"driving", 3, 0, "/HUD/pause", true},
                                           PauseCase{"on foot", 1, 0, "/HUD/joystic_pause", false},
                                           PauseCase{"free drive", 0, 1, "/HUD/Pause_openWorld", true}),
                         [](const auto& info) {
                           // what is a plain C string, so one side is made a std::string;
                           // comparing two pointers would compare addresses and not the words.
                           return std::string(info.param.what == std::string("on foot")   ? "OnFoot"
                                              : info.param.what == std::string("driving") ? "Driving"
                                                                                          : "FreeDrive");
                         });

TEST_F(Level, ControlsAndCameraEachKeepTheirOwnCycle) {
  boot([](PrefsStore& p) { p.setInt(keys::Levels, 2); });
  // Each row gives the state after its press and builds on the rows before, so the order matters.
  // The camera goes cam, cam1, neither, cam, and the steering goes wheel, tilt, buttons, with
  // presses of one mixed in between the other.
  struct Step {
    const char* button;
    MobileInput mode;
    bool cam, cam1;
    const char* line;
  } steps[] = {
      {"/HUD/btn_controls", MobileInput::SteeringWheel, false, false, "1"},
      {"/HUD/btn_camera", MobileInput::SteeringWheel, true, false, "camera"},  // its own first step
      {"/HUD/btn_camera", MobileInput::SteeringWheel, false, true, "camera1"},
      {"/HUD/btn_controls", MobileInput::Tilt, false, true, "2"},
      {"/HUD/btn_camera", MobileInput::Tilt, false, false, "camera2"},
      {"/HUD/btn_controls", MobileInput::Buttons, false, false, "0"},
      {"/HUD/btn_camera", MobileInput::Buttons, true, false, "camera"},
  };
  for (auto& s : steps) {
    SCOPED_TRACE(s.line);
    // Counting before and after the press shows that exactly one new line was logged, even where
    // the same text had been logged earlier.
    size_t before = logged(s.line).size();  // "1" is also the timer's line at the level start
    ASSERT_TRUE(press(s.button));
    EXPECT_EQ(rt->vehicles->mobileInput(), s.mode);
    EXPECT_EQ(cameraOn("/Cam"), s.cam);
    EXPECT_EQ(cameraOn("/Cam1"), s.cam1);
    EXPECT_EQ(logged(s.line).size(), before + 1);
  }
}

// face1 stands for a running engine and face2 for a stopped one, and the ring and the caption have
// to change together.
TEST_F(Level, EngineIndicatorHornAndRating) {
  boot([](PrefsStore& p) { p.setInt(keys::Levels, 2); });
  // The level starts with the engine running: the first tap stops it, the second starts it.
  EXPECT_TRUE(on("/HUD/engine_on/face1"));
  EXPECT_TRUE(on("/HUD/engine_of/face1"));
  ASSERT_TRUE(press("/HUD/btn_engine"));
  EXPECT_FALSE(on("/HUD/engine_on/face1"));
  EXPECT_TRUE(on("/HUD/engine_on/face2"));
  EXPECT_TRUE(on("/HUD/engine_of/face2"));
  EXPECT_EQ(logged("of").size(), 1u);
  ASSERT_TRUE(press("/HUD/btn_engine"));
  EXPECT_TRUE(on("/HUD/engine_on/face1"));
  EXPECT_FALSE(on("/HUD/engine_of/face2"));
  EXPECT_EQ(logged("on").size(), 1u);

  // The horn follows the finger: it is on from the press until the release, with no toggle in
  // between.
  ASSERT_TRUE(rt->ui->hold("/HUD/btn_horn", true));
  EXPECT_TRUE(on("/Horn"));
  ASSERT_TRUE(rt->ui->hold("/HUD/btn_horn", false));
  EXPECT_FALSE(on("/Horn"));

  std::vector<std::string> opened;
  links().launch = true;
  // This launcher records the address in place of opening it. Its true result is what the trace
  // later reports as "opened".
  links().launcher = [&](const std::string& url) {
    opened.push_back(url);
    return true;
  };
  links().setUrl(links::Store, "https://example.org/store/citybus");
  ASSERT_TRUE(press("/HUD/btn_rate"));
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/store/citybus"});
  auto l = trace("link");
  // Exactly one link event is allowed, and the ASSERT also guards the reads of l[0] below.
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0]["name"], "store");
  EXPECT_EQ(l[0]["opened"], true);
}

TEST_F(Level, ReplayHomeAndFreeDriveReplay) {
  boot([](PrefsStore& p) { p.setInt(keys::Levels, 3); });
  // Set first so that Replay can be seen to clear them.
  CalinderFlags::call = Calinder1Flags::call = true;
  game().Replay();
  EXPECT_FALSE(CalinderFlags::call);
  EXPECT_FALSE(Calinder1Flags::call);
  EXPECT_EQ(adCalls().back(), "hide_banner");
  // The scene is swapped in the next step and not inside Replay. The old pointer is only compared
  // afterwards and never followed, since that scene may be gone.
  Scene* before = engine().scene();
  rt->step();
  EXPECT_NE(engine().scene(), before);
  EXPECT_EQ(engine().activeSceneName(), "GamePlay");
  EXPECT_TRUE(on("/Levels/level3"));

  // OpenMod is set to 1 to carry the request across the reload, and the new scene uses it up, so
  // it reads 0 again one step later.
  game().ReplayOpenWorld();
  EXPECT_EQ(key(keys::OpenMod), 1);
  rt->step();
  EXPECT_EQ(engine().activeSceneName(), "GamePlay");
  EXPECT_EQ(key(keys::OpenMod), 0);
  EXPECT_EQ(key(keys::Levels), 0);
  EXPECT_TRUE(game().openWorld());

  CalinderFlags::call = true;
  game().Home();
  EXPECT_EQ(key(keys::hom), 1);
  EXPECT_EQ(adCalls().back(), "show_banner");
  rt->step();
  EXPECT_EQ(engine().activeSceneName(), "MainMenu");
  EXPECT_TRUE(CalinderFlags::call);  // home leaves the flags
  // The flag is static and outlives the scene, and Home does not clear it, so it is put back here
  // to keep later tests unaffected.
  CalinderFlags::call = false;
}

}  // namespace
