/*
 * Writes trace records to a file that open() creates or empties; until that succeeds, write() and
 * flush() do nothing.
 */
#include "platform/core/trace.h"

#include <cmath>

#include "platform/core/time.h"

namespace cb {

bool Trace::open(const std::string& path) {
  auto f = std::make_unique<std::ofstream>(path, std::ios::out | std::ios::trunc);
  if (!*f) return false;
  // Replaced only after the new file has opened, so a failed open leaves an earlier trace running.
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
  // A field named t, frame or kind overwrites the value set above.
  if (fields.is_object())
    for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
  *out_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

void Trace::flush() {
  if (out_) out_->flush();
}

}  // namespace cb
