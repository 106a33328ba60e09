#pragma once
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace cb {

struct Time;

// One JSON object a line: {"t":..,"frame":..,"kind":..,...}. `t` is scaled game time.
class Trace {
 public:
  bool open(const std::string& path);
  bool isOpen() const { return out_ != nullptr; }
  void attach(const Time* time) { time_ = time; }
  void write(std::string_view kind, nlohmann::ordered_json fields = nlohmann::ordered_json::object());
  void flush();

 private:
  std::unique_ptr<std::ofstream> out_;
  const Time* time_ = nullptr;
};

// The debug log: each line to stderr and, when a trace is open, to the trace.
class Log {
 public:
  void attach(Trace* trace) { trace_ = trace; }
  void setQuiet(bool quiet) { quiet_ = quiet; }
  void info(std::string_view text);
  void warn(std::string_view text);
  void error(std::string_view text);
  // Sees every line with its level ("info", "warning", "error"): harnesses watch for errors.
  std::function<void(std::string_view level, std::string_view text)> observer;

 private:
  void line(const char* level, std::string_view text);
  Trace* trace_ = nullptr;
  bool quiet_ = false;
};

}  // namespace cb
