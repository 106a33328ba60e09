// The ad-mediation and web-link stand-ins: traced calls, link settings, and what may be opened.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/prefs/prefs_store.h"
#include "platform/services/register_services.h"
#include "platform/ui/ui.h"
#include "support/scratch.h"
#include "support/trace.h"

using namespace cb;

namespace {

// The member order matters. The scratch directory is declared before the engine, so it is built
// first and destroyed last, and the trace file's directory outlives the engine writing into it. No
// UiSystem is provided here, so tests press buttons by calling click() on them directly.
class Services : public ::testing::Test {
 protected:
  Services() {
    // Quiet does not keep log lines out of the trace, because tests below count and read the "log"
    // entries.
    engine.log().setQuiet(true);
    engine.trace().open((dir / "trace").string());
  }
  // Tests that hand the engine a local PrefsStore have already called shutdown by this point, so a
  // second call has to be harmless.
  ~Services() override { engine.shutdown(); }
  cbtest::TraceLines trace(const std::string& kind) {
    // Reading goes through the file, so entries still buffered in the engine must be written out
    // first.
    engine.trace().flush();
    return cbtest::readTrace(dir / "trace", kind);
  }

  cbtest::Scratch dir{"services"};
  Engine engine;
};

// Frames of unscaled time; `scale` is the game's time scale (0.0001 while paused).
void runFor(Engine& engine, double seconds, double scale = 1) {
  // The scale stays set on the engine after this returns.
  engine.setTimeScale(scale);
  // Adding 0.5 rounds to the nearest whole frame, so a product that lands just under an integer
  // does not lose one: 4.9 seconds is 294 frames and 0.2 seconds is 12.
  for (int i = 0; i < int(seconds * 60 + 0.5); ++i) engine.frame(1.0 / 60);
}

// Each line must carry a "call" key, since operator[] on const json does not tolerate a missing
// one.
std::vector<std::string> calls(const std::vector<nlohmann::json>& lines) {
  std::vector<std::string> names;
  for (auto& c : lines) names.push_back(c["call"]);
  return names;
}

TEST_F(Services, AdCallsAreTracedInOrderAndDrawnOnTheOverlay) {
  engine.frame(0);
  AdMediation& ads = AdMediation::of(engine);
  EXPECT_EQ(&AdMediation::of(engine), &ads);  // one instance
  ads.init();
  ads.showBanner();
  // The overlay lives in the kept scene, not in the current one. The path is looked up only after
  // showBanner, and the same entity is then checked again once hidden.
  Entity* banner = engine.keptScene().findPath("/AdsOverlay/Banner");
  ASSERT_NE(banner, nullptr);
  EXPECT_TRUE(banner->activeInHierarchy());
  ads.hideBanner();
  EXPECT_FALSE(banner->activeInHierarchy());

  bool closed = false;
  ads.showInterstitial([&] { closed = true; });
  Entity* card = engine.keptScene().findPath("/AdsOverlay/Interstitial");
  EXPECT_TRUE(card->activeInHierarchy());
  runFor(engine, 10);
  EXPECT_FALSE(closed);  // it waits for the player
  // Closing is what runs the callback, and it happens inside click(), with no further frame
  // needed.
  engine.keptScene().findPath("/AdsOverlay/Interstitial/Close")->get<Button>()->click();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(card->activeInHierarchy());

  auto lines = trace("ad");
  // Pressing Close adds no entry, so four calls give exactly four lines, and lines[1] below is the
  // show_banner one.
  EXPECT_EQ(calls(lines),
            (std::vector<std::string>{"init", "show_banner", "hide_banner", "show_interstitial"}));
  EXPECT_EQ(lines[1]["position"], "top");
  EXPECT_EQ(lines[1]["type"], "smart");
  EXPECT_EQ(trace("log").size(), lines.size());  // and one log line each
  EXPECT_EQ(ads.interstitialCount(), 1);
}

// The completion flag: true only for a video that ran to its end, in game time and also on the
// pause card, where the game's clock all but stops.
TEST_F(Services, RewardedVideoReportsCompletionOnlyWhenWatchedToTheEnd) {
  // The first two cases differ only in time scale. The last turns auto-close off, so the video can
  // run past its 5 seconds and still wait for the button.
  struct {
    const char* name;
    double watch;  // seconds before the close button is pressed (< 0: never)
    double timeScale;
    bool autoClose;
    bool completed;
  } cases[] = {
      {"runs to its end and closes itself", -1, 1, true, true},
      {"runs to its end on the pause card", -1, 0.0001, true, true},
      {"closed early", 2, 1, true, false},
      {"closed after its end", 5.5, 1, false, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // There is one AdMediation per engine, so each case gets a new engine; otherwise settings and
    // loading state would carry over from the case before.
    Engine e;
    e.log().setQuiet(true);
    e.frame(0);
    AdMediation& ads = AdMediation::of(e);
    ads.settings.rewardedLoadSeconds = 3;
    ads.settings.rewardedVideoSeconds = 5;
    ads.settings.rewardedAutoClose = c.autoClose;
    ads.init();
    EXPECT_FALSE(ads.isRewardedAvailable());
    // At scale 0.0001 these 180 frames advance game time by only 0.0003 seconds, so the video
    // becomes available only if loading counts unscaled time.
    runFor(e, 3, c.timeScale);
    ASSERT_TRUE(ads.isRewardedAvailable());

    // Three states in one int: -1 means not called yet, 0 called with false, 1 called with true.
    int calledWith = -1;
    ads.showRewarded([&](bool done) { calledWith = done; });
    EXPECT_EQ(calledWith, -1);  // the card is up; nothing yet
    EXPECT_FALSE(ads.isRewardedAvailable());
    if (c.watch >= 0) {
      // For the case of 5.5 seconds the video has already ended, yet nothing is reported until
      // Close is pressed.
      runFor(e, c.watch, c.timeScale);
      EXPECT_EQ(calledWith, -1);
      e.keptScene().findPath("/AdsOverlay/Rewarded/Close")->get<Button>()->click();
    } else {
      // 4.9 seconds stops just short of the 5 second video and the 0.2 after it crosses the end,
      // which pins the moment of the callback from both sides.
      runFor(e, 4.9, c.timeScale);
      EXPECT_EQ(calledWith, -1);
      runFor(e, 0.2, c.timeScale);
    }
    EXPECT_EQ(calledWith, int(c.completed));
    EXPECT_FALSE(ads.rewardedOpen());
    // the next video loads afresh
    EXPECT_FALSE(ads.isRewardedAvailable());
    // The fixture shuts down only its own engine, so this one is shut down by hand.
    e.shutdown();
  }
}

TEST_F(Services, RewardedVideoWhileLoadingPaysNothingAtOnce) {
  engine.frame(0);
  AdMediation& ads = AdMediation::of(engine);
  ads.settings.rewardedLoadSeconds = 3;
  ads.init();
  int calledWith = -1;
  ads.showRewarded([&](bool done) { calledWith = done; });
  // The answer comes inside showRewarded itself, before any frame runs, so a caller waiting on it
  // is never left hanging.
  EXPECT_EQ(calledWith, 0);
  // The card may not have been created at all, so both a missing and an inactive entity pass.
  Entity* card = engine.keptScene().findPath("/AdsOverlay/Rewarded");
  EXPECT_TRUE(!card || !card->activeInHierarchy());
  EXPECT_EQ(trace("ad").back()["available"], false);
}

// "Ads_Removed": the calls still show in the trace, marked, and nothing appears on screen;
// the rewarded video, which the player asks for, still plays.
TEST_F(Services, AdsRemovedSilencesTheMediationPlacements) {
  // This store is a local and dies before the fixture's destructor runs, which is why the test
  // ends with its own shutdown.
  PrefsStore prefs;
  engine.setPrefs(&prefs);
  prefs.setInt("Ads_Removed", 1);
  engine.frame(0);
  AdMediation& ads = AdMediation::of(engine);
  // With a load time of zero the video is available straight after init, without running a frame.
  ads.settings.rewardedLoadSeconds = 0;
  ads.init();
  ads.showBanner();
  bool closed = false;
  ads.showInterstitial([&] { closed = true; });
  // The callback still runs at once although no card appears, so game flow that continues from it
  // does not stall.
  EXPECT_TRUE(closed);
  for (const char* p : {"/AdsOverlay/Banner", "/AdsOverlay/Interstitial"}) {
    Entity* e = engine.keptScene().findPath(p);
    EXPECT_TRUE(!e || !e->activeInHierarchy()) << p;
  }
  EXPECT_TRUE(ads.isRewardedAvailable());
  ads.showRewarded([](bool) {});
  EXPECT_TRUE(ads.rewardedOpen());
  auto lines = trace("ad");
  EXPECT_EQ(calls(lines),
            (std::vector<std::string>{"init", "show_banner", "show_interstitial", "show_rewarded"}));
  // A line without the "silenced" key reads as false. The check therefore demands the mark on
  // init, show_banner and show_interstitial and its absence on show_rewarded.
  for (auto& l : lines) EXPECT_EQ(l.value("silenced", false), l["call"] != "show_rewarded") << l.dump();
  engine.shutdown();
}

TEST_F(Services, SdkObjectsLoadAfterTheLoadTimeAndFireTheirEvents) {
  engine.frame(0);
  MobileAds& sdk = MobileAds::of(engine);
  sdk.settings.loadSeconds = 1;
  bool ready = false;
  sdk.initialize([&] { ready = true; });
  // The callback runs inside initialize; the load time set above applies to the ads, not to this.
  EXPECT_TRUE(ready);

  std::vector<std::string> events;
  auto banner = sdk.createBanner("b", BannerView::Size::MediumRectangle, BannerView::Position::BottomLeft);
  banner->events.loaded = [&] { events.push_back("banner loaded"); };
  banner->loadAd(AdRequest{});
  auto inter = sdk.createInterstitial("i");
  // Designated initializers must follow the order in which the event fields are declared.
  inter->events = {.loaded = [&] { events.push_back("loaded"); },
                   .failedToLoad = [&] { events.push_back("failed"); },
                   .opening = [&] { events.push_back("opening"); },
                   .closed = [&] { events.push_back("closed"); }};
  inter->loadAd(AdRequest{});
  inter->show();  // not loaded yet: nothing
  auto broken = sdk.createInterstitial("");
  broken->events.failedToLoad = [&] { events.push_back("no id: failed"); };
  // The failure is not reported inside loadAd: in the expected events it comes after both loads,
  // in the order the requests were made.
  broken->loadAd(AdRequest{});
  Entity* large = engine.keptScene().findPath("/AdsOverlay/SdkLargeBanner");
  EXPECT_FALSE(large->activeInHierarchy());
  // 63 frames, just past the one second load time.
  runFor(engine, 1.05);
  EXPECT_TRUE(large->activeInHierarchy());
  ASSERT_TRUE(inter->isLoaded());
  inter->show();
  EXPECT_TRUE(engine.keptScene().findPath("/AdsOverlay/SdkInterstitial")->activeInHierarchy());
  engine.keptScene().findPath("/AdsOverlay/SdkInterstitial/Close")->get<Button>()->click();
  banner->destroy();
  EXPECT_FALSE(large->activeInHierarchy());
  EXPECT_EQ(events,
            (std::vector<std::string>{"banner loaded", "loaded", "no id: failed", "opening", "closed"}));
  // Creating and loading each write an entry of the same name, hence the pairs. The early show()
  // is traced too although it raised no event, while pressing Close leaves no entry.
  EXPECT_EQ(calls(trace("ad")),
            (std::vector<std::string>{"sdk_init", "sdk_banner", "sdk_banner", "sdk_interstitial",
                                      "sdk_interstitial", "sdk_show", "sdk_interstitial", "sdk_interstitial",
                                      "sdk_show", "sdk_destroy"}));
}

TEST_F(Services, CalendarDatesParseStrictly) {
  struct {
    const char* text;
    bool ok;
  } cases[] = {{"2026-12-24", true}, {"2024-02-29", true},  {"2026-02-29", false},  {"2026-13-01", false},
               {"2026-1-01", false}, {"24.12.2026", false}, {"2026-12-24x", false}, {"", false}};
  for (auto& c : cases) {
    // Strict means zero-padded fields, nothing after the day and a day that exists: 29 February
    // passes in 2024, a leap year, and fails in 2026.
    auto d = DailyRewards::parseDate(c.text);
    EXPECT_EQ(d.has_value(), c.ok) << c.text;
    if (d) {
      EXPECT_EQ(DailyRewards::formatDate(*d), c.text);
    }
  }
  // Dates are whole days counted from 1970-01-01, so the next day is 1 and plain addition moves
  // along the calendar.
  EXPECT_EQ(*DailyRewards::parseDate("1970-01-02"), 1);
}

// One claim per calendar day, through the week and round again; a clock set back earns nothing.
TEST_F(Services, CalendarGivesOneClaimPerDay) {
  PrefsStore prefs;
  engine.setPrefs(&prefs);
  DailyRewards& dr = DailyRewards::of(engine);
  std::vector<int> heard;
  int id = dr.addClaimListener([&](int day) { heard.push_back(day); });
  int today = *DailyRewards::parseDate("2026-12-24");
  dr.setToday(today);
  EXPECT_EQ(dr.claimableDay(), 1);
  EXPECT_EQ(dr.claim(), 1);
  EXPECT_EQ(dr.claim(), 0);  // the same day again
  dr.setToday(today - 3);    // the clock set back
  EXPECT_EQ(dr.claim(), 0);
  dr.setToday(today);
  EXPECT_EQ(dr.claim(), 0);
  for (int d = 1; d <= 7; ++d) {
    dr.setToday(today + d);
    // d = 1 claims day 2, d = 6 claims day 7, and d = 7 wraps to day 1.
    EXPECT_EQ(dr.claim(), d == 7 ? 1 : d + 1);  // day 7, then a new week
  }
  // Claims that returned 0 did not reach the listener.
  EXPECT_EQ(heard, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 1}));
  dr.removeClaimListener(id);
  // The last claim was on today + 7, so 23 days pass unclaimed. The week is not restarted by the
  // gap: the next claim is day 2.
  dr.setToday(today + 30);
  EXPECT_EQ(dr.claim(), 2);
  EXPECT_EQ(heard.size(), 8u);
  EXPECT_EQ(dr.prize(1).unit, "coins");
  EXPECT_EQ(dr.prize(0).amount, 0);
  // Must come before prefs goes out of scope, as the engine still points at it.
  engine.shutdown();
}

