// The main menu, the level pages and the bus store on the game's own "MainMenu" scene, run
// headless with save data in memory.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "frontend/main_menu.h"
#include "frontend/store.h"
#include "platform/audio/sound.h"
#include "platform/input/input.h"
#include "platform/services/ad_mediation.h"
#include "platform/services/web_links.h"
#include "platform/ui/camera_framing.h"
#include "platform/ui/ui.h"
#include "platform/ui/upright_cover.h"
#include "runtime/runtime.h"
#include "state/keys.h"
#include "support/globals.h"
#include "support/names.h"
#include "support/press.h"
#include "support/trace.h"

using namespace cb;

namespace {

const std::string S = "/Menu/Store_panel";
const std::string L = "/Menu/Level_panel";

class Menu : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60;

  void TearDown() override {
    if (!rt) return;
    for (auto& j : trace("log")) EXPECT_NE(j.value("level", ""), "error") << j["text"];
  }
  ~Menu() override { rt.reset(); }

  // The menu scene with the keys `keys` sets; "hom" = 1 opens it on the main panel.
  void boot(const std::function<void(PrefsStore&)>& keys = {}, bool home = true) {
    rt.reset();
    RuntimeOptions o;
    o.headless = true;
    o.memoryPrefs = true;
    o.quiet = true;
    o.scene = "MainMenu";
    o.tracePath = traceFile_.path();
    rt = std::make_unique<Runtime>(o);
    WebLinks::of(rt->engine).launch = false;
    cbtest::FreshGlobals::reset();  // a boot is a fresh run of the game
    if (home) prefs().setInt(keys::hom, 1);
    if (keys) keys(prefs());
    AdMediation::of(rt->engine).init();  // the start-up screen's work
    rt->start();
    rt->step();
  }
  bool runUntilPressable(const std::string& path, double seconds) {
    return rt->runUntil([&] { return rt->ui->pressable(path); }, seconds);
  }
  // Opens the store from the main panel and lets it take a physics step.
  void openStore() {
    ASSERT_TRUE(press("/Menu/Main_panel/play"));
    run(0.05);
  }

  PrefsStore& prefs() { return *rt->prefs; }
  Engine& engine() { return rt->engine; }
  int key(const char* k) { return prefs().getInt(k); }
  void run(double seconds) {
    int n = int(seconds / kFrame + 0.5);
    for (int i = 0; i < n; ++i) rt->step();
  }
  Entity& at(const std::string& path) {
    Entity* e = engine().scene()->findPath(path);
    if (!e) throw std::runtime_error("no entity " + path);
    return *e;
  }
  bool on(const std::string& path) { return at(path).activeInHierarchy(); }
  bool press(const std::string& path, std::source_location where = std::source_location::current()) {
    return cbtest::press(*rt->ui, path, where);
  }
  std::string text(const std::string& path) { return at(path).get<Text>()->text; }

  cbtest::TraceLines trace(const std::string& kind) { return traceFile_.read(engine(), kind); }
  std::vector<std::string> adCalls() { return cbtest::adCalls(trace("ad")); }
  double adAt(const std::string& call, int nth = 0) {
    for (auto& j : trace("ad"))
      if (j["call"] == call && nth-- == 0) return j["t"];
    return -1;
  }
  int writesOf(const char* k) {
    int n = 0;
    for (auto& j : trace("pref"))
      if (j["key"] == k) ++n;
    return n;
  }

  std::unique_ptr<Runtime> rt;

 private:
  cbtest::TraceFile traceFile_{"menu"};
};

// ---------------------------------------------------------------- store

struct PageCase {
  int bus;
  bool owned;
  const char* label;
};

class StorePage : public Menu, public ::testing::WithParamInterface<PageCase> {};

