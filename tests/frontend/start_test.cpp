// The start-up screen, the daily-reward scene and its calendar, on the game's own scenes, run
// headless with save data in memory.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "frontend/controls.h"
#include "platform/audio/sound.h"
#include "platform/services/daily_rewards.h"
#include "platform/services/web_links.h"
#include "platform/ui/ui.h"
#include "runtime/runtime.h"
#include "state/keys.h"
#include "support/press.h"
#include "support/trace.h"

using namespace cb;

namespace {

// The tests move the date from this fixed day by whole numbers, so no result depends on the day
// the suite runs.
const int kToday = *DailyRewards::parseDate("2026-12-24");
const std::string W = "/Calendar/window/card";

// Each boot builds a fresh runtime with an in-memory save, so a table-driven test can boot once
// per case without carrying keys over.
class Start : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order of declaration, so traceFile_ would go before rt.
  // Resetting here ends the runtime while its trace file still exists.
  ~Start() override { rt.reset(); }
  void boot(const std::string& scene, const std::function<void(PrefsStore&)>& keys = {}) {
    // The old runtime must go first: assigning over it would build the new one while the old was
    // still alive on the same trace path.
    rt.reset();
    RuntimeOptions o;
    o.headless = true;
    o.memoryPrefs = true;
    o.quiet = true;
    o.scene = scene;
    o.tracePath = traceFile_.path();
    rt = std::make_unique<Runtime>(o);
    WebLinks::of(rt->engine).launch = false;
    DailyRewards::of(rt->engine).setToday(kToday);
    // Keys are written before start(), so the scene's start-up code already sees the seeded save.
    if (keys) keys(*rt->prefs);
    rt->start();
    rt->step();
  }
  void run(double seconds) {
    // Counts game time, not wall time. The 1e-9 absorbs rounding in the summed frame times, which
    // could otherwise cost an extra frame; a step() that returns false ends the wait early.
    double end = rt->engine.time().time + seconds;
    while (rt->engine.time().time < end - 1e-9 && rt->step()) {}
  }
  // A tap, then the frame that follows it.
  bool press(const std::string& path, std::source_location where = std::source_location::current()) {
    // The default for where is evaluated at the call, so a failure can point to the test's own
    // line instead of this helper.
    bool ok = cbtest::press(*rt->ui, path, where);
    rt->step();
    return ok;
  }
  cbtest::TraceLines trace(const std::string& kind) { return traceFile_.read(rt->engine, kind); }
  Entity* find(const std::string& path) { return rt->ui->findPath(path); }
  std::string sceneName() { return rt->engine.activeSceneName(); }
  int key(const char* k) { return rt->prefs->getInt(k); }

  std::unique_ptr<Runtime> rt;
  cbtest::TraceFile traceFile_{"start"};
};

TEST_F(Start, FirstStartSlidesInTheRatingPromptUntilItIsDismissed) {
  boot("Start");
  Entity* prompt = find("/Canvas/Rate_panel");
  ASSERT_NE(prompt, nullptr);
  run(2.9);
  EXPECT_FLOAT_EQ(prompt->localPosition().y, -1080.f);
  // 2.9 + 2.1 makes 5 seconds: the prompt is still parked at -1080 just before the third second
  // and within 20 units of its place by the fifth.
  run(2.1);
  EXPECT_NEAR(prompt->localPosition().y, 0.f, 20.f);
  EXPECT_TRUE(rt->ui->pressable("/Canvas/Rate_panel/card/rate"));

  ASSERT_TRUE(press("/Canvas/Rate_panel/card/rate"));
  ASSERT_EQ(trace("link").size(), 1u);
  EXPECT_EQ(trace("link")[0]["name"], "store");
  run(1);
  EXPECT_EQ(sceneName(), "Start") << "rating does not leave the prompt";
  EXPECT_EQ(key(keys::rate), 0);

  ASSERT_TRUE(press("/Canvas/Rate_panel/card/no"));
  EXPECT_EQ(key(keys::rate), 1);
  rt->step();
  EXPECT_EQ(sceneName(), "Daily Rewards Landscape");
  EXPECT_NE(find("/AdsManagers"), nullptr) << "the ad manager stays";
  // The start-up screen started the mediation package, once, at its start.
  auto ads = trace("ad");
  int inits = 0;
  // Each comparison adds 0 or 1. The trace is read after the scene change, so a second init by the
  // daily-reward scene would count too.
  for (auto& a : ads) inits += a["call"] == "init";
  EXPECT_EQ(inits, 1);
}

TEST_F(Start, LaterStartsGoStraightToTheDailyRewardsAfterThreeSeconds) {
  boot("Start", [](PrefsStore& p) { p.setInt(keys::rate, 1); });
  Entity* prompt = find("/Canvas/Rate_panel");
  // 2.95 and then 0.1 more bracket the three-second mark; the trace below narrows it to 0.02.
  run(2.95);
  EXPECT_EQ(sceneName(), "Start");
  run(0.1);
  EXPECT_EQ(sceneName(), "Daily Rewards Landscape");
  (void)prompt;
  auto scenes = trace("scene");
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_NEAR(scenes[1]["t"].get<double>(), 3.0, 0.02);
}

