/*
 * A signal's phase is computed from the scene clock, not counted down: phaseAt maps a time to a
 * phase, and show turns a change of phase into lamp and stop-zone switches. onBegin fixes the
 * clock's zero, and onFrame evaluates against it. A shared map, filled in onCreate and pruned in
 * the destructor, lets ofZone find a zone's light.
 */
#include "traffic/traffic_light.h"

#include <cmath>
#include <unordered_map>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "traffic/traffic_car.h"

namespace cb {

namespace {
// Stop zone -> its light, for the bus's signal checks (a zone event is rare; no scan).
std::unordered_map<const Entity*, TrafficLight*>& zoneLights() {
  static std::unordered_map<const Entity*, TrafficLight*> m;
  return m;
}
}  // namespace

TrafficLight* TrafficLight::ofZone(const Entity& zone) {
  auto it = zoneLights().find(&zone);
  return it == zoneLights().end() ? nullptr : it->second;
}

void TrafficLight::onCreate() {
  if (stopZone) {
    zone_ = stopZone.get();
    zoneLights()[zone_] = this;
  }
}

TrafficLight::~TrafficLight() {
  if (!zone_) return;
  auto it = zoneLights().find(zone_);
  // If another light has since registered the same zone, the entry is no longer ours and must
  // stay.
  if (it != zoneLights().end() && it->second == this) zoneLights().erase(it);
}

TrafficLight::Phase TrafficLight::phaseAt(double t, double* left) const {
  double c = cycle();
  // An empty cycle would make fmod return NaN, so such a light stays green.
  if (c <= 0) {
    if (left) *left = 1e9;
    return Phase::Green;
  }
  // With times 14, 3 and 17 and offset 17, the start gives p = 17: red, 17 s left.
  double p = std::fmod(t - start_ + offset, c);
  // fmod keeps the dividend's sign; with a cycle of 34, -4 becomes 30.
  if (p < 0) p += c;
  Phase ph;
  double end;
  if (p < greenTime)
    ph = Phase::Green, end = greenTime;
  else if (p < greenTime + amberTime)
    ph = Phase::Amber, end = greenTime + amberTime;
  else
    ph = Phase::Red, end = c;
  if (left) *left = end - p;
  return ph;
}

double TrafficLight::timeToChange() const {
  double left = 0;
  phaseAt(engine().time().time, &left);
  return left;
}

void TrafficLight::onBegin() {
  start_ = engine().time().time;
  // Makes show apply the first phase even when it equals the stored one.
  shown_ = false;
  show(phaseAt(start_, nullptr));
}

void TrafficLight::onFrame() { show(phaseAt(engine().time().time, nullptr)); }

void TrafficLight::show(Phase p) {
  if (shown_ && p == phase_) return;
  phase_ = p;
  shown_ = true;
  green->setActive(p == Phase::Green);
  amber->setActive(p == Phase::Amber);
  red->setActive(p == Phase::Red);
  // Must run before setActive, while activeSelf still tells whether the zone was off.
  if (p == Phase::Red && !stopZone->activeSelf()) zoneOnAt_ = engine().time().time;
  stopZone->setActive(p == Phase::Red);
}

void registerTrafficTypes(Registry& reg) {
  reg.type<TrafficLight>("TrafficLight")
      .field("stopZone", &TrafficLight::stopZone)
      .field("red", &TrafficLight::red)
      .field("amber", &TrafficLight::amber)
      .field("green", &TrafficLight::green)
      .field("greenTime", &TrafficLight::greenTime)
      .field("amberTime", &TrafficLight::amberTime)
      .field("redTime", &TrafficLight::redTime)
      .field("offset", &TrafficLight::offset);
  registerTrafficCarType(reg);
}

}  // namespace cb