TEST_P(StorePage, ShowsItsBusItsPanelAndItsPrice) {
  const PageCase& c = GetParam();
  boot([&](PrefsStore& p) {
    if (c.owned && c.bus > 1) p.setInt(kStoreBuses[size_t(c.bus - 1)].key, 1);
  });
  Store::counter = c.bus;
  openStore();
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(on("/turntable/upright/car" + std::to_string(k)), k == c.bus) << "car" << k;
    EXPECT_EQ(on(S + "/info/spec" + std::to_string(k)), k == c.bus) << "spec" << k;
  }
  EXPECT_EQ(text(S + "/info/price/txt"), c.label);
  EXPECT_EQ(on(S + "/info/select_btn"), c.owned);
  EXPECT_EQ(on(S + "/info/buy_btn"), !c.owned);
  EXPECT_EQ(key(keys::CarSelection), c.owned ? c.bus : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, StorePage,
                         ::testing::Values(PageCase{1, true, "FREE"}, PageCase{2, false, "1000"},
                                           PageCase{3, false, "2000"}, PageCase{4, false, "3000"},
                                           PageCase{5, false, "4000"}, PageCase{6, false, "5000"},
                                           PageCase{4, true, "PURCHASED"}, PageCase{6, true, "PURCHASED"}),
                         [](const auto& info) {
                           return "Bus" + cbtest::num(info.param.bus) + (info.param.owned ? "Owned" : "");
                         });

struct BuyCase {
  int bus;
  int coins;
  bool bought;
};

class StoreBuy : public Menu, public ::testing::WithParamInterface<BuyCase> {};

TEST_P(StoreBuy, PaysThePriceOrSaysNotEnough) {
  const BuyCase& c = GetParam();
  const StoreBus& b = kStoreBuses[size_t(c.bus - 1)];
  boot([&](PrefsStore& p) { p.setInt(keys::Score, c.coins); });
  Store::counter = c.bus;
  openStore();
  ASSERT_TRUE(press(S + "/info/buy_btn"));
  std::string notice = c.bought ? S + "/purchase_txt" : S + "/fail_txt";
  EXPECT_TRUE(on(notice));
  EXPECT_EQ(key(b.key), c.bought ? 1 : 0);
  EXPECT_EQ(key(keys::Score), c.bought ? c.coins - b.price : c.coins);
  run(0.1);
  EXPECT_EQ(text(S + "/info/price/txt"), c.bought ? "PURCHASED" : b.label);
  EXPECT_EQ(key(keys::CarSelection), c.bought ? c.bus : 0);
  EXPECT_EQ(text(S + "/coins/coin"), std::to_string(key(keys::Score)));
  run(1.0);
  EXPECT_FALSE(on(notice));
}

INSTANTIATE_TEST_SUITE_P(Table, StoreBuy,
                         ::testing::Values(BuyCase{2, 1000, true}, BuyCase{2, 999, false},
                                           BuyCase{6, 5000, true}, BuyCase{6, 4999, false},
                                           BuyCase{4, -20, false}),
                         [](const auto& info) {
                           return "Bus" + cbtest::num(info.param.bus) + "With" +
                                  cbtest::num(info.param.coins);
                         });

TEST_F(Menu, ASecondBuyPressPaysNothingMore) {
  boot([](PrefsStore& p) { p.setInt(keys::Score, 2500); });
  Store::counter = 2;
  openStore();
  ASSERT_TRUE(press(S + "/info/buy_btn"));
  Store* store = at(S).get<Store>();
  store->Buy();  // the same tap again, before the page shows the bus as bought
  run(0.1);
  EXPECT_EQ(key(keys::Score), 1500);
  EXPECT_EQ(key(keys::C2), 1);
}

// "Next3", "Previous1" or "": the store's buttons pressed `n` times (+ next, - previous).
std::string presses(int n) {
  return n > 0 ? "Next" + cbtest::num(n) : n < 0 ? "Previous" + cbtest::num(-n) : "";
}

struct RingCase {
  int from;
  int presses;  // + Next, - Previous, all within one physics step
  int shown;
};

