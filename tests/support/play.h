#pragma once
// Runs the citybus program as a test drives it: headless, with its own save data and a trace,
// and hands back the exit status, what it printed and the trace lines.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace cbtest {

struct Played {
  int status = -1;
  std::string out;
  std::vector<nlohmann::json> trace;
};

inline Played play(const std::string& exe, const std::string& args, const std::string& name) {
  namespace fs = std::filesystem;
  const char* tmp = std::getenv("CB_TEST_TMP");
  fs::path dir = fs::path(tmp ? tmp : fs::temp_directory_path().string()) / ("play-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string cmd = exe + " --headless " + args + " --data-dir " + (dir / "data").string() + " --trace " +
                    (dir / "trace.jsonl").string() + " 2>" + (dir / "stderr.txt").string();
  Played r;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[512];
  while (p && fgets(buf, sizeof buf, p)) r.out += buf;
  int st = p ? pclose(p) : -1;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::ifstream in(dir / "trace.jsonl");
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) r.trace.push_back(nlohmann::json::parse(line));
  return r;
}

inline bool isLog(const nlohmann::json& j, const char* text) { return j["kind"] == "log" && j["text"] == text; }
inline bool isPref(const nlohmann::json& j, const char* key, int value) {
  return j["kind"] == "pref" && j["key"] == key && j["value"] == value;
}

}  // namespace cbtest
