#pragma once
#include <algorithm>
#include <cstdint>

namespace cb {

struct Time {
  double time = 0;  // scaled game time since start
  double unscaledTime = 0;
  double deltaTime = 0;  // scaled length of this frame
  double unscaledDeltaTime = 0;
  double timeScale = 1;
  int64_t frame = 0;
  static constexpr double kFixedStep = 0.02;  // physics step, scaled seconds

  // Waits compare against this tolerance so that 30 frames of 1/60 s end a 0.5 s wait,
  // while never ending a wait a whole (scaled) frame early.
  double tolerance() const { return std::min(1e-6, 0.25 * std::max(deltaTime, 1e-12)); }
  bool reached(double due) const { return time >= due - tolerance(); }
};

}  // namespace cb