class StoreRing : public Menu, public ::testing::WithParamInterface<RingCase> {};

TEST_P(StoreRing, BrowsingWrapsRoundTheSixBuses) {
  const RingCase& c = GetParam();
  boot();
  Store::counter = c.from;
  openStore();
  Store* store = at(S).get<Store>();
  for (int i = 0; i < std::abs(c.presses); ++i) c.presses > 0 ? store->Next() : store->Previous();
  run(0.1);
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(on("/turntable/upright/car" + std::to_string(k)), k == c.shown) << "car" << k;
    EXPECT_EQ(on(S + "/info/spec" + std::to_string(k)), k == c.shown) << "spec" << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, StoreRing,
                         ::testing::Values(RingCase{6, 1, 1}, RingCase{1, -1, 6}, RingCase{6, 2, 2},
                                           RingCase{1, -2, 5}, RingCase{3, -1, 2}, RingCase{5, -1, 4},
                                           RingCase{2, 13, 3}),
                         [](const auto& info) {
                           return "From" + cbtest::num(info.param.from) + presses(info.param.presses);
                         });

// Select pressed in the same frame as next or previous, before the store's step has shown
// the new page: it acts on the page that was on screen, so it leaves with that bus (owned, or
// its select button would not show) and the ring goes back to it; on an unowned bus's page
// (buy button, no select button) nothing leaves and the selection is untouched.
struct SelectCase {
  int from;
  int presses;  // + Next, - Previous, then Select, all within one frame
  bool leaves;
  int selection;
};

class StoreSelect : public Menu, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(StoreSelect, LeavesOnlyWithABusThePlayerOwns) {
  const SelectCase& c = GetParam();
  boot([](PrefsStore& p) { p.setInt(keys::C6, 1); });
  Store::counter = c.from;
  openStore();
  int before = key(keys::CarSelection);
  Store* store = at(S).get<Store>();
  for (int i = 0; i < std::abs(c.presses); ++i) c.presses > 0 ? store->Next() : store->Previous();
  store->Select();
  EXPECT_EQ(on("/Menu/Mod_panel"), c.leaves);
  EXPECT_EQ(on(S), !c.leaves);
  EXPECT_EQ(key(keys::CarSelection), c.leaves ? c.selection : before);
  run(0.1);
  EXPECT_EQ(on(S + "/info/buy_btn"), !c.leaves);
}

INSTANTIATE_TEST_SUITE_P(Table, StoreSelect,
                         ::testing::Values(SelectCase{1, -1, true, 1}, SelectCase{6, 1, true, 6},
                                           SelectCase{1, 1, true, 1}, SelectCase{1, -2, true, 1},
                                           SelectCase{2, 0, false, 0}),
                         [](const auto& info) {
                           return "From" + cbtest::num(info.param.from) + presses(info.param.presses) +
                                  "Select";
                         });

TEST_F(Menu, StoreWrapLogsOnceAndShowsTheFirstBus) {
  boot();
  Store::counter = 6;
  openStore();
  ASSERT_TRUE(press(S + "/next_btn"));
  run(0.1);
  int n = 0;
  for (auto& j : trace("log")) n += j["text"] == "55555";
  EXPECT_EQ(n, 1);
  EXPECT_EQ(text(S + "/info/price/txt"), "FREE");
  EXPECT_EQ(key(keys::CarSelection), 1);
}

TEST_F(Menu, DailyRewardsArePaidInOnlyOnce) {
  boot([](PrefsStore& p) { p.setInt(keys::Score, 5); });
  prefs().setInt(keys::MY_REWARD_KEY, 10);  // a claim of 10
  openStore();
  EXPECT_EQ(key(keys::Score), 15);
  EXPECT_EQ(key(keys::dr), 2);
  prefs().setInt(keys::MY_REWARD_KEY, 30);  // then one of 20
  prefs().setInt(keys::hom, 1);
  engine().loadScene("MainMenu");
  run(0.05);
  openStore();
  EXPECT_EQ(key(keys::Score), 35);
  prefs().setInt(keys::hom, 1);
  engine().loadScene("MainMenu");
  run(0.05);
  openStore();  // nothing new claimed
  EXPECT_EQ(key(keys::Score), 35);
  EXPECT_EQ(key(keys::MY_REWARD_KEY), 30);  // still the running total
}

