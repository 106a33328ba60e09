// The ad manager on the start-up scene that holds it, run headless with save data in memory.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/ads.h"
#include "platform/services/mobile_ads.h"
#include "runtime/runtime.h"
#include "state/keys.h"
#include "support/trace.h"

using namespace cb;

namespace {

// Each test boots its own headless runtime, drives the manager directly, and judges the result by
// the trace file and by what the UI shows.
class Ads : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, which would remove traceFile_ first; the reset ends
  // the runtime while its trace file object still exists.
  ~Ads() override { rt.reset(); }
  void boot(const std::function<void(Runtime&)>& before = {}) {
    // A test may boot repeatedly; the old runtime goes before a new one is given the same trace
    // path.
    rt.reset();
    RuntimeOptions o;
    o.headless = true;
    o.memoryPrefs = true;
    o.quiet = true;
    o.scene = "Start";
    o.tracePath = traceFile_.path();
    rt = std::make_unique<Runtime>(o);
    rt->prefs->setInt(keys::rate, 1);
    // The hook runs once the runtime exists but before start, so preferences and ad settings are
    // in place when the scene comes up.
    if (before) before(*rt);
    rt->start();
    rt->step();
    // The pointer belongs to the current runtime, so it is looked up again on each boot.
    manager = rt->ui->findPath("/AdsManagers")->get<AdsManagers>();
  }
  void run(double seconds) {
    // Counts 60 steps to the second, rounded to the nearest: 1.1 s is 66 steps. It ends early if
    // step returns false.
    for (int i = 0; i < int(seconds * 60 + 0.5) && rt->step(); ++i) {}
  }
  cbtest::TraceLines lines(const std::string& kind) { return traceFile_.read(rt->engine, kind); }
  std::vector<std::string> calls() {
    std::vector<std::string> out;
    // Keeps only the calls that start with "sdk_" and appends the operation if there is one, as in
    // "sdk_banner:create".
    for (auto& j : lines("ad"))
      if (j["call"].get<std::string>().rfind("sdk_", 0) == 0)
        out.push_back(j["call"].get<std::string>() +
                      (j.contains("op") ? ":" + j["op"].get<std::string>() : ""));
    return out;
  }
  int logged(const char* text) {
    int n = 0;
    for (auto& j : lines("log")) n += j["text"] == text;
    return n;
  }
  bool shown(const char* path) { return rt->ui->shown(path); }

  std::unique_ptr<Runtime> rt;
  AdsManagers* manager = nullptr;
  cbtest::TraceFile traceFile_{"ads"};
};

TEST_F(Ads, WithEveryIdentifierItAsksForASmallBannerThatShowsOnceLoaded) {
  boot();
  // The shipped settings leave the app identifier empty: no banner at start.
  EXPECT_EQ(calls(), (std::vector<std::string>{"sdk_init"}));
  manager->appID = "test-app";
  // The start-up run saw an empty identifier, so onCreate is called again by hand; the list below
  // still holds a single sdk_init.
  manager->onCreate();
  EXPECT_EQ(calls(), (std::vector<std::string>{"sdk_init", "sdk_banner:create", "sdk_banner:load"}));
  EXPECT_FALSE(shown("/AdsOverlay/SdkBanner"));
  run(1.1);
  EXPECT_TRUE(shown("/AdsOverlay/SdkBanner"));
  EXPECT_EQ(logged("HandleAdLoaded event received"), 1);
  // It outlives the start-up scene.
  run(2.5);
  EXPECT_EQ(rt->engine.activeSceneName(), "Daily Rewards Landscape");
  // The same pointer shows that the manager was carried over the scene change, not created anew.
  EXPECT_EQ(rt->ui->findPath("/AdsManagers")->get<AdsManagers>(), manager);
  EXPECT_TRUE(shown("/AdsOverlay/SdkBanner"));
  manager->HideBanner();
  EXPECT_FALSE(shown("/AdsOverlay/SdkBanner"));
}

// The rewarded video is the player's own choice: removing ads leaves it.
TEST_F(Ads, AdsRemovedSilencesEveryForcedRequestButNotTheVideoTheSdkOrTheBackKey) {
  boot([](Runtime& r) { r.prefs->setInt(keys::Ads_Removed, 1); });
  manager->Show_Small_Banner();
  manager->Show_Large_Banner();
  manager->Show_Intersitial();
  manager->appID = "test-app";
  manager->onCreate();
  run(1.5);
  EXPECT_EQ(calls(), (std::vector<std::string>{"sdk_init"}));
  manager->Show_Reward_Video();
  auto after = calls();
  // Compares at most the first three calls, so whatever follows the load does not matter; the min
  // keeps a shorter list from being padded with empty strings.
  after.resize(std::min<size_t>(after.size(), 3));
  EXPECT_EQ(after, (std::vector<std::string>{"sdk_init", "sdk_rewarded:create", "sdk_rewarded:load"}));
  EXPECT_FALSE(shown("/AdsOverlay/SdkBanner"));
  rt->input->keyDown("Escape");
  rt->step();
  EXPECT_TRUE(rt->engine.quitRequested());
}

// A slow network: the interstitial is asked for and shown at once, before it has loaded.
TEST_F(Ads, InterstitialShowsOnlyWhenLoadedAtThatMoment) {
  struct {
    const char* name;
    double load;
    bool card;
  } cases[] = {{"slow network", 1.0, false}, {"already cached", 0.0, true}};
  // One step follows the request, far less than the 1 s load of the first case, while a load time
  // of 0 has the ad ready when it is shown.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    boot([&](Runtime& r) { MobileAds::of(r.engine).settings.loadSeconds = c.load; });
    manager->Show_Intersitial();
    rt->step();
    EXPECT_EQ(shown("/AdsOverlay/SdkInterstitial"), c.card);
    EXPECT_EQ(logged("HandleAdOpened event received"), c.card ? 1 : 0);
    auto ads = lines("ad");
    // not loaded: the show step does nothing at all
    EXPECT_EQ(ads.back()["call"], c.card ? "sdk_show" : "sdk_interstitial");
    if (c.card) {
      ASSERT_TRUE(rt->ui->press("/AdsOverlay/SdkInterstitial/Close"));
      rt->step();
      EXPECT_FALSE(shown("/AdsOverlay/SdkInterstitial"));
      EXPECT_EQ(logged("HandleAdClosed event received"), 1);
    }
  }
}

TEST_F(Ads, MediumRectangleSitsBottomLeft) {
  // With no load time, the single step below is enough for the banner to appear.
  boot([](Runtime& r) { MobileAds::of(r.engine).settings.loadSeconds = 0; });
  manager->Show_Large_Banner();
  rt->step();
  EXPECT_TRUE(shown("/AdsOverlay/SdkLargeBanner"));
  UiRect r;
  ASSERT_TRUE(rt->ui->screenRect(rt->ui->findPath("/AdsOverlay/SdkLargeBanner"), r));
  // 30 and 40 reference pixels from the corner, at whatever size the headless screen has
  glm::vec2 screen(rt->ui->screenSize());
  // The smaller ratio to 1920x1080 sets the scale: a 1280x720 screen gives k = 2/3, so the margins
  // are 20 and about 26.7 pixels.
  float k = std::min(screen.x / 1920.f, screen.y / 1080.f);
  EXPECT_NEAR(r.x, 30 * k, 2);
  // y grows downwards, so r.y + r.h is the banner's bottom edge.
  EXPECT_NEAR(r.y + r.h, screen.y - 40 * k, 2);
}

}  // namespace
