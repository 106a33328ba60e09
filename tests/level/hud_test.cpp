// The driving HUD through the real game scene: speed, revs, engine caption, guidance and riders
// while the bot drives level 6; free drive shows none of the level's guidance.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "level/gameplay.h"
#include "level/hud.h"
#include "platform/audio/sound.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/bus_vehicle.h"
#include "support/game.h"

using namespace cb;

namespace {

struct Game {
  std::unique_ptr<Runtime> rt;
  Game(int level, int bus, bool bot, bool openWorld = false) {
    cbtest::GameStart g;
    g.level = level, g.bus = bus, g.bot = bot, g.openWorld = openWorld;
    rt = cbtest::startGame(g);
    rt->step();
  }
  Entity* at(const std::string& p) const { return rt->engine.scene()->findPath(p); }
  bool shown(const std::string& p) const { return rt->ui->shown(p); }
  std::string text(const std::string& p) const { return at(p)->get<Text>()->text; }
  Hud& hud() const { return *at("/HUD")->get<Hud>(); }
  BusVehicle& vehicle() const { return *GamePlay::instance->bus.player->get<BusVehicle>(); }
  bool run(const std::function<bool()>& pred, double s) { return rt->runUntil(pred, s); }
  int litBars() const {
    int n = 0;
    for (int i = 0; i < 17; ++i) n += at("/HUD/rpm")->child(i)->activeSelf();
    return n;
  }
};

// Level 6 driven by the bot on both bus models: the speed, the revs, the engine caption, the
// guidance to the pick-up stop and then the drop-off stop, and the riders.
class HudDrive : public ::testing::TestWithParam<int> {};

TEST_P(HudDrive, SaysHowFastWhereToAndWhoRides) {
  Game g(6, GetParam(), true);
  Hud& hud = g.hud();
  const std::string H = "/HUD";
  // At rest, before the bot pulls away.
  EXPECT_EQ(g.text(H + "/rpm/speed/speed_txt"), "0");
  int idleBars = g.litBars();
  EXPECT_GE(idleBars, 1);
  EXPECT_LE(idleBars, 4);
  EXPECT_TRUE(g.shown(H + "/engine/engine_of/face_on"));
  EXPECT_FALSE(g.shown(H + "/engine/engine_of/face_off"));
  EXPECT_TRUE(g.shown(H + "/objective"));
  EXPECT_NE(g.text(H + "/objective/objective_txt").find("Pick up"), std::string::npos);
  EXPECT_EQ(g.text(H + "/passengers/happy_passtxt"), "5");
  // Who waits shows beside the distance while the pick-up stop is where the bus is headed.
  EXPECT_TRUE(g.shown(H + "/waiting"));
  EXPECT_EQ(g.text(H + "/waiting/waiting_txt"), "5 WAITING AT THE STOP");
  // The rev counter's scale has its numbers; the engine button shows a key, not a cog.
  for (int k = 0; k < 4; ++k) {
    EXPECT_TRUE(g.shown(H + "/rpm/n" + std::to_string(k)));
    EXPECT_EQ(g.text(H + "/rpm/n" + std::to_string(k)), std::to_string(k));
  }
  EXPECT_TRUE(g.shown(H + "/engine/icon/key"));
  ASSERT_TRUE(g.shown(H + "/guide"));
  EXPECT_FALSE(hud.towardsDropOff());
  EXPECT_EQ(g.text(H + "/guide/guide_label"), "TO PICK-UP");

  // Under way: faster than 20 km/h, more bars lit, the distance to the stop falling.
  float start = hud.shownDistance();
  std::vector<float> seen{start};
  int maxBars = idleBars, maxKmh = 0;
  auto sample = [&] {
    maxBars = std::max(maxBars, g.litBars());
    maxKmh = std::max(maxKmh, std::stoi(g.text(H + "/rpm/speed/speed_txt")));
    if (!hud.towardsDropOff() && g.rt->engine.time().frame % 60 == 0) seen.push_back(hud.shownDistance());
    return hud.towardsDropOff();
  };
  ASSERT_TRUE(g.run(sample, 200)) << "never reached the pick-up stop";
  EXPECT_GT(maxKmh, 20);
  EXPECT_GT(maxBars, idleBars + 4);
  EXPECT_FALSE(g.shown(H + "/objective"));
  ASSERT_GE(seen.size(), 5u);
  EXPECT_LT(seen.back(), 25.f);
  int rises = 0;
  for (size_t i = 1; i < seen.size(); ++i)
    rises += seen[i] > seen[i - 1] + 3.f;  // a metre or two while creeping in traffic is the bus off the line
  std::string list;
  for (float d : seen) list += std::to_string(int(d)) + " ";
  EXPECT_LE(rises, 1) << "the distance should count down: " << list;
  EXPECT_GT(start, seen.back() + 150.f);

  // At the stop the arrow turns to the drop-off, which lies further along the road.
  g.run([] { return false; }, 0.2);
  EXPECT_EQ(g.text(H + "/guide/guide_label"), "TO DROP-OFF");
  EXPECT_GT(hud.shownDistance(), 100.f);
  EXPECT_FALSE(g.shown(H + "/waiting"));  // the stop is reached: no longer news
  // The riders who boarded are counted on board, none wait any more.
  ASSERT_TRUE(g.run([&] { return g.text(H + "/passengers/happy_passtxt") == "10"; }, 60));
  EXPECT_FALSE(g.shown(H + "/waiting"));

  // The caption follows the engine, not the indicator button, and so does its sound.
  SoundSource* hum = g.vehicle().engineSound->get<SoundSource>();
  EXPECT_GT(hum->volume, 0.f);
  g.vehicle().engineOn = false;
  g.run([] { return false; }, 0.05);
  EXPECT_TRUE(g.shown(H + "/engine/engine_of/face_off"));
  EXPECT_EQ(g.litBars(), 0);
  EXPECT_EQ(hum->volume, 0.f);
}

INSTANTIATE_TEST_SUITE_P(BothModels, HudDrive, ::testing::Values(1, 4));

// Free drive: the driving figures and nothing of a level.
TEST(Hud, FreeDriveShowsNoGuidance) {
  Game g(0, 1, false, true);
  g.rt->vehicles->set(DriveSource::Script, DriveInput{1, 0, 0, false});
  g.run([] { return false; }, 4);
  EXPECT_GT(std::stoi(g.text("/HUD/rpm/speed/speed_txt")), 10);
  for (const char* p : {"/HUD/guide", "/HUD/objective", "/HUD/passengers", "/HUD/waiting"})
    EXPECT_FALSE(g.shown(p)) << p;
}

// Level 1 begins on foot: the engine is off until the driver takes his seat.
TEST(Hud, TheEngineStartsWithTheDriverAboard) {
  Game g(1, 1, false);
  EXPECT_TRUE(g.shown("/HUD/engine/engine_of/face_off"));
  EXPECT_EQ(g.litBars(), 0);
  EXPECT_FALSE(g.shown("/HUD/guide"));
  ASSERT_NE(g.vehicle().engineSound, nullptr);
  g.run([] { return false; }, 0.1);
  EXPECT_EQ(g.vehicle().engineSound->get<SoundSource>()->volume, 0.f) << "and it is not heard";
}

}  // namespace
