// Stars by the clock, the reward's sum, the highest level kept, the music volume and two taps on
// one card, on the real game scene (levels up to 5 end on "Comp" = 1).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "level/gameplay.h"
#include "platform/audio/sound.h"
#include "platform/ui/ui.h"
#include "runtime/runtime.h"
#include "state/keys.h"
#include "state/stars.h"

using namespace cb;

namespace {

TEST(Stars, ShareOfTheClockLeft) {
  const std::vector<float> shares{0.2f, 0.4f};
  struct {
    int left, limit, stars;
  } cases[] = {{100, 100, 3}, {40, 100, 3}, {39, 100, 2}, {20, 100, 2}, {19, 100, 1}, {0, 100, 1}, {5, 0, 1}};
  for (auto c : cases) EXPECT_EQ(starsFor(c.left, c.limit, shares), c.stars) << c.left << " of " << c.limit;
  EXPECT_EQ(starsFor(90, 100, {}), 1);  // no thresholds authored: one star
}

struct Level {
  std::unique_ptr<Runtime> rt;
  explicit Level(int level, const std::function<void(PrefsStore&)>& keys = {}, int limit = 0) {
    RuntimeOptions o;
    o.memoryPrefs = true;
    o.quiet = true;
    o.scene = "GamePlay";
    rt = std::make_unique<Runtime>(o);
    rt->prefs->setInt(keys::CarSelection, 1);
    rt->prefs->setInt(keys::Levels, level);
    if (keys) keys(*rt->prefs);
    rt->start();
    if (limit) GamePlay::instance->clock.time[size_t(level - 1)] = limit;  // before the level start runs
    rt->step();
  }
  GamePlay& gp() { return *GamePlay::instance; }
  Entity* at(const std::string& p) { return rt->engine.scene()->findPath(p); }
  std::string text(const std::string& p) { return at(p)->get<Text>()->text; }
  void run(double s) {
    rt->runUntil([] { return false; }, s);
  }
  // Parks at the drop-off as the stop would, and waits for the card's reward step.
  void complete() {
    run(0.5);  // past the stops' and doors' own starts, which clear "Comp"
    rt->prefs->setInt(keys::Comp, 1);
    ASSERT_TRUE(rt->runUntil([&] { return rt->prefs->getInt(keys::Comp) == 0 && gp().result.chkComp; }, 5));
  }
  int litStars() {
    int n = 0;
    for (Entity* s : at("/HUD/complete/card/starik_img")->children()) n += s->child(0)->activeSelf();
    return n;
  }
};

// A replay that does worse shows its own stars and keeps the best in the save; replaying an
// earlier level keeps the highest level completed.
TEST(Stars, TheBestIsKeptAndTheHighestLevelToo) {
  {
    Level lv(3, [](PrefsStore& p) { p.setInt(keys::Levels_cmp, 8); });
    lv.complete();
    EXPECT_EQ(lv.gp().result.stars, 3);
    EXPECT_EQ(lv.litStars(), 3);
    EXPECT_EQ(lv.rt->prefs->getInt(starsKey(3)), 3);
    EXPECT_EQ(lv.rt->prefs->getInt(keys::Levels_cmp), 8);  // not 3: levels 5 to 9 stay open
  }
  {
    Level lv(
        3, [](PrefsStore& p) { p.setInt(starsKey(3), 3); }, 20);
    lv.run(14.5);  // about 3 s of the 20 left when the card pays
    lv.complete();
    EXPECT_EQ(lv.gp().result.stars, 1);
    EXPECT_EQ(lv.litStars(), 1);
    EXPECT_EQ(lv.rt->prefs->getInt(starsKey(3)), 3);
    EXPECT_EQ(lv.rt->prefs->getInt(keys::Levels_cmp), 3);
  }
  {
    Level lv(2, {}, 100);
    lv.run(70.5);  // 30 of 100 left: two
    lv.complete();
    EXPECT_EQ(lv.litStars(), 2);
    EXPECT_EQ(lv.rt->prefs->getInt(starsKey(2)), 2);
  }
}

// The card's reward is the level's reward less the fines paid on the way.
TEST(Stars, TheRewardIsShownAsItsSum) {
  for (int fines : {0, 15}) {
    Level lv(4, [](PrefsStore& p) { p.setInt(keys::Score, 1000); });
    lv.run(1);
    lv.rt->prefs->setInt(keys::Score, 1000 - fines);  // what the signals take
    lv.complete();
    EXPECT_EQ(lv.text("/HUD/complete/card/reward/Total_rewardtxt"), std::to_string(200 - fines));
    EXPECT_EQ(lv.text("/HUD/complete/card/reward/label"), fines ? "200 - 15 fines" : "Reward");
    EXPECT_EQ(lv.rt->prefs->getInt(keys::Score), 1200 - fines);
  }
}

// A stored volume of 0 is a volume; no stored volume leaves the authored one.
TEST(Stars, AStoredVolumeOfNothingIsApplied) {
  for (bool stored : {true, false}) {
    Level lv(2, [&](PrefsStore& p) {
      if (stored) p.setFloat(keys::Music, 0.f);
    });
    float v = lv.at("/GamePlay/music")->get<SoundSource>()->volume;
    EXPECT_FLOAT_EQ(v, stored ? 0.f : 0.5f);
  }
}

// Two taps on the completion card in one step: the first one acts, on the level it showed.
TEST(Stars, TwoTapsOnTheCardActOnceOnTheLevelShown) {
  struct {
    const char* first;
    const char* second;
    int levels;         // "Levels" afterwards
    const char* scene;  // loaded next
  } cases[] = {{"replay", "next", 3, "GamePlay"},
               {"home", "next", 3, "MainMenu"},
               {"next", "home", 4, "GamePlay"},
               {"home", "replay", 3, "MainMenu"}};
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.second);
    Level lv(3);
    lv.complete();
    lv.run(0.1);
    ASSERT_TRUE(lv.rt->ui->press(std::string("/HUD/complete/card/") + c.first));
    lv.rt->ui->press(std::string("/HUD/complete/card/") + c.second);  // may be gone already
    EXPECT_EQ(lv.rt->prefs->getInt(keys::Levels), c.levels);
    lv.rt->step();
    lv.rt->step();
    EXPECT_EQ(lv.rt->engine.activeSceneName(), c.scene);
  }
}

}  // namespace

