#include "platform/core/log.h"

#include <cmath>
#include <iostream>

#include "platform/core/time.h"

namespace cb {

bool Trace::open(const std::string& path) {
  auto f = std::make_unique<std::ofstream>(path, std::ios::out | std::ios::trunc);
  if (!*f) return false;
  out_ = std::move(f);
  return true;
}

static double round6(double v) { return std::round(v * 1e6) / 1e6; }

void Trace::write(std::string_view kind, nlohmann::ordered_json fields) {
  if (!out_) return;
  nlohmann::ordered_json line;
  line["t"] = time_ ? round6(time_->time) : 0.0;
  line["frame"] = time_ ? time_->frame : 0;
  line["kind"] = kind;
  if (fields.is_object())
    for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
  *out_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

void Trace::flush() {
  if (out_) out_->flush();
}

void Log::line(const char* level, std::string_view text) {
  if (observer) observer(level, text);
  if (!quiet_) {
    if (level[0] == 'i') std::cerr << text << '\n';
    else std::cerr << level << ": " << text << '\n';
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
