#pragma once
// Reading the game's trace (one JSON object a line) and picking lines out of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/scratch.h"

namespace cbtest {

using TraceLines = std::vector<nlohmann::json>;

// Every line of the trace at `path`, or only those of `kind`. A line that is not JSON fails
// the test: the game writes whole lines, and a broken one is a fault of its own.
inline TraceLines readTrace(const std::filesystem::path& path, std::string_view kind = {}) {
  TraceLines out;
  std::ifstream in(path);
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    ++n;
    if (line.empty()) continue;
    auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
      ADD_FAILURE() << path.string() << ":" << n << ": not a trace line: " << line;
      continue;
    }
    if (kind.empty() || j.value("kind", "") == kind) out.push_back(std::move(j));
  }
  return out;
}

inline bool isKind(const nlohmann::json& j, std::string_view kind) { return j.value("kind", "") == kind; }
inline bool isLog(const nlohmann::json& j, std::string_view text) {
  return isKind(j, "log") && j.value("text", "") == text;
}
inline bool isPref(const nlohmann::json& j, std::string_view key, int value) {
  return isKind(j, "pref") && j.value("key", "") == key && j.contains("value") && j["value"] == value;
}

inline TraceLines ofKind(const TraceLines& t, std::string_view kind) {
  TraceLines out;
  for (auto& j : t)
    if (isKind(j, kind)) out.push_back(j);
  return out;
}
// Times of the int writes of `value` under `key`.
inline std::vector<double> writeTimes(const TraceLines& t, std::string_view key, int value) {
  std::vector<double> out;
  for (auto& j : t)
    if (isPref(j, key, value) && j.value("type", "int") == "int") out.push_back(j["t"].get<double>());
  return out;
}
// Every value written under `key`, in order.
inline std::vector<nlohmann::json> valuesOf(const TraceLines& t, std::string_view key) {
  std::vector<nlohmann::json> out;
  for (auto& j : t)
    if (isKind(j, "pref") && j.value("key", "") == key && j.contains("value")) out.push_back(j["value"]);
  return out;
}
// Times of the log lines that read `text`.
inline std::vector<double> logTimes(const TraceLines& t, std::string_view text) {
  std::vector<double> out;
  for (auto& j : t)
    if (isLog(j, text)) out.push_back(j["t"].get<double>());
  return out;
}
inline std::vector<std::string> adCalls(const TraceLines& t) {
  std::vector<std::string> out;
  for (auto& j : t)
    if (isKind(j, "ad")) out.push_back(j["call"]);
  return out;
}
// Taps that reached the button at `path` (the UI writes a "button" line for each).
inline int presses(const TraceLines& t, std::string_view path) {
  int n = 0;
  for (auto& j : t) n += isKind(j, "button") && j.value("path", "") == path;
  return n;
}

// The trace file of an in-process game: a scratch path named for the running test, removed
// at the end. read() flushes the engine's trace first, so it sees every line so far.
class TraceFile {
 public:
  explicit TraceFile(const std::string& prefix)
      : path_(scratchRoot() / (prefix + "-" + testId() + ".trace")) {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  ~TraceFile() {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  std::string path() const { return path_.string(); }
  template <class Engine>
  TraceLines read(Engine& engine, std::string_view kind = {}) const {
    engine.trace().flush();
    return readTrace(path_, kind);
  }

 private:
  std::filesystem::path path_;
};

}  // namespace cbtest
