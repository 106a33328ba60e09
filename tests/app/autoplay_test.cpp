// The bot plays levels 2 to 5 in a row through the real program, and the trace shows the
// drop-off stop's timing and the completion's pay-out.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/play.h"

namespace {

namespace fs = std::filesystem;

using cbtest::isLog;
using cbtest::isPref;
using cbtest::Played;

Played play(const std::string& args, const std::string& name) {
  return cbtest::play(CITYBUS_EXE, "--autoplay " + args, "autoplay-" + name);
}

TEST(Autoplay, CompletesLevelsTwoToFiveInARow) {
  Played r = play("--start-level 2 --levels 2-5 --bus 1", "2-5");
  EXPECT_EQ(r.status, 0) << r.out;
  for (int n = 2; n <= 5; ++n)
    EXPECT_NE(r.out.find("level " + std::to_string(n) + " complete "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("failed"), std::string::npos) << r.out;

  // Each drop-off: the variant's log line, then "Comp", "DropPoint" and "Drop_chk" at once -
  // 8 s after "4" (8.7 s after arrival) and 10 s after "5" (10.2 s after arrival).
  struct Stop {
    std::string variant;
    double logAt = -1, keysAt = -1;
    std::map<std::string, double> keys;
  };
  std::vector<Stop> stops;
  std::vector<int> scores, completed;
  for (auto& j : r.trace) {
    if (isLog(j, "4") || isLog(j, "5")) stops.push_back({j["text"], j["t"].get<double>(), -1, {}});
    for (const char* k : {"Comp", "DropPoint", "Drop_chk"})
      if (!stops.empty() && isPref(j, k, 1) && !stops.back().keys.count(k))
        stops.back().keys[k] = j["t"].get<double>();
    if (j["kind"] == "pref" && j["key"] == "Score") scores.push_back(j["value"]);
    if (j["kind"] == "pref" && j["key"] == "Levels_cmp") completed.push_back(j["value"]);
  }
  ASSERT_EQ(stops.size(), 4u);
  for (size_t i = 0; i < stops.size(); ++i) {
    SCOPED_TRACE("level " + std::to_string(i + 2));
    EXPECT_EQ(stops[i].variant, i == 3 ? "5" : "4");
    double wait = i == 3 ? 10.0 : 8.0;
    ASSERT_EQ(stops[i].keys.size(), 3u);
    for (auto& [k, t] : stops[i].keys) EXPECT_NEAR(t - stops[i].logAt, wait, 0.04) << k;
  }
  EXPECT_EQ(completed, (std::vector<int>{2, 3, 4, 5}));
  // Every completion pays 200 (a run through a red light would cost 5 more).
  ASSERT_GE(scores.size(), 4u);
  int paid = 0;
  for (size_t i = 0; i < scores.size(); ++i)
    if (scores[i] - (i ? scores[i - 1] : 0) == 200) ++paid;
  EXPECT_EQ(paid, 4);
}

// A level with a pick-up stop: the stop sequence offers the doors 12.1 s after the bus arrives
// ("Pick"), and the level ends on the second closing ("Comp" = 2).
TEST(Autoplay, CompletesALevelWithAPickUpStop) {
  Played r = play("--start-level 6 --levels 6-6 --bus 1", "6");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("level 6 complete "), std::string::npos) << r.out;
  double arrived = -1, pickChk = -1, comp2 = -1;
  for (auto& j : r.trace) {
    if (arrived < 0 && isLog(j, "Pick")) arrived = j["t"].get<double>();
    if (pickChk < 0 && isPref(j, "Pick_chk", 1)) pickChk = j["t"].get<double>();
    if (comp2 < 0 && isPref(j, "Comp", 2)) comp2 = j["t"].get<double>();
  }
  ASSERT_GE(arrived, 0);
  EXPECT_NEAR(pickChk - arrived, 12.1, 0.04);
  EXPECT_GT(comp2, pickChk);
}

}  // namespace
