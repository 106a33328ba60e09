// The program as a player or a tool meets it: exit statuses, broken content, scripts, the trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "runtime/runtime.h"
#include "runtime/script.h"
#include "support/run.h"
#include "support/scratch.h"
#include "support/trace.h"

using namespace cb;
namespace fs = std::filesystem;

namespace {

// A one-scene content folder of its own and save data, in a scratch folder for the test.
class Program : public ::testing::Test {
 protected:
  // Each test gets a fresh fixture, so the folder starts out without a scene. build.json lists
  // "Only", and the test itself must write content/scenes/Only.json before it starts the program.
  void SetUp() override {
    fs::create_directories(dir / "content" / "scenes");
    fs::create_directories(dir / "content" / "prefabs");
    fs::create_directories(dir / "data");
    write("content/build.json", R"({"scenes": ["Only"]})");
    fs::copy_file(Runtime::defaultContentDir() + "/animators.json", dir / "content" / "animators.json");
  }
  void write(const std::string& rel, const std::string& text) { dir.write(rel, text); }
  // The frame limit makes a run end by itself. A test that needs a longer run, such as the script
  // one that ends with its own quit, has to spell out these flags without --frames.
  std::string base() {
    return "--headless --frames 5 --content " + (dir / "content").string() + " --data-dir " +
           (dir / "data").string();
  }
  // Runs the built executable as a separate program, so the tests judge its real exit status and
  // stderr.
  cbtest::Ran citybus(const std::string& args) {
    return cbtest::runProgram(std::string(CITYBUS_EXE) + " " + args, dir / "run");
  }
  cbtest::Scratch dir{"program"};
};

TEST_F(Program, BrokenScenesExitWithStatusTwoAndOneLine) {
  struct Case {
    const char* what;
    const char* scene;
    // Text that stderr must contain to show where the fault is: file and line for JSON that
    // doesn't parse, otherwise the path of the offending value inside the scene, with indexes
    // counted from 0.
    const char* mentions;
  } cases[] = {
      {"bad JSON", R"({"entities": [ )", "Only.json:1:"},
      {"unknown component type", R"({"entities": [{"name": "a", "components": [{"type": "Nope"}]}]})",
       "/entities/0/components/0/type"},
      {"unknown field", R"({"entities": [{"name": "a", "components": [{"type": "Camera", "zoom": 2}]}]})",
       "/entities/0/components/0/zoom"},
      {"wrong kind of value",
       R"({"entities": [{"name": "a", "components": [{"type": "Camera", "fov": "wide"}]}]})",
       "/entities/0/components/0/fov"},
      {"dangling reference",
       R"({"entities": [{"name": "a", "components": [{"type": "Button", "target": "/gone", "action": "x"}]}]})",
       "/entities/0/components/0/target"},
      {"missing prefab", R"({"entities": [{"prefab": "nothing", "name": "a"}]})", "/entities/0/prefab"},
  };
  // Each pass overwrites the same scene file. The checks are EXPECTs, so one failing case doesn't
  // hide the ones after it, and c.what tells which case failed.
  for (const auto& c : cases) {
    write("content/scenes/Only.json", c.scene);
    cbtest::Ran r = citybus(base());
    EXPECT_EQ(r.status, 2) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find("Only.json"), std::string::npos) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
  }
}

// Command lines, good and bad: a bad one exits with 2 before anything runs, and says why.
struct ArgsCase {
  const char* name;
  // DIR stands for the scratch folder, whose path isn't known yet when the table of cases is
  // built.
  std::string args;
  int status;
  const char* says = "";  // in what it printed on stderr
};

class ProgramArgs : public Program, public ::testing::WithParamInterface<ArgsCase> {};

TEST_P(ProgramArgs, ExitWithTheirStatus) {
  const ArgsCase& c = GetParam();
  write("content/scenes/Only.json", R"({"entities": []})");
  write("bad.script", "at soon press /x\n");
  std::string args = c.args;
  // Every DIR is replaced, so "--script DIR/bad.script" points at the file written above. The
  // search starts from the front again each time, so the scratch path must not contain DIR itself.
  for (size_t at; (at = args.find("DIR")) != std::string::npos;) args.replace(at, 3, dir.path().string());
  // The case's flags follow the base ones, so "--frames -3" comes after a valid "--frames 5" and
  // must still be refused.
  cbtest::Ran r = citybus(base() + " " + args);
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
}

