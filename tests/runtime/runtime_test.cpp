// The program as a player or a tool meets it: exit statuses, broken content, scripts, the trace.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/runtime.h"
#include "app/script.h"

using namespace cb;
namespace fs = std::filesystem;

namespace {

struct Outcome {
  int status;
  std::string err;
};

// Runs citybus with `args`, capturing stderr.
Outcome citybus(const std::string& args) {
  fs::path errFile = fs::temp_directory_path() / ("cb-run-" + std::to_string(::getpid()) + ".err");
  std::string cmd = std::string(CITYBUS_EXE) + " " + args + " 2>" + errFile.string() + " >/dev/null";
  int rc = std::system(cmd.c_str());
  std::ifstream in(errFile);
  std::stringstream ss;
  ss << in.rdbuf();
  fs::remove(errFile);
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ss.str()};
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("cb-prog-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "content" / "scenes");
    fs::create_directories(dir / "content" / "prefabs");
    fs::create_directories(dir / "data");
    write("content/build.json", R"({"scenes": ["Only"]})");
    fs::copy_file(Runtime::defaultContentDir() + "/animators.json", dir / "content" / "animators.json");
  }
  void TearDown() override { fs::remove_all(dir); }
  void write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
  std::string base() { return "--headless --frames 5 --content " + (dir / "content").string() + " --data-dir " + (dir / "data").string(); }
  fs::path dir;
};

TEST_F(Program, BrokenScenesExitWithStatusTwoAndOneLine) {
  struct Case {
    const char* what;
    const char* scene;
    const char* mentions;
  } cases[] = {
      {"bad JSON", R"({"entities": [ )", "Only.json:1:"},
      {"unknown component type", R"({"entities": [{"name": "a", "components": [{"type": "Nope"}]}]})", "/entities/0/components/0/type"},
      {"unknown field", R"({"entities": [{"name": "a", "components": [{"type": "Camera", "zoom": 2}]}]})", "/entities/0/components/0/zoom"},
      {"wrong kind of value", R"({"entities": [{"name": "a", "components": [{"type": "Camera", "fov": "wide"}]}]})", "/entities/0/components/0/fov"},
      {"dangling reference", R"({"entities": [{"name": "a", "components": [{"type": "Button", "target": "/gone", "action": "x"}]}]})", "/entities/0/components/0/target"},
      {"missing prefab", R"({"entities": [{"prefab": "nothing", "name": "a"}]})", "/entities/0/prefab"},
  };
  for (const auto& c : cases) {
    write("content/scenes/Only.json", c.scene);
    Outcome r = citybus(base());
    EXPECT_EQ(r.status, 2) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find("Only.json"), std::string::npos) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
  }
}

TEST_F(Program, UsageErrorsExitWithStatusTwo) {
  write("content/scenes/Only.json", R"({"entities": []})");
  EXPECT_EQ(citybus(base()).status, 0);
  EXPECT_EQ(citybus(base() + " --frames -3").status, 2);
  EXPECT_EQ(citybus(base() + " --no-such-flag").status, 2);
  EXPECT_EQ(citybus(base() + " --scene ../../etc/passwd").status, 2);
  write("bad.script", "at soon press /x\n");
  Outcome r = citybus(base() + " --script " + (dir / "bad.script").string());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("bad.script:1:"), std::string::npos) << r.err;
}

TEST_F(Program, ScriptsWriteKeysAndTheTraceRecordsThem) {
  write("content/scenes/Only.json", R"({"entities": []})");
  write("s.script", "# a comment\nat 0 pref int Levels 6\nat 0.5 pref string Steering tilt   # trailing comment\nat 1 pref float Music 0.25\nat 2 quit\n");
  fs::path trace = dir / "trace.jsonl";
  Outcome r = citybus("--headless --content " + (dir / "content").string() + " --data-dir " + (dir / "data").string() + " --script " + (dir / "s.script").string() + " --trace " + trace.string());
  EXPECT_EQ(r.status, 0) << r.err;
  std::ifstream in(trace);
  std::vector<nlohmann::json> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::json::parse(l));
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
  EXPECT_EQ(store.getInt("Levels"), 6);
  EXPECT_EQ(store.getString("Steering"), "tilt");
}

TEST(ScriptParse, MalformedLinesNameTheirLine) {
  const char* bad[] = {"at 1", "at x press /a", "sometime press /a", "at 1 press", "at 1 key sideways Up", "at 1 pref int K 1.5",
                       "at 1 drive 1 fast 0", "at 1 touch down 1", "when shown /a press /b", "at 1 dance"};
  for (const char* line : bad) {
    try {
      Script::parse(std::string("# ok\n") + line + "\n", "s.txt");
      ADD_FAILURE() << line;
    } catch (const ContentError& e) {
      EXPECT_NE(std::string(e.what()).find("s.txt:2:"), std::string::npos) << line << " -> " << e.what();
    }
  }
  auto ok = Script::parse("at 0 pref string Name two words\nwhen shown /HUD/btn after 1.5 press /HUD/btn\n", "s.txt");
  ASSERT_EQ(ok.size(), 2u);
  EXPECT_EQ(ok[0].words.back(), "two words");
  EXPECT_TRUE(ok[1].whenShown);
  EXPECT_DOUBLE_EQ(ok[1].at, 1.5);
}

}  // namespace