// A stored volume is applied whatever it is, nothing included; only a missing one leaves the
// authored volume.
TEST_F(Start, StoredMusicVolumeAppliesEvenAtNothing) {
  struct {
    const char* name;
    float stored;  // < 0: never written
    float volume;
  } cases[] = {{"never written", -1, 0.6f},
               {"slid to nothing", 0.f, 0.f},
               {"very quiet", 0.0005f, 0.0005f},
               {"a chosen volume", 0.4f, 0.4f}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    boot("Start", [&](PrefsStore& p) {
      // A negative value leaves the key absent, which is a different case from storing 0.
      if (c.stored >= 0) p.setFloat(keys::Music, c.stored);
    });
    EXPECT_FLOAT_EQ(find("/Start/music")->get<SoundSource>()->volume, c.volume);
  }
}

TEST_F(Start, CalendarGrantsOneClaimPerDay) {
  boot("Daily Rewards Landscape", [](PrefsStore& p) { p.setInt(keys::Score, 40); });
  Entity* day1 = find("/Calendar/window/card/week/day1");
  EXPECT_TRUE(find(W + "/week/day1/glow")->activeSelf()) << "today's day stands out";
  EXPECT_FALSE(find(W + "/week/day1/mark")->activeSelf());
  ASSERT_TRUE(press(W + "/claim"));
  EXPECT_EQ(key(keys::MY_REWARD_KEY), 100);
  EXPECT_EQ(key(keys::Score), 40) << "the store credits it later";
  EXPECT_TRUE(find(W + "/week/day1/mark")->activeSelf()) << "claimed days are marked";
  EXPECT_FALSE(rt->ui->pressable(W + "/claim")) << "a second claim on the same day";
  // A refused claim returns 0; a granted one returns the day's number, as the next test shows.
  EXPECT_EQ(DailyRewards::of(rt->engine).claim(), 0);
  EXPECT_EQ(key(keys::MY_REWARD_KEY), 100);
  (void)day1;

  DailyRewards::of(rt->engine).setToday(kToday + 1);
  rt->step();
  EXPECT_TRUE(find(W + "/week/day2/glow")->activeSelf());
  ASSERT_TRUE(press(W + "/claim"));
  // The second day adds 150 to the 100 already waiting.
  EXPECT_EQ(key(keys::MY_REWARD_KEY), 250);

  // This is three days before the last claim, made on kToday + 1, so an earlier date must not open
  // a new one.
  DailyRewards::of(rt->engine).setToday(kToday - 2);  // the clock set back
  rt->step();
  EXPECT_FALSE(rt->ui->pressable(W + "/claim"));
  EXPECT_EQ(DailyRewards::of(rt->engine).claim(), 0);
  EXPECT_EQ(key(keys::MY_REWARD_KEY), 250);
}

TEST_F(Start, ControlsHearsEachClaimExactlyOnceWhileShown) {
  boot("Daily Rewards Landscape");
  auto* controls = find("/Controls")->get<Controls>();
  DailyRewards& dr = DailyRewards::of(rt->engine);
  controls->setEnabled(false);
  controls->setEnabled(true);
  // Enabling twice must not subscribe twice: a doubled listener would make the first claim pay 200
  // instead of 100.
  controls->setEnabled(true);
  EXPECT_EQ(dr.claim(), 1);
  EXPECT_EQ(key(keys::MY_REWARD_KEY), 100);

  controls->setEnabled(false);
  dr.setToday(kToday + 1);
  // The service still grants day 2, but the reward key stays at 100 because Controls is what adds
  // the amount.
  EXPECT_EQ(dr.claim(), 2);
  EXPECT_EQ(key(keys::MY_REWARD_KEY), 100) << "a hidden listener hears nothing";

  // Gone with its scene, it is never called again.
  controls->setEnabled(true);
  // Controls is enabled again first, so it is listening when its scene is unloaded; left disabled,
  // the check would prove nothing.
  rt->engine.loadScene("Start");
  rt->step();
  dr.setToday(kToday + 2);
  EXPECT_EQ(dr.claim(), 3);
  EXPECT_EQ(key(keys::MY_REWARD_KEY), 100);
}

TEST_F(Start, TheDailyRewardSceneLeadsToTheMenu) {
  struct {
    std::string path;
    int control;  // -1: the layout stays as stored
  } cases[] = {{"/Choice/control_panel/card/layout0", 0},
               {"/Choice/control_panel/card/layout1", 1},
               {W + "/close", -1},
               {W + "/menu", -1}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.path);
    // 7 matches neither layout, so an untouched key can be told from one set to 0 or 1.
    boot("Daily Rewards Landscape", [](PrefsStore& p) { p.setInt(keys::Control, 7); });
    Entity* panel = find("/Choice/control_panel");
    if (c.control >= 0) {
      // Passes if the card is hidden or the panel still sits at x 1000 or beyond, before next
      // brings it in.
      EXPECT_FALSE(rt->ui->shown("/Choice/control_panel/card") && panel->localPosition().x < 1000);
      ASSERT_TRUE(press(W + "/next"));
      run(2.0);
      EXPECT_NEAR(panel->localPosition().x, 0.f, 10.f);
    }
    // Calls the helper directly because the fixture's press also steps a frame, and the window
    // must be checked before the menu scene replaces it.
    ASSERT_TRUE(cbtest::press(*rt->ui, c.path));
    EXPECT_EQ(key(keys::Control), c.control >= 0 ? c.control : 7);
    if (c.control < 0) {
      EXPECT_FALSE(find("/Calendar/window")->activeSelf());
    }
    rt->step();
    EXPECT_EQ(sceneName(), "MainMenu");
  }
}

}  // namespace