// In BotLevelRangeBeforeItsStart the range 2-5 begins below start level 4, which breaks 4 <= A.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgramArgs,
    ::testing::Values(ArgsCase{"Plain", "", 0}, ArgsCase{"NegativeFrames", "--frames -3", 2},
                      ArgsCase{"UnknownFlag", "--no-such-flag", 2},
                      ArgsCase{"SceneOutsideTheContent", "--scene ../../etc/passwd", 2},
                      ArgsCase{"BrokenScriptLine", "--script DIR/bad.script", 2, "bad.script:1:"},
                      ArgsCase{"BotLevelRangeBeforeItsStart", "--autoplay --start-level 4 --levels 2-5", 2,
                               "--levels 2-5: expected A-B with 4 <= A"},
                      ArgsCase{"BotLevelRangeNotARange", "--autoplay --start-level 2 --levels two", 2,
                               "--levels expects A-B"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Program, ScriptsWriteKeysAndTheTraceRecordsThem) {
  write("content/scenes/Only.json", R"({"entities": []})");
  // The full-line and the trailing comment must both be ignored: Steering has to come out as
  // "tilt", without the blanks or the text after it.
  write("s.script",
        "# a comment\nat 0 pref int Levels 6\nat 0.5 pref string Steering tilt   # trailing comment\nat 1 "
        "pref float Music 0.25\nat 2 quit\n");
  fs::path trace = dir / "trace.jsonl";
  cbtest::Ran r = citybus("--headless --content " + (dir / "content").string() + " --data-dir " +
                          (dir / "data").string() + " --script " + (dir / "s.script").string() + " --trace " +
                          trace.string());
  EXPECT_EQ(r.status, 0) << r.err;
  cbtest::TraceLines lines = cbtest::readTrace(trace);
  // Gives the first record of a write to that key, or a null value if there is none, which then
  // fails the checks below.
  auto find = [&](const std::string& key) {
    for (auto& j : lines)
      if (j["kind"] == "pref" && j["key"] == key) return j;
    return nlohmann::json();
  };
  EXPECT_EQ(find("Levels")["value"], 6);
  EXPECT_EQ(find("Levels")["type"], "int");
  EXPECT_EQ(find("Steering")["value"], "tilt");
  EXPECT_NEAR(find("Steering")["t"].get<double>(), 0.5, 1e-9);
  EXPECT_NEAR(find("Music")["value"].get<double>(), 0.25, 1e-6);
  EXPECT_EQ(lines.back()["kind"], "quit");
  EXPECT_NEAR(lines.back()["t"].get<double>(), 2.0, 1e-9);
  // The writes reached the save data.
  PrefsStore store(dir / "data");
  // The store is opened on the same folder after the program has exited, so these values come from
  // what it left on disk.
  EXPECT_EQ(store.getInt("Levels"), 6);
  EXPECT_EQ(store.getString("Steering"), "tilt");
}

TEST(ScriptParse, MalformedLinesNameTheirLine) {
  const char* bad[] = {"at 1",
                       "at x press /a",
                       "sometime press /a",
                       "at 1 press",
                       "at 1 key sideways Up",
                       "at 1 pref int K 1.5",
                       "at 1 drive 1 fast 0",
                       "at 1 touch down 1",
                       "when shown /a press /b",
                       "at 1 dance"};
  for (const char* line : bad) {
    try {
      Script::parse(std::string("# ok\n") + line + "\n", "s.txt");
      ADD_FAILURE() << line;
    } catch (const ContentError& e) {
      EXPECT_NE(std::string(e.what()).find("s.txt:2:"), std::string::npos) << line << " -> " << e.what();
    }
  }
  // A string value runs to the end of its line and stays one word, blanks included. For a "when
  // shown" line, `at` holds the delay given by "after", here 1.5.
  auto ok = Script::parse("at 0 pref string Name two words\nwhen shown /HUD/btn after 1.5 press /HUD/btn\n",
                          "s.txt");
  ASSERT_EQ(ok.size(), 2u);
  EXPECT_EQ(ok[0].words.back(), "two words");
  EXPECT_TRUE(ok[1].whenShown);
  EXPECT_DOUBLE_EQ(ok[1].at, 1.5);
}

}  // namespace
