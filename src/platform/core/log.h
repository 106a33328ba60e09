#pragma once
#include <functional>
#include <string_view>

#include "platform/core/trace.h"

namespace cb {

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