TEST_F(Services, OnlyWebUrlsAreHandedToTheDesktop) {
  struct {
    const char* url;
    bool web;
  } cases[] = {{"https://example.org/a?b=c", true},
               {"http://example.org", true},
               {"HTTPS://example.org", false},
               {"file:///etc/passwd", false},
               {"javascript:alert(1)", false},
               {"https://example.org/a b", false},
               {"https://example.org/\n--x", false},
               {"-https://x", false},
               {"", false}};
  WebLinks& links = WebLinks::of(engine);
  std::vector<std::string> launched;
  links.launch = true;
  // Stands in for opening a browser. Returning true is what makes the trace say "opened".
  links.launcher = [&](const std::string& u) {
    launched.push_back(u);
    return true;
  };
  std::vector<std::string> expected;
  for (auto& c : cases) {
    EXPECT_EQ(WebLinks::isWebUrl(c.url), c.web) << c.url;
    links.setUrl("t", c.url);
    links.openLink("t");
    if (c.web) expected.push_back(c.url);
  }
  EXPECT_EQ(launched, expected);
  auto traced = trace("link");
  // Refused links are traced as well, so there is one entry per case and the indexes match the
  // table.
  ASSERT_EQ(traced.size(), std::size(cases));
  EXPECT_EQ(traced[0]["opened"], true);
  EXPECT_EQ(traced[3]["opened"], false);

  // With launch off even a valid address does not reach the launcher.
  links.launch = false;  // no display
  links.setUrl("t", "https://example.org");
  links.openLink("t");
  EXPECT_EQ(launched.size(), expected.size());
}