// The clock runs out while the completion card waits for its reward (level 2, 20 s): the card
// goes, its NEXT does nothing, nothing is paid, and the level stays failed once, not twice.
TEST(Completion, ATimeOutOnTheWaitingCardFailsTheLevelOnce) {
  Level lv(
      2, [](PrefsStore& p) { p.setInt(keys::Score, 500); }, 20);
  lv.run(18.75);
  lv.rt->prefs->setInt(keys::Comp, 2);  // the doors' last closing, 1.25 s before the time-out
  lv.run(1.1);                          // the card is up, its reward 0.4 s away
  ASSERT_TRUE(lv.at("/HUD/complete")->activeSelf()) << "the card should be up by now";
  lv.run(0.3);  // the clock runs out
  ASSERT_TRUE(lv.gp().result.faeel);
  EXPECT_TRUE(lv.rt->ui->shown("/HUD/fail"));
  EXPECT_FALSE(lv.rt->ui->shown("/HUD/complete"));
  lv.gp().Next();  // what a tap on the card, pressed as it went, would do
  lv.run(2);
  EXPECT_EQ(lv.rt->prefs->getInt(keys::Levels), 2);
  EXPECT_EQ(lv.rt->prefs->getInt(keys::Score), 500);
  EXPECT_EQ(lv.rt->prefs->getInt(keys::Levels_cmp), 0);
  EXPECT_TRUE(lv.rt->ui->shown("/HUD/fail"));
  // TRY AGAIN still plays the level again.
  ASSERT_TRUE(lv.rt->ui->press("/HUD/fail/card/replay"));
  lv.rt->step();
  lv.rt->step();
  EXPECT_FALSE(GamePlay::instance->result.faeel);
  EXPECT_FALSE(GamePlay::instance->clock.TimeOver);
}

// The card shows the level's time, the best kept for it, and what earns each star.
TEST(Completion, TheCardShowsTheTimesAndWhatEarnsEachStar) {
  struct {
    const char* name;
    int kept;  // best time already kept (0: none)
    const char* time;
    const char* best;
    int keptAfter;
  } cases[] = {{"first", 0, "TIME 00:13", "BEST 00:13", 13},
               {"slower than the best", 9, "TIME 00:13", "BEST 00:09", 9},
               {"a new best", 40, "TIME 00:13", "BEST 00:13", 13}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Level lv(
        2, [&](PrefsStore& p) { p.setInt(bestTimeKey(2), c.kept); }, 100);
    const std::string card = "/HUD/complete/card/";
    // What earns each star is there before the card: 80 s for two, 60 s for three.
    EXPECT_EQ(lv.text(card + "starik_img/star0/cap"), "IN TIME");
    EXPECT_EQ(lv.text(card + "starik_img/star1/cap"), "WITHIN 01:20");
    EXPECT_EQ(lv.text(card + "starik_img/star2/cap"), "WITHIN 01:00");
    lv.run(10.0);
    lv.complete();  // paid 1.5 s after "Comp": the clock reads 01:27 then
    EXPECT_EQ(lv.text(card + "times/time_txt"), c.time);
    EXPECT_EQ(lv.text(card + "times/best_txt"), c.best);
    EXPECT_EQ(lv.rt->prefs->getInt(bestTimeKey(2)), c.keptAfter);
    EXPECT_TRUE(lv.rt->ui->shown(card + "rate/label"));
    EXPECT_EQ(lv.text(card + "rate/label"), "RATE US");
  }
}

// The longest time that still earns each star, at its boundary.
TEST(Stars, SlowestTimeForEachStar) {
  const std::vector<float> shares{0.2f, 0.4f};
  EXPECT_EQ(slowestFor(3, 100, shares), 60);
  EXPECT_EQ(starsFor(100 - 60, 100, shares), 3);
  EXPECT_EQ(starsFor(100 - 61, 100, shares), 2);
  EXPECT_EQ(slowestFor(2, 100, shares), 80);
  EXPECT_EQ(slowestFor(2, 7, shares), 5);
  EXPECT_EQ(slowestFor(3, 100, {}), -1);  // no threshold: no time earns it
}
