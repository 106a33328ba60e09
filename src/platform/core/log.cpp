/*
 * Sends each line to the observer, to stderr and to an open trace; quiet mode mutes stderr alone.
 */
#include "platform/core/log.h"

#include <iostream>

namespace cb {

void Log::line(const char* level, std::string_view text) {
  if (observer) observer(level, text);
  if (!quiet_) {
    // The first letter tells info apart: it prints as "hi", a warning as "warning: hi".
    if (level[0] == 'i')
      std::cerr << text << '\n';
    else
      std::cerr << level << ": " << text << '\n';
  }
  if (trace_ && trace_->isOpen()) {
    nlohmann::ordered_json f;
    f["text"] = text;
    if (level[0] != 'i') f["level"] = level;
    trace_->write("log", std::move(f));
  }
}

void Log::info(std::string_view text) { line("info", text); }
void Log::warn(std::string_view text) { line("warning", text); }
void Log::error(std::string_view text) { line("error", text); }

}  // namespace cb
