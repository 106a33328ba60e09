// A new player's first session, played by the bot through the real program: start-up screen,
// daily rewards, the menus and the store, level 1, and home again; the trace shows each step.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/play.h"

namespace {

using cbtest::isPref;
using cbtest::Played;

double firstTime(const std::vector<nlohmann::json>& trace,
                 const std::function<bool(const nlohmann::json&)>& pred, double after = -1) {
  for (auto& j : trace)
    if (j["t"].get<double>() >= after && pred(j)) return j["t"];
  return -1;
}

TEST(MenuFlow, ANewPlayerGoesThroughTheMenusToLevelOneAndBack) {
  Played r = cbtest::play(CITYBUS_EXE, "--autoplay --today 2026-03-02", "menu-flow");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("level 1 complete "), std::string::npos) << r.out;

  std::vector<std::string> scenes;
  for (auto& j : r.trace)
    if (j["kind"] == "scene") scenes.push_back(j["name"]);
  EXPECT_EQ(scenes, (std::vector<std::string>{"Start", "Daily Rewards Landscape", "MainMenu", "GamePlay",
                                              "MainMenu"}));

  auto pref = [&](const char* k, int v) {
    return firstTime(r.trace, [&](const nlohmann::json& j) { return isPref(j, k, v); });
  };
  auto prefAny = [&](const char* k) {
    return firstTime(r.trace, [&](const nlohmann::json& j) {
      return j["kind"] == "pref" && j["key"] == k && j["value"].get<int>() > 0;
    });
  };
  auto scene = [&](const char* name, double after = -1) {
    return firstTime(
        r.trace, [&](const nlohmann::json& j) { return j["kind"] == "scene" && j["name"] == name; }, after);
  };
  auto ad = [&](const char* call, double after) {
    return firstTime(
        r.trace, [&](const nlohmann::json& j) { return j["kind"] == "ad" && j["call"] == call; }, after);
  };

  double rate = pref("rate", 1), reward = prefAny("MY_REWARD_KEY"), car = pref("CarSelection", 1),
         level = pref("Levels", 1);
  double daily = scene("Daily Rewards Landscape"), menu = scene("MainMenu"), game = scene("GamePlay");
  double home = scene("MainMenu", game);
  ASSERT_GT(rate, 0);
  EXPECT_LT(rate, daily);
  EXPECT_GT(reward, daily);
  EXPECT_LT(reward, menu);
  EXPECT_GT(car, menu);
  EXPECT_GT(level, car);
  EXPECT_LT(level, game);
  ASSERT_GT(home, game);

  // The ad placements the way passes, each at its moment.
  double start = scene("Start");
  EXPECT_NEAR(ad("init", start), start, 0.05);
  EXPECT_NEAR(ad("show_banner", menu), menu, 0.1);               // the menu starts
  EXPECT_GT(ad("show_banner", car - 0.1), 0);                    // the store starts
  EXPECT_NEAR(ad("show_interstitial", level), level + 1, 0.05);  // a level chosen: 1 s later
  EXPECT_NEAR(ad("hide_banner", level), level + 3, 0.05);        // and 3 s later, with the load
  EXPECT_NEAR(ad("hide_banner", game), game, 0.1);               // the game scene starts the level
  double done = pref("Levels_cmp", 1);
  ASSERT_GT(done, 0);
  EXPECT_NEAR(ad("show_banner", done - 0.5), done, 3.0);  // the completion: banner,
  EXPECT_GT(ad("show_interstitial", done - 0.5), 0);      // then an interstitial
  EXPECT_NEAR(ad("show_banner", home - 0.5), home, 0.1);  // home: banner after the load
  double exit = ad("show_interstitial", home);            // the exit button
  EXPECT_GT(exit, home);
  EXPECT_EQ(r.trace.back()["kind"], "quit");
}

}  // namespace