TEST_F(Menu, ASaveThatWasPaidInBeforeGetsNothingAgain) {
  boot([](PrefsStore& p) {
    p.setInt(keys::MY_REWARD_KEY, 100);
    p.setInt(keys::dr, 2);
    p.setInt(keys::Score, 7);
  });
  openStore();
  EXPECT_EQ(key(keys::Score), 7);
}

// The rewarded video from the store: it pays 50 once, and only when watched to the end, even
// when the store that asked has gone by then.
struct VideoCase {
  const char* name;
  bool toTheEnd;   // watched to the end, or closed after a second
  bool leaveMenu;  // the menu scene reloaded while it plays
  int paid;
};

class RewardedVideo : public Menu, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(RewardedVideo, PaysFiftyOnceOnlyWhenWatchedToTheEnd) {
  const VideoCase& c = GetParam();
  boot();
  openStore();
  ASSERT_TRUE(runUntilPressable(S + "/reward", 10));
  ASSERT_TRUE(press(S + "/reward"));
  EXPECT_TRUE(on(S + "/reward_panel"));
  ASSERT_TRUE(press(S + "/reward_panel/card/watch"));
  int shown = 0;
  for (auto& j : trace("ad")) shown += j["call"] == "show_rewarded" && j.value("available", false);
  ASSERT_EQ(shown, 1) << "the video plays";
  at(S).get<Store>()->ShowRewardedVideo();          // a second tap while the video plays
  EXPECT_EQ(key(keys::Score), 0);                   // nothing before the video has ended
  if (c.leaveMenu) engine().loadScene("MainMenu");  // the store that asked is gone when the video ends
  run(c.toTheEnd ? AdMediation::of(engine()).effective().rewardedVideoSeconds + 1 : 1);
  AdMediation::of(engine()).closeRewarded();
  run(0.1);
  EXPECT_EQ(key(keys::Score), c.paid);
  int completed = 0, early = 0;
  for (auto& j : trace("log")) {
    completed += j["text"] == "ads: rewarded video completed";
    early += j["text"] == "ads: rewarded video closed early";
  }
  EXPECT_EQ(completed, c.toTheEnd ? 1 : 0);
  EXPECT_EQ(early, c.toTheEnd ? 0 : 1);
  if (!c.leaveMenu) {
    EXPECT_EQ(on(S + "/reward_panel"), !c.toTheEnd);
    EXPECT_EQ(text(S + "/coins/coin"), std::to_string(c.paid));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RewardedVideo,
                         ::testing::Values(VideoCase{"WatchedToTheEnd", true, false, 50},
                                           VideoCase{"ClosedEarly", false, false, 0},
                                           VideoCase{"EndingAfterTheMenuWasLeft", true, true, 50}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- level pages

struct CoverCase {
  int completed;
  int open1, open2;  // covers hidden on each page (from position 10)
};

class LevelCovers : public Menu, public ::testing::WithParamInterface<CoverCase> {};

TEST_P(LevelCovers, OpenEveryLevelUpToOneAboveTheLastCompleted) {
  const CoverCase& c = GetParam();
  boot([&](PrefsStore& p) { p.setInt(keys::Levels_cmp, c.completed); });
  at(L).setActive(true);
  run(0.05);
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(on(L + "/set1/lock" + std::to_string(k + 1)), k >= c.open1) << "level " << k + 1;
    EXPECT_EQ(at(L + "/set2/lock" + std::to_string(k + 11)).activeSelf(), k >= c.open2) << "level " << k + 11;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, LevelCovers,
                         ::testing::Values(CoverCase{0, 1, 0}, CoverCase{9, 10, 0}, CoverCase{10, 10, 1},
                                           CoverCase{20, 10, 10}, CoverCase{-3, 1, 0},
                                           CoverCase{2147483647, 10, 10}),
                         [](const auto& info) { return "Completed" + cbtest::num(info.param.completed); });

TEST_F(Menu, PageButtonsSwapThePages) {
  boot();
  at(L).setActive(true);
  run(0.05);
  ASSERT_TRUE(press(L + "/prev_btn"));
  run(0.05);  // the page swaps at the next physics step
  EXPECT_FALSE(on(L + "/set1"));
  EXPECT_TRUE(on(L + "/set2"));
  EXPECT_TRUE(on(L + "/nxt_btn"));
  EXPECT_FALSE(on(L + "/prev_btn"));
  ASSERT_TRUE(press(L + "/nxt_btn"));
  run(0.05);
  EXPECT_TRUE(on(L + "/set1"));
  EXPECT_FALSE(on(L + "/set2"));
}

// ---------------------------------------------------------------- main menu

TEST_F(Menu, ChoosingALevelLoadsTheGameAfterTheInterstitial) {
  boot([](PrefsStore& p) { p.setInt(keys::Levels_cmp, 6); });
  at("/Menu/Main_panel").setActive(false);
  at(L).setActive(true);
  run(0.05);
  double t0 = engine().time().time;
  ASSERT_TRUE(press(L + "/set1/level7"));
  at("/MainMenu").get<MainMenu>()->Levelselection(7);  // a double tap, before the panel is gone, loads once
  EXPECT_EQ(key(keys::Levels), 7);
  EXPECT_TRUE(on("/Menu/Loading_panel"));
  EXPECT_FALSE(on(L));
  rt->runUntil([&] { return engine().scene()->name == "GamePlay"; }, 5);
  ASSERT_EQ(engine().scene()->name, "GamePlay");
  EXPECT_NEAR(adAt("show_interstitial") - t0, 1.0, 0.05);
  EXPECT_NEAR(adAt("hide_banner") - t0, 3.0, 0.05);
  int interstitials = 0;
  for (auto& c : adCalls()) interstitials += c == "show_interstitial";
  EXPECT_EQ(interstitials, 1);
}

TEST_F(Menu, ALockedLevelIsNotStarted) {
  boot();
  at("/Menu/Main_panel").setActive(false);
  at(L).setActive(true);
  run(0.05);
  // The cover takes a finger's touches; a tap that reaches the button anyway changes nothing.
  ASSERT_TRUE(press(L + "/set1/level5"));
  run(0.1);
  EXPECT_EQ(writesOf(keys::Levels), 0);
  EXPECT_FALSE(on("/Menu/Loading_panel"));
  int refused = 0;
  for (auto& j : trace("log"))
    refused += j["text"].get<std::string>().find("level 5 is locked") != std::string::npos;
  EXPECT_EQ(refused, 1) << "the tap reached the level choice, which refused it";
  // and level 1, open, beside it starts
  ASSERT_TRUE(press(L + "/set1/level1"));
  EXPECT_EQ(key(keys::Levels), 1);
}

// A damaged save's progress count never locks the whole game, nor overflows at its top.
TEST_F(Menu, DamagedProgressStillOpensLevelOneAndTopsOutAtTwenty) {
  struct Case {
    int completed;
    const char* level;
    int chosen;
  };
  for (const Case& c : {Case{-3, "/set1/level1", 1}, Case{-2147483647 - 1, "/set1/level1", 1},
                        Case{2147483647, "/set2/level20", 20}}) {
    SCOPED_TRACE(c.completed);
    boot([&](PrefsStore& p) { p.setInt(keys::Levels_cmp, c.completed); });
    at("/Menu/Main_panel").setActive(false);
    at(L).setActive(true);
    if (c.chosen > 10) at(L + "/set2").setActive(true);
    run(0.05);
    ASSERT_TRUE(press(L + c.level));
    EXPECT_EQ(key(keys::Levels), c.chosen);
  }
}

// Coins added to a balance (or a daily-reward total) near the top of an int stop there.
TEST_F(Menu, DailyRewardCreditSaturatesAtTheTop) {
  boot([](PrefsStore& p) { p.setInt(keys::Score, 2147483647 - 50); });
  prefs().setInt(keys::MY_REWARD_KEY, 100);
  openStore();
  EXPECT_EQ(key(keys::Score), 2147483647);
  EXPECT_EQ(key("MY_REWARD_CREDITED"), 100);
}

TEST_F(Menu, FirstStartShowsTheControlChoiceAndTheBanner) {
  boot({}, false);
  EXPECT_TRUE(on("/Menu/controls_panel"));
  EXPECT_FALSE(on("/Menu/Main_panel"));
  EXPECT_EQ(key(keys::Music), 2);
  EXPECT_EQ(adCalls(), (std::vector<std::string>{"init", "show_banner"}));
  ASSERT_TRUE(runUntilPressable("/Menu/controls_panel/right", 3));
  ASSERT_TRUE(press("/Menu/controls_panel/right"));
  EXPECT_EQ(key(keys::Control), 1);
  EXPECT_TRUE(on("/Menu/Main_panel"));
}

TEST_F(Menu, HomeOpensTheMainPanel) {
  boot();
  EXPECT_FALSE(on("/Menu/controls_panel"));
  EXPECT_TRUE(on("/Menu/Main_panel"));
  EXPECT_EQ(key(keys::hom), 0);
  EXPECT_EQ(text("/Menu/coins/score_txt"), "0");
}

TEST_F(Menu, MusicSwitchAndVolumeAreKeptSideBySide) {
  boot([](PrefsStore& p) { p.setFloat(keys::Music, 0.3f); });
  EXPECT_FLOAT_EQ(prefs().getFloat(keys::Music), 0.3f);  // the menu's integer did not take its place
  SoundSource* music = at("/Audio").get<SoundSource>();
  EXPECT_TRUE(music->enabled());
  ASSERT_TRUE(press("/Menu/Main_panel/settings"));
  ASSERT_TRUE(press("/Menu/Setting_panel/card/game/audio/music/Music_off"));
  run(0.05);
  EXPECT_FALSE(music->enabled());
  EXPECT_TRUE(on("/Menu/Setting_panel/card/game/audio/music/Music_on"));
  EXPECT_FALSE(on("/Menu/Setting_panel/card/game/audio/music/Music_off"));
  EXPECT_FLOAT_EQ(prefs().getFloat(keys::Music), 0.3f);
  // the menu switches music on again at its next start; the volume stays as it was
  engine().loadScene("MainMenu");
  run(0.05);
  EXPECT_EQ(key(keys::Music), 2);
  EXPECT_TRUE(at("/Audio").get<SoundSource>()->enabled());
  EXPECT_FLOAT_EQ(prefs().getFloat(keys::Music), 0.3f);
}

TEST_F(Menu, SoundAndSteeringFollowTheirKeys) {
  boot();
  ASSERT_TRUE(press("/Menu/Main_panel/settings"));
  const std::string c = "/Menu/Setting_panel/card/game";
  SoundSource* sfx = at("/MainMenu/sfx").get<SoundSource>();
  ASSERT_TRUE(press(c + "/audio/sound/sound_off"));
  run(0.05);
  EXPECT_FALSE(sfx->enabled());
  EXPECT_TRUE(on(c + "/audio/sound/sound_on"));
  ASSERT_TRUE(press(c + "/steer/tilt"));
  EXPECT_EQ(prefs().getString(keys::Steering), "tilt");
  run(0.05);
  EXPECT_TRUE(on(c + "/steer/tilt/tilt_img"));
  EXPECT_FALSE(on(c + "/steer/steering/stering_img"));
  EXPECT_FALSE(on(c + "/steer/button/btn_img"));
}

TEST_F(Menu, ExitAsksWithAnInterstitialAndYesQuits) {
  boot();
  ASSERT_TRUE(press("/Menu/Main_panel/exit"));
  EXPECT_TRUE(on("/Menu/Exit_panel"));
  EXPECT_EQ(adCalls().back(), "show_interstitial");
  AdMediation::of(engine()).closeInterstitial();
  run(0.05);
  ASSERT_TRUE(press("/Menu/Exit_panel/card/no"));
  EXPECT_TRUE(on("/Menu/Main_panel"));
  ASSERT_TRUE(press("/Menu/Main_panel/exit"));
  AdMediation::of(engine()).closeInterstitial();
  run(0.05);
  ASSERT_TRUE(press("/Menu/Exit_panel/card/yes"));
  EXPECT_TRUE(engine().quitRequested());
}

}  // namespace

namespace {

// Coins claimed on the calendar count on the menu's counter as the menu opens, before the
// store has been visited, and are paid in once only.
TEST_F(Menu, ClaimedDailyCoinsShowOnTheMenuAtOnce) {
  boot([](PrefsStore& p) { p.setInt(keys::Score, 40); });
  EXPECT_EQ(text("/Menu/coins/score_txt"), "40");
  prefs().setInt(keys::MY_REWARD_KEY, 100);  // a claim, made while the menu is open
  run(0.05);
  EXPECT_EQ(key(keys::Score), 140);
  EXPECT_EQ(text("/Menu/coins/score_txt"), "140");
  openStore();
  EXPECT_EQ(key(keys::Score), 140) << "the store pays nothing twice";
  EXPECT_EQ(text(S + "/coins/coin"), "140");
  int logged = 0;
  for (auto& j : trace("log")) logged += j["text"] == "100";
  EXPECT_EQ(logged, 1);
}

// The settings' wheel-side row writes the key the control-layout panel writes, and marks what
// is stored, whoever stored it; a finger and the pad's ring both reach it.
TEST_F(Menu, TheWheelSideRowKeepsTheControlLayout) {
  boot([](PrefsStore& p) { p.setInt(keys::Control, 1); });
  const std::string row = "/Menu/Setting_panel/card/game/wheel_side";
  ASSERT_TRUE(press("/Menu/Main_panel/settings"));
  run(0.05);
  EXPECT_TRUE(on(row + "/right/frame"));
  EXPECT_FALSE(on(row + "/left/frame"));
  ASSERT_TRUE(press(row + "/left"));
  run(0.05);
  EXPECT_EQ(key(keys::Control), 0);
  EXPECT_TRUE(on(row + "/left/frame"));
  EXPECT_FALSE(on(row + "/right/frame"));
  prefs().setInt(keys::Control, 7);  // a value the game does not know: no mark
  run(0.05);
  EXPECT_FALSE(on(row + "/left/frame"));
  EXPECT_FALSE(on(row + "/right/frame"));

  // the pad: walk the ring to RIGHT and press it
  auto tapPad = [&](const char* b) {
    rt->input->padButton(b, true);
    rt->step();
    rt->input->padButton(b, false);
    rt->step();
  };
  for (int i = 0; i < 40 && !(rt->ui->focused() && rt->ui->focused()->entity().path() == row + "/right");
       ++i) {
    const char* dir = "down";
    if (Button* f = rt->ui->focused()) {
      UiRect now, goal;
      ASSERT_TRUE(rt->ui->screenRect(&f->entity(), now));
      ASSERT_TRUE(rt->ui->screenRect(&at(row + "/right"), goal));
      if (std::abs(now.center().y - goal.center().y) < 4)
        dir = now.center().x < goal.center().x ? "right" : "left";
      else
        dir = now.center().y < goal.center().y ? "down" : "up";
    }
    tapPad(dir);
  }
  ASSERT_NE(rt->ui->focused(), nullptr);
  ASSERT_EQ(rt->ui->focused()->entity().path(), row + "/right");
  tapPad("a");
  EXPECT_EQ(key(keys::Control), 1);
}

}  // namespace

namespace {

// An upright window: the cover shows over the menu, and the game holds under it (no time
// passes, a tap on a button under it does nothing, the program is told to pause its sound);
// sideways again, it goes on from where it was.
TEST_F(Menu, AnUprightWindowIsCoveredAndTheGameHolds) {
  boot();
  std::vector<bool> holds;
  UprightCover cover(engine(), *rt->ui, true);
  cover.onHold = [&](bool held) { holds.push_back(held); };
  engine().addSystem(&cover);
  run(0.1);
  EXPECT_FALSE(cover.showing());
  rt->ui->setScreenSize({1080, 1920});
  rt->step();
  EXPECT_TRUE(cover.showing());
  EXPECT_TRUE(rt->ui->shown("/UprightCover"));
  EXPECT_TRUE(engine().held());
  double t = engine().time().time;
  UiRect settings;
  ASSERT_TRUE(rt->ui->screenRect(&at("/Menu/Main_panel/settings"), settings));
  rt->input->touch(1, TouchPhase::Began, settings.center());
  rt->step();
  rt->input->touch(1, TouchPhase::Ended, settings.center());
  run(1);
  EXPECT_EQ(engine().time().time, t) << "no game time passes under the cover";
  EXPECT_FALSE(on("/Menu/Setting_panel")) << "the tap went to the cover";
  rt->ui->setScreenSize({1920, 1080});
  run(0.1);
  EXPECT_FALSE(cover.showing());
  EXPECT_FALSE(engine().held());
  EXPECT_GT(engine().time().time, t);
  EXPECT_EQ(holds, (std::vector<bool>{true, false}));
  ASSERT_TRUE(press("/Menu/Main_panel/settings"));
  EXPECT_TRUE(on("/Menu/Setting_panel"));
  engine().removeSystem(&cover);
}

}  // namespace

namespace {

// The store at every screen shape: its card right under its heading, and the bus's LOCKED / IN
// USE mark under the bus the camera frames, in front of the turntable's rim.
TEST_F(Menu, TheStoreCardKeepsToItsHeadingAndTheMarkToTheBus) {
  boot();
  openStore();
  auto* framing = at("/Main Camera").get<CameraFraming>();
  ASSERT_NE(framing, nullptr);
  for (glm::ivec2 size : {glm::ivec2(1024, 768), glm::ivec2(2048, 1536), glm::ivec2(1280, 720),
                          glm::ivec2(2400, 1080), glm::ivec2(3840, 1080), glm::ivec2(1080, 1920)}) {
    SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
    rt->ui->setScreenSize(size);
    UiRect head, card, mark;
    ASSERT_TRUE(rt->ui->screenRect(&at(S + "/head"), head));
    ASSERT_TRUE(rt->ui->screenRect(&at(S + "/info"), card));
    ASSERT_TRUE(rt->ui->screenRect(&at(S + "/in_use"), mark));
    float gap = card.y - (head.y + head.h);
    EXPECT_GE(gap, -0.05f * head.h);
    EXPECT_LE(gap, 0.02f * float(size.y));
    glm::vec2 centre;
    float radius;
    framing->subjectOnScreen(glm::vec2(size), centre, radius);
    glm::vec2 off = (mark.center() - centre) / radius;  // in radii of the framed turntable, y down
    EXPECT_NEAR(off.x, -0.29f, 0.01f);
    EXPECT_NEAR(off.y, 0.66f, 0.01f);
  }
}

}  // namespace
