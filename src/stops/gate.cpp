#include "stops/gate.h"

#include "platform/anim/animator.h"

namespace cb {

void Gate::onZoneStay(Entity& other) {
  if (other.tag != "Player") return;
  gate->setBool("up", true);
  gate->setBool("down", false);
}

// A pending lowering is not cancelled when the bus comes back: the next stay raises it again.
void Gate::onZoneExit(Entity& other) {
  if (other.tag == "Player") invoke(&Gate::Wait, 5.0);
}

void Gate::Wait() {
  gate->setBool("up", false);
  gate->setBool("down", true);
}

void Park_Point::onZoneEnter(Entity&) {}

void Park_Point1::onZoneEnter(Entity& other) {
  if (other.tag == "Player") log("1");
}

void Park_Point2::onZoneEnter(Entity& other) {
  if (other.tag == "Player") log("2");
}

void Park_Point3::onZoneEnter(Entity& other) {
  if (other.tag == "Player") log("3");
}

}  // namespace cb
