#pragma once
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace cb {

class Registry;

// One signal head of an intersection approach. It runs green -> amber -> red on its own clock
// (`offset` shifts it, so the crossing approaches take turns); while red its stop zone - the
// trigger where traffic has to halt - is switched on, and the lit lamp shows the phase.
class TrafficLight : public Component {
 public:
  enum class Phase { Green, Amber, Red };

  // --- authored
  Ref<Entity> stopZone;
  Ref<Entity> red, amber, green;  // the lit lamps; only the current one is on
  float greenTime = 14.f;
  float amberTime = 3.f;
  float redTime = 17.f;
  float offset = 0.f;  // seconds into the cycle at the start

  Phase phase() const { return phase_; }
  // Seconds of scaled time until the phase changes.
  double timeToChange() const;
  double cycle() const { return double(greenTime) + amberTime + redTime; }

  // The light whose stop zone `zone` is (nullptr for a zone without one).
  static TrafficLight* ofZone(const Entity& zone);
  // Scaled time at which the stop zone was last switched on (-1: not yet).
  double zoneOnSince() const { return zoneOnAt_; }

  ~TrafficLight() override;
  void onCreate() override;
  void onBegin() override;
  void onFrame() override;

 private:
  Phase phaseAt(double t, double* left) const;
  void show(Phase p);
  double start_ = 0;
  Phase phase_ = Phase::Green;
  bool shown_ = false;
  double zoneOnAt_ = -1;
  const Entity* zone_ = nullptr;  // as registered in the zone look-up
};

void registerTrafficTypes(Registry& reg);

}  // namespace cb
