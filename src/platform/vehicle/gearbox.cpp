// The bus's dashboard engine: revs and gear worked out from the road speed, for the HUD and
// the engine's sound (the driving physics never reads them).
#include <algorithm>
#include <cmath>

#include "platform/audio/sound.h"
#include "platform/vehicle/bus_vehicle.h"

namespace cb {

std::string BusVehicle::gearName() const {
  if (gear_ < 0) return "R";
  if (gear_ == 0) return "N";
  return std::to_string(gear_);
}

void BusVehicle::updateGearbox() {
  if (!engineOn) {
    rpm_ = 0;
    gear_ = 0;
    return;
  }
  float v = forwardSpeed() * 3.6f;
  float throttle = applied_.throttle;
  if (v < -0.5f) {
    // One reverse gear, geared like the first.
    gear_ = -1;
    float top = upshiftKmh.empty() ? reverseSpeedKmh : upshiftKmh.front();
    rpm_ = kIdleRpm + (kShiftRpm - kIdleRpm) * std::min(1.f, std::fabs(v) / std::max(1.f, top));
    return;
  }
  if (v < 0.5f && throttle <= 0) {
    gear_ = 0;
    rpm_ = kIdleRpm;
    return;
  }
  // The gear for this speed: up at each upshift speed, down 3 km/h below it (no hunting).
  int g = std::max(gear_, 1);
  int top = int(upshiftKmh.size()) + 1;
  while (g < top && v >= upshiftKmh[size_t(g - 1)]) ++g;
  while (g > 1 && v < upshiftKmh[size_t(g - 2)] - 3.f) --g;
  gear_ = g;
  float lo = g == 1 ? 0.f : upshiftKmh[size_t(g - 2)];
  float hi = g < top ? upshiftKmh[size_t(g - 1)] : std::max(lo + 1.f, maxSpeedKmh);
  float from = g == 1 ? kIdleRpm : kShiftRpm * lo / std::max(1.f, hi);  // where an upshift lands
  float share = std::clamp((v - lo) / std::max(1.f, hi - lo), 0.f, 1.f);
  float revs = from + (kShiftRpm - from) * share;
  if (g == top) revs = from + (kShiftRpm * 1.12f - from) * share;  // the last gear runs on to top speed
  // Pulling away: the engine revs ahead of the wheels.
  revs = std::max(revs, kIdleRpm + 700.f * std::max(0.f, throttle) * (1.f - std::min(1.f, v / 10.f)));
  rpm_ = revs;
}

void BusVehicle::updateEngineSound() {
  SoundSource* sound = engineSound ? engineSound->get<SoundSource>() : nullptr;
  if (!sound) return;
  if (engineVolume_ < 0) engineVolume_ = sound->volume;
  if (rpm_ <= 0 || !engineHeard) {  // engine off: silent, and back at idle when it starts again
    enginePitch_ = 1;
    engineLoad_ = 0;
    sound->setVolume(0);
    sound->setPitch(1);
    return;
  }
  // The clip is the idle. Its note rises with the revs, a little less than in proportion, so
  // the top of the range stays a diesel's drone rather than a whine; pulling (or reversing)
  // loads it up. Both follow within a tenth of a second or so: a tapped key or a gear change
  // should not click.
  float dt = float(engine().time().deltaTime);
  auto follow = [dt](float& v, float target, float seconds) {
    v += (target - v) * (1.f - std::exp(-dt / seconds));
  };
  follow(enginePitch_, std::pow(rpm_ / kIdleRpm, 0.6f), 0.08f);
  follow(engineLoad_, std::min(1.f, std::fabs(applied_.throttle)), 0.15f);
  sound->setPitch(enginePitch_);
  sound->setVolume(engineVolume_ * (0.8f + 0.45f * engineLoad_));
}

}  // namespace cb