TEST_F(Services, LinkTargetsComeFromTheEnvironmentThenTheSettingsFile) {
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // read.
  std::ofstream(dir / "settings.json")
      << R"({"links": {"store": "https://example.org/store", "privacy": 7}})";
  // A separate instance, so the engine's shared WebLinks keeps its own targets.
  WebLinks links(engine);
  links.loadSettings(dir / "settings.json");
  EXPECT_EQ(links.url("store"), "https://example.org/store");
  EXPECT_EQ(links.url("privacy"),
            "https://example.invalid/citybus/privacy");  // a bad entry keeps the placeholder
  EXPECT_EQ(links.url("developer"), "https://example.invalid/citybus/developer");
  ::setenv("CITYBUS_LINK_STORE", "https://example.org/env", 1);
  // The variable was set after the file was loaded, so the environment is consulted at the time of
  // the call and wins over the file.
  EXPECT_EQ(links.url("store"), "https://example.org/env");
  ::unsetenv("CITYBUS_LINK_STORE");

  std::ofstream(dir / "broken.json") << "{ not json";
  links.loadSettings(dir / "broken.json");  // a warning, nothing lost
  links.loadSettings(dir / "missing.json");
  EXPECT_EQ(links.url("store"), "https://example.org/store");
  bool warned = false;
  // Entries without a level count as empty, so they neither match nor throw.
  for (auto& j : trace("log")) warned |= j.value("level", "") == "warning";
  EXPECT_TRUE(warned);
}

TEST_F(Services, TheGamesOwnSettingsHoldOnlyWebLinks) {
  WebLinks links(engine);
  links.loadSettings(std::filesystem::path(CB_SOURCE_CONTENT_DIR) / "settings.json");
  for (const char* name : {links::Store, links::OtherGame, links::Developer, links::Privacy})
    EXPECT_TRUE(WebLinks::isWebUrl(links.url(name))) << name;
}

}  // namespace
