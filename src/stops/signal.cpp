#include "stops/signal.h"

#include "platform/ui/ui.h"
#include "state/access.h"
#include "state/coins.h"
#include "state/content_lookup.h"
#include "state/keys.h"
#include "state/state.h"
#include "traffic/traffic_light.h"

namespace cb {

void Signal::onCreate() { Complaint(); }

void Signal::onBegin() {
  engine().setTimeScale(1);
  count = 0;
  chk = true;
  Signal_txt->setEnabled(false);
  for (auto& t : passenger_txt) t->setEnabled(false);
}

// A stop zone is on only while its light is red, and the engine reports an entry when a zone
// comes on around the bus and an exit when it goes off around it. Neither is driving: a bus
// that halted at the line and waits for green is neither warned nor fined.
// The entry comes with the first physics step after the zone came on, even after a slow frame.
static constexpr double kSwitchedOnWithin = Time::kFixedStep + 0.1;

void Signal::onZoneEnter(Entity& other) {
  if (other.tag != "Stop") return;
  const TrafficLight* light = TrafficLight::ofZone(other);
  bool aroundUs =
      light && light->zoneOnSince() >= 0 && engine().time().time - light->zoneOnSince() <= kSwitchedOnWithin;
  droveIn_[&other] = !aroundUs;
  if (!aroundUs) start(Collision_wait());
}

Sequence Signal::Collision_wait() {
  Signal_txt->setEnabled(true);
  co_await seconds(1);
  Signal_txt->setEnabled(false);
}

// Running through a stop zone costs coins on the way out, with no lower bound: driving out
// while it is on (red), or still driving through it when it goes off after driving in on red.
// A bus that crept to the line and waits there for green pays nothing.
void Signal::onZoneExit(Entity& other) {
  if (other.tag != "Stop") return;
  auto it = droveIn_.find(&other);
  bool droveIn = it == droveIn_.end() || it->second;
  if (it != droveIn_.end()) droveIn_.erase(it);
  bool droveOut = other.activeInHierarchy();
  if (!droveOut) {
    const RigidBody* body = entity().get<RigidBody>();
    bool moving = body && glm::length(body->velocity()) > kStillSpeed;
    if (!droveIn || !moving) return;
  }
  state::setInt(engine(), keys::Score, addCoins(state::getInt(engine(), keys::Score), -kFine));
  log("signal");
  access::caption(engine(), "[Fine] Ran a red light: -" + std::to_string(kFine) + " coins");
}

void Signal::onContact(Entity& other) {
  if (other.layer != kCrashLayer) return;
  // Wraps here so that two crashes within 0.1 s after complaint 5 go on with complaint 1
  // instead of leaving the count past 6 for good.
  count = count % 6 + 1;
  log("Crash");
  chk = true;
  invoke(&Signal::Complaint, 0.1);
}

void Signal::Complaint() {
  if (count < 1 || count > 6 || !chk) return;
  static constexpr double kShowFor[6] = {2, 2, 2, 3, 2, 2};
  if (passenger_txt.size() < 6)
    throw ContentError("Signal.passenger_txt has " + std::to_string(passenger_txt.size()) +
                       " labels; it needs 6");
  Text& label = *passenger_txt[size_t(count - 1)];
  label.setEnabled(true);
  content::setSound(label.entity(), true, "Signal.passenger_txt[" + std::to_string(count - 1) + "]");
  (count % 2 == 1 ? sadnes : shouting)->setActive(true);
  chk = false;
  invoke(&Signal::wait, kShowFor[count - 1]);
  if (count == 6) count = 0;
}

void Signal::wait() {
  for (size_t k = 0; k < passenger_txt.size(); ++k) {
    passenger_txt[k]->setEnabled(false);
    content::setSound(passenger_txt[k]->entity(), false, "Signal.passenger_txt[" + std::to_string(k) + "]");
  }
  sadnes->setActive(false);
  shouting->setActive(false);
}

}  // namespace cb
