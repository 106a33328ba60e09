// The level flow as an impatient player meets it, through the real program: taps on the
// completion card the moment it shows, a replay after a failure, and the conductor reseated
// when a level is left with him outside.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/play.h"

namespace {

using cbtest::isLog;
using cbtest::isPref;
using cbtest::Played;
using cbtest::presses;

Played playScript(const std::string& args, const std::string& script, const std::string& name) {
  // A cap on game time, so that a run that loses its way ends rather than hangs.
  return cbtest::play(CITYBUS_EXE, args + " --seconds 900", "flow-" + name, script);
}

std::vector<int> values(const Played& r, const char* key) {
  std::vector<int> v;
  for (auto& j : cbtest::valuesOf(r.trace, key)) v.push_back(j);
  return v;
}

struct QuickTap {
  const char* button;  // on the completion card
  int level;
  int last;  // the bot plays level .. last
  std::vector<int> completed;
  const char* sceneAfter;  // loaded after the tap ("" none)
};

class CompletionCardTap : public ::testing::TestWithParam<QuickTap> {};

// The tap comes 0.1 s after the card shows, 0.4 s before the reward step: it acts once that
// step has paid for the level played.
TEST_P(CompletionCardTap, ActsAfterTheRewardOfTheLevelPlayed) {
  const QuickTap c = GetParam();
  std::string card = std::string("/HUD/complete/card/") + c.button;
  std::string args = "--autoplay --start-level " + std::to_string(c.level) + " --levels " +
                     std::to_string(c.level) + "-" + std::to_string(c.last) + " --bus 1";
  Played r = playScript(args, "when shown " + card + " after 0.1 press " + card + "\n",
                        std::string(c.button) + std::to_string(c.level));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_GE(presses(r.trace, card), 1) << "the tap reached the card";
  EXPECT_EQ(values(r, "Levels_cmp"), c.completed);
  std::vector<int> score = values(r, "Score");
  ASSERT_EQ(score.size(), c.completed.size());  // one reward a completion, no fine
  for (size_t i = 0; i < score.size(); ++i) EXPECT_EQ(score[i], 200 * int(i + 1));
  for (int n : c.completed)
    EXPECT_NE(r.out.find("level " + std::to_string(n) + " complete "), std::string::npos) << r.out;

  if (*c.sceneAfter) {
    // The scene loads after the reward, and a replayed level starts its clock again.
    size_t paid = 0, loaded = 0;
    for (size_t i = 0; i < r.trace.size(); ++i) {
      if (isPref(r.trace[i], "Levels_cmp", c.level)) paid = i;
      if (r.trace[i]["kind"] == "scene" && r.trace[i]["name"] == c.sceneAfter) loaded = i;
    }
    EXPECT_GT(loaded, paid);
    if (std::string(c.sceneAfter) == "GamePlay") {
      bool clock = false;
      for (size_t i = loaded; i < r.trace.size(); ++i) clock |= isLog(r.trace[i], "Time");
      EXPECT_TRUE(clock);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, CompletionCardTap,
    ::testing::Values(QuickTap{"next", 2, 3, {2, 3}, ""}, QuickTap{"next", 6, 7, {6, 7}, ""},
                      QuickTap{"replay", 2, 2, {2}, "GamePlay"}, QuickTap{"home", 2, 2, {2}, "MainMenu"}),
    [](const auto& info) { return std::string(info.param.button) + std::to_string(info.param.level); });

// Level 3 chosen on the level page, nobody drives: the clock runs out; "TRY AGAIN" reloads the
// scene without the failure showing a second time.
TEST(Failure, ReplayShowsTheFailureOnce) {
  Played r = playScript(
      "--scene MainMenu",
      "at 0 pref int CarSelection 1\n"
      "at 0 pref int Levels_cmp 2\n"
      "when shown /Menu/controls_panel/right after 0.5 press /Menu/controls_panel/right\n"
      "when shown /Menu/Main_panel/play after 0.5 press /Menu/Main_panel/play\n"
      "when shown /Menu/Store_panel/info/select_btn after 0.5 press /Menu/Store_panel/info/select_btn\n"
      "when shown /Menu/Mod_panel/levels after 0.5 press /Menu/Mod_panel/levels\n"
      "when shown /Menu/Level_panel/set1/level3 after 0.5 press /Menu/Level_panel/set1/level3\n"
      "when shown /Menu/Loading_panel after 0.8 press /AdsOverlay/Interstitial/Close\n"
      // the failure's interstitial takes every touch until it is closed
      "when shown /HUD/fail/card/replay after 0.3 press /AdsOverlay/Interstitial/Close\n"
      "when shown /HUD/fail/card/replay after 0.5 press /HUD/fail/card/replay\n"
      "when shown /HUD/fail/card/replay after 2 quit\n",
      "fail-replay");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(presses(r.trace, "/HUD/fail/card/replay"), 1);
  int fails = 0, interstitials = 0, loads = 0;
  for (auto& j : r.trace) {
    bool played = loads > 0;  // the level choice's own interstitial comes before
    fails += isLog(j, "Fail");
    interstitials += played && j["kind"] == "ad" && j["call"] == "show_interstitial";
    loads += j["kind"] == "scene" && j["name"] == "GamePlay";
  }
  EXPECT_EQ(fails, 1);
  EXPECT_EQ(interstitials, 1);
  EXPECT_EQ(loads, 2);  // from the menu, and the replay
}

// Level 5 left with the doors open and the conductor outside calling: the next level seats him
// without a hand-back ("calinder", "closebtn"), which would release the bus and switch the
// door camera off at the start of level 6.
TEST(Conductor, ReseatedAtANewLevelWithoutAHandBack) {
  Played r = playScript("--autoplay --start-level 5 --levels 5-6 --bus 1",
                        "when shown /HUD/btn_open after 0.2 press /HUD/btn_open\n", "reseat");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_GE(presses(r.trace, "/HUD/btn_open"), 1);
  bool inSix = false, outside = false;
  int handBacks = 0;
  for (auto& j : r.trace) {
    if (isLog(j, "0000") && !inSix) outside = true;
    if (isPref(j, "Levels", 6)) inSix = true;
    if (inSix && isLog(j, "StairAgain")) break;  // his own return at the pick-up stop
    if (inSix && (isPref(j, "calinder", 1) || isPref(j, "closebtn", 1))) ++handBacks;
  }
  EXPECT_TRUE(outside);
  EXPECT_TRUE(inSix);
  EXPECT_EQ(handBacks, 0);
  EXPECT_NE(r.out.find("level 6 complete "), std::string::npos) << r.out;
}

}  // namespace
