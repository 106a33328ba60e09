// The bot plays all 20 levels in a row on each bus model, and the traces show the conductor's
// and the door's timings at every stop.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "passengers/conductor.h"
#include "support/play.h"

using cbtest::isLog;
using cbtest::isPref;

namespace {

constexpr double kFrame = 1.0 / 60;

struct Campaign {
  int bus;
  const cb::ConductorTable& conductor;  // his call ("CallPass" after his sequence starts) and
                                        // return ("calinder" and "closebtn" after it starts)
};

class CampaignTest : public ::testing::TestWithParam<Campaign> {};

// Seconds from the last line before `i` matching `start` to line i, within the same level
// (negative: none).
template <class P>
double since(const std::vector<nlohmann::json>& t, size_t i, P start) {
  for (size_t k = i; k-- > 0;) {
    if (start(t[k])) return t[i]["t"].get<double>() - t[k]["t"].get<double>();
    if (t[k]["kind"] == "pref" && t[k]["key"] == "Levels") break;
  }
  return -1;
}

TEST_P(CampaignTest, AllTwentyLevelsComplete) {
  const Campaign c = GetParam();
  auto r =
      cbtest::play(CITYBUS_EXE, "--autoplay --start-level 1 --levels 1-20 --bus " + std::to_string(c.bus),
                   "campaign-bus" + std::to_string(c.bus));
  EXPECT_EQ(r.status, 0) << r.out;
  std::istringstream lines(r.out);
  int complete = 0;
  for (std::string l; std::getline(lines, l);) {
    if (l.rfind("level " + std::to_string(complete + 1) + " complete ", 0) == 0) ++complete;
  }
  EXPECT_EQ(complete, 20) << r.out;

  const auto& t = r.trace;
  int calls = 0, returns = 0, reseated = 0, drops = 0, ends = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (isPref(t[i], "CallPass", 1)) {
      ++calls;
      EXPECT_NEAR(since(t, i, [](auto& j) { return isLog(j, "0000"); }), c.conductor.times.callSeconds(),
                  kFrame + 1e-6)
          << "line " << i;
    }
    if (isPref(t[i], "calinder", 1)) {
      double d = since(t, i, [](auto& j) { return isLog(j, "StairAgain"); });
      if (d < 0) {
        ++reseated;  // a hand-back with no return of his: none, even when a level changes
        continue;
      }
      ++returns;
      EXPECT_NEAR(d, c.conductor.times.returnSeconds(), kFrame + 1e-6) << "line " << i;
      // "closebtn" comes with it
      bool closebtn = false;
      for (size_t k = i; k < t.size() && t[k]["frame"] == t[i]["frame"]; ++k)
        closebtn |= isPref(t[k], "closebtn", 1);
      for (size_t k = i; k-- > 0 && t[k]["frame"] == t[i]["frame"];) closebtn |= isPref(t[k], "closebtn", 1);
      EXPECT_TRUE(closebtn) << "line " << i;
    }
    if (isPref(t[i], "DropPass", 1)) ++drops;
    if (isPref(t[i], "Comp", 2)) {
      ++ends;
      double wait = since(t, i, [](auto& j) { return isPref(j, "DoorCloseDrop", 1); });
      EXPECT_GE(wait, 2.0 - 1e-6) << "line " << i;
      EXPECT_LE(wait, 2.0 + kFrame + 1e-6) << "line " << i;
    }
  }
  EXPECT_GE(calls,
            30);  // a pick-up and a drop-off call in each of levels 6 to 20 (and level 5 if its doors open)
  EXPECT_GE(returns, 30);
  EXPECT_EQ(reseated, 0);
  // The bot halts for every red light: twenty rewards and not one fine.
  // And keeps its wheels off the pavement: not one kerb met, past the shelters or round a corner.
  int fines = 0, score = -1, kerbs = 0;
  for (auto& j : t) {
    fines += isLog(j, "signal");
    kerbs += isLog(j, "kerb");
    if (j["kind"] == "pref" && j["key"] == "Score") score = j["value"];
  }
  EXPECT_EQ(fines, 0);
  EXPECT_EQ(kerbs, 0);
  EXPECT_EQ(score, 4000);
  EXPECT_EQ(drops, 15);  // everyone off at each drop-off of levels 6 to 20
  EXPECT_EQ(ends, 15);
}

INSTANTIATE_TEST_SUITE_P(BothBusModels, CampaignTest,
                         ::testing::Values(Campaign{1, cb::kCalinder}, Campaign{4, cb::kCalinder1}),
                         [](const auto& info) { return "Bus" + std::to_string(info.param.bus); });

}  // namespace
