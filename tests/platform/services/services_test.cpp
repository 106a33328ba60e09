// The ad-mediation and web-link stand-ins: traced calls, link settings, and what may be opened.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/services/services.h"

using namespace cb;

namespace {

class Services : public ::testing::Test {
 protected:
  Services() {
    const char* tmp = std::getenv("CB_TEST_TMP");
    dir = std::filesystem::path(tmp ? tmp : std::filesystem::temp_directory_path().string()) /
          ("services-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir);
    engine.log().setQuiet(true);
    engine.trace().open((dir / "trace").string());
  }
  ~Services() override {
    engine.shutdown();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::vector<nlohmann::json> trace(const std::string& kind) {
    engine.trace().flush();
    std::vector<nlohmann::json> out;
    std::ifstream in(dir / "trace");
    std::string line;
    while (std::getline(in, line)) {
      auto j = nlohmann::json::parse(line);
      if (j["kind"] == kind) out.push_back(j);
    }
    return out;
  }

  std::filesystem::path dir;
  Engine engine;
};

TEST_F(Services, AdCallsAreTracedInOrder) {
  AdMediation& ads = AdMediation::of(engine);
  EXPECT_EQ(&AdMediation::of(engine), &ads);  // one instance
  ads.init();
  ads.showBanner();
  ads.hideBanner();
  bool closed = false;
  ads.showInterstitial([&] { closed = true; });
  bool watched = false;
  ads.showRewarded([&](bool done) { watched = done; });
  ads.settings.rewardedAvailable = false;
  EXPECT_FALSE(ads.isRewardedAvailable());
  bool called = false;
  ads.showRewarded([&](bool done) {
    called = true;
    watched = done;
  });
  EXPECT_TRUE(closed);
  EXPECT_TRUE(called);
  EXPECT_FALSE(watched);  // nothing to watch: no reward

  auto calls = trace("ad");
  std::vector<std::string> names;
  for (auto& c : calls) names.push_back(c["call"]);
  EXPECT_EQ(names, (std::vector<std::string>{"init", "show_banner", "hide_banner", "show_interstitial", "show_rewarded", "show_rewarded"}));
  EXPECT_EQ(calls[1]["position"], "top");
  EXPECT_EQ(calls[1]["type"], "smart");
  EXPECT_EQ(calls[4]["completed"], true);
  EXPECT_EQ(calls[5]["available"], false);
  EXPECT_EQ(trace("log").size(), calls.size());  // and one log line each
  EXPECT_EQ(ads.interstitialCount(), 1);
  EXPECT_FALSE(ads.bannerShown());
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
  ASSERT_EQ(traced.size(), std::size(cases));
  EXPECT_EQ(traced[0]["opened"], true);
  EXPECT_EQ(traced[3]["opened"], false);

  links.launch = false;  // no display
  links.setUrl("t", "https://example.org");
  links.openLink("t");
  EXPECT_EQ(launched.size(), expected.size());
}

TEST_F(Services, LinkTargetsComeFromTheEnvironmentThenTheSettingsFile) {
  std::ofstream(dir / "settings.json") << R"({"links": {"store": "https://example.org/store", "privacy": 7}})";
  WebLinks links(engine);
  links.loadSettings(dir / "settings.json");
  EXPECT_EQ(links.url("store"), "https://example.org/store");
  EXPECT_EQ(links.url("privacy"), "https://example.invalid/citybus/privacy");  // a bad entry keeps the placeholder
  EXPECT_EQ(links.url("developer"), "https://example.invalid/citybus/developer");
  ::setenv("CITYBUS_LINK_STORE", "https://example.org/env", 1);
  EXPECT_EQ(links.url("store"), "https://example.org/env");
  ::unsetenv("CITYBUS_LINK_STORE");

  std::ofstream(dir / "broken.json") << "{ not json";
  links.loadSettings(dir / "broken.json");  // a warning, nothing lost
  links.loadSettings(dir / "missing.json");
  EXPECT_EQ(links.url("store"), "https://example.org/store");
  bool warned = false;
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
