// The harnesses through the real program: the monkey's short run and its report, a recorded
// session replayed to the same trace, broken recordings, and a bot run that fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/play.h"

namespace {

namespace fs = std::filesystem;
using cbtest::Played;
using cbtest::scratchDir;
using cbtest::writeFile;

// The game's own lines of a trace: the quit line differs (a script's quit, the recording's end).
std::vector<nlohmann::json> gameLines(const Played& r) {
  std::vector<nlohmann::json> out;
  for (auto& j : r.trace)
    if (j["kind"] != "quit") out.push_back(j);
  return out;
}

// Five minutes of game time of careless play, from the first scene of the build: the monkey
// finds the buttons itself, and nothing it does breaks an invariant. (The seed is one whose taps
// reach a level within the five minutes; another may spend them all in the menus.)
TEST(Monkey, FiveMinutesOfCarelessPlayBreakNothing) {
  Played r = cbtest::play(CITYBUS_EXE, "--monkey 20261227 --seconds 300", "monkey-5min");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("no invariant broke"), std::string::npos) << r.out;
  int presses = 0;
  bool level = false;
  for (auto& j : r.trace) {
    presses += j["kind"] == "button";
    level |= j["kind"] == "scene" && j["name"] == "GamePlay";
    EXPECT_NE(j.value("level", ""), "error") << j.dump();
  }
  EXPECT_GT(presses, 0) << "the monkey reached the buttons";
  EXPECT_TRUE(level) << "it found its way from the empty first scene into a level";
}

// A coin amount outside the table is reported with the seed and the frame, and the run fails.
TEST(Monkey, ReportsABrokenInvariantWithSeedAndFrame) {
  Played r = cbtest::play(CITYBUS_EXE, "--monkey 5 --scene GamePlay --seconds 10", "monkey-score",
                          "at 2 pref int Score 7\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("monkey: seed 5, frame 120"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\"Score\" moved by 7"), std::string::npos) << r.err;
}

// The same seed plays the same game.
TEST(Monkey, SameSeedSameTrace) {
  Played a = cbtest::play(CITYBUS_EXE, "--monkey 77 --scene GamePlay --seconds 20", "monkey-same-a");
  Played b = cbtest::play(CITYBUS_EXE, "--monkey 77 --scene GamePlay --seconds 20", "monkey-same-b");
  ASSERT_EQ(a.status, 0) << a.out;
  EXPECT_GT(a.trace.size(), 10u);
  EXPECT_EQ(a.trace, b.trace);
}

// The bot's level at another frame time, twice: the same trace.
TEST(Determinism, ALevelAtThirtyFramesASecondTwice) {
  Played a = cbtest::play(CITYBUS_EXE, "--autoplay --start-level 2 --dt 0.0333333333333333", "dt30-a");
  Played b = cbtest::play(CITYBUS_EXE, "--autoplay --start-level 2 --dt 0.0333333333333333", "dt30-b");
  EXPECT_EQ(a.status, 0) << a.out;
  EXPECT_GT(a.trace.size(), 20u);
  EXPECT_EQ(a.trace, b.trace);
}

// A session of keys and touches recorded headless, replayed headless: the same trace, and the
// replay keeps its hands off the save data.
TEST(RecordReplay, RoundTripGivesTheSameTraceAndWritesNoSaveData) {
  fs::path dir = scratchDir("harness-round-trip");
  std::string script =
      writeFile(dir / "drive.script",
                "at 0.5 key down Up\nat 3 key down Left\nat 4 key up Left\nat 5 touch down 960 540\n"
                "at 5.2 touch up 960 540\nat 6 key up Up\nat 6 key down Space\nat 9 quit\n");
  std::string rec = (dir / "session.rec").string();
  Played recorded =
      cbtest::play(CITYBUS_EXE, "--scene GamePlay --script " + script + " --record " + rec, "rec");
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  Played replayed = cbtest::play(CITYBUS_EXE, "--replay " + rec, "replay");
  ASSERT_EQ(replayed.status, 0) << replayed.err;
  auto a = gameLines(recorded), b = gameLines(replayed);
  ASSERT_GT(a.size(), 5u);
  EXPECT_EQ(a, b);
  fs::path data = replayed.dir / "data";
  EXPECT_FALSE(fs::exists(data)) << "a replay wrote " << data;
}

// A broken recording stops the replay before it starts, naming the file and the line.
TEST(RecordReplay, BrokenRecordingsExitTwoWithFileAndLine) {
  fs::path dir = scratchDir("harness-broken");
  const std::string head = R"({"citybus_recording":1,"scene":"GamePlay","prefs":[]})";
  struct Case {
    const char* name;
    std::string text;
    int line;
    const char* says;
  } cases[] = {
      {"not-json", head + "\n{\"dt\":0.016}\n{\"dt\":0.016\n", 3, "expected a JSON object"},
      {"event-kind-text", head + "\n{\"dt\":0.016,\"events\":[{\"k\":\"down\"}]}\n", 2,
       "expected a recorded frame"},
      {"event-kind-unknown", head + "\n{\"dt\":0.016,\"events\":[{\"k\":42}]}\n", 2,
       "unknown input event kind"},
      {"screen-short", head + "\n{\"dt\":0.016}\n{\"dt\":0.016,\"screen\":[1280]}\n", 3, "[width, height]"},
      {"dt-negative", head + "\n{\"dt\":-1}\n", 2, "frame length"},
      {"not-a-recording", "{\"hello\":1}\n", 1, "expected a citybus recording"},
      {"other-content",
       R"({"citybus_recording":1,"scene":"GamePlay","content":"fnv1a64:0000000000000000"})"
       "\n{\"dt\":0.016}\n",
       1, "recorded with other content"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = writeFile(dir / (std::string(c.name) + ".rec"), c.text);
    Played r = cbtest::play(CITYBUS_EXE, "--replay " + path, std::string("broken-") + c.name);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(path + ":" + std::to_string(c.line) + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

// A bot that cannot finish its level (the brake held down) says why and exits with 1.
TEST(Autoplay, AFailedLevelExitsOne) {
  Played r =
      cbtest::play(CITYBUS_EXE, "--autoplay --start-level 3 --levels 3-3", "bot-fails", "at 0 drive 0 0 1\n");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("level 3 failed after"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("time ran out"), std::string::npos) << r.out;
}

}  // namespace
