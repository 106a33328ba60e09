/*
 * Puts the driver at the wheel, either at once or after a walk to the bus. Career level 1 starts
 * on foot, with the driving camera and both driving canvases off; any other start shows the seated
 * crew and hides this entity. When the walker enters the zone, onZoneEnter holds him still and
 * brings up a cover, and Wait swaps him for the seated driver behind it, raises the Time key and
 * shows the info panel.
 */
#include "stops/driver.h"

#include "stops/walk_guide.h"

#include "level/gameplay.h"
#include "movement/movement.h"
#include "platform/anim/animator.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/errors.h"
#include "platform/core/mesh_renderer.h"
#include "platform/core/registry.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs_store.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/bus_vehicle.h"
#include "state/keys.h"

namespace cb {

void Driver::onBegin() {
  PrefsStore& prefs = engine().prefs();
  engine().setTimeScale(1);
  int level = prefs.getInt(keys::Levels);
  // Must come before anything touches driver_inbus, calinder or passenger_inbus, since it may
  // replace all three with those of bus model 2.
  takeCrewOfBusInPlay();
  if (level != 1 || prefs.getInt(keys::OpenMod) != 0) {
    // Level 0 (open world) and level 21 (career over) seat no riders here.
    if (level >= 2 && level <= 20) seatPassengers();
    driver_inbus->setActive(true);
    calinder->setActive(true);
    entity().setActive(false);
  } else {
    // Kept for Wait, which turns the same camera back on once the driver is seated.
    mainCamera = engine().findWithTag("MainCamera");
    camera(false);
    seated(false);
    drvcanvas->setActive(false);
    drvcanvas1->setActive(false);
    if (auto* mesh = entity().get<MeshRenderer>()) mesh->setEnabled(true);
  }
  if (prefs.getInt(keys::OpenMod) == 1) entity().setActive(false);
}

void Driver::camera(bool on) {
  // The driving camera rides with the bus: a save naming no bus (already warned of) has none.
  if (!mainCamera && GamePlay::instance && !GamePlay::instance->bus.player) return;
  if (!mainCamera)
    throw ContentError("Driver " + entity().path() +
                       ": no entity tagged \"MainCamera\" for the driving camera");
  if (auto* c = mainCamera->get<Camera>()) c->setEnabled(on);
}

// Nobody at the wheel, nothing moves the bus: the keys and the pad's stick walk the driver.
void Driver::seated(bool on) {
  // Does nothing when there is no controller, no bus or no BusVehicle on it.
  Entity* bus = GamePlay::instance ? GamePlay::instance->bus.player : nullptr;
  if (auto* v = bus ? bus->get<BusVehicle>() : nullptr) v->driverSeated = on;
}

// The level controller has shown the chosen bus by now (at its onCreate): from here on the
// seated driver, the conductor and the riders are those of that bus.
void Driver::takeCrewOfBusInPlay() {
  // An unset or hidden bus2 means the other body is in play, and the crew fields stay as authored.
  if (!bus2 || !bus2->activeInHierarchy()) return;
  if (!driver_inbus1 || !calinder1 || passenger_inbus1.size() < kPassengers)
    throw ContentError(
        "Driver " + entity().path() +
        ": bus model 2 is in play but driver_inbus1, calinder1 and 5 passenger_inbus1 are not all set");
  driver_inbus = driver_inbus1;
  calinder = calinder1;
  passenger_inbus = passenger_inbus1;
}

void Driver::seatPassengers() {
  if (passenger.size() < kPassengers || passenger_inbus.size() < kPassengers)
    throw ContentError("Driver " + entity().path() + ": passenger and passenger_inbus need 5 entries each");
  for (int i = 0; i < kPassengers; ++i) {
    passenger[size_t(i)]->setActive(false);
    passenger_inbus[size_t(i)]->setActive(true);
  }
}

void Driver::onZoneEnter(Entity& other) {
  if (other.tag != "Driver") return;
  // The walker must stay put while the cover comes up, so animation, walking control and physics
  // all stop; a part the entity lacks is skipped.
  if (auto* a = other.get<Animator>()) a->setEnabled(false);
  if (auto* walk = other.get<PlayerController>()) walk->setEnabled(false);
  if (auto* body = other.get<RigidBody>()) {
    body->setVelocity(glm::vec3(0.f));
    body->freezeAll();
  }
  img->setActive(true);
  pic->setOpacity(0);
  // The fade takes 2 s and Wait sleeps 3 s before the swap, which leaves about 1 s at full opacity
  // first.
  pic->fadeTo(1, 2.0);
  start(Wait());
}

Sequence Driver::Wait() {
  PrefsStore& prefs = engine().prefs();
  co_await seconds(3.0);
  // Under the cover.
  driver_inbus->setActive(true);
  // Any other stored value leaves both canvases hidden, as onBegin left them.
  int control = prefs.getInt(keys::Control);
  if (control == 0) {
    drvcanvas->setActive(true);
    drvcanvas1->setActive(false);
  } else if (control == 1) {
    drvcanvas->setActive(false);
    drvcanvas1->setActive(true);
  }
  calinder->setActive(true);
  camera(true);
  seated(true);
  driver->setActive(false);
  canvas->setActive(false);
  if (!GamePlay::instance)
    throw ContentError("Driver " + entity().path() + ": the scene has no level controller (GamePlay)");
  // Set before Time goes to 1, so the clock has its value by the time the signal is seen.
  GamePlay::instance->clock.timer = prefs.getInt(keys::Levels);
  prefs.setInt(keys::Time, 1);
  seatPassengers();
  pic->setOpacity(1);
  pic->fadeTo(0, 3.0);
  img->setActive(false);
  canvas->setActive(false);
  co_await seconds(0.2);
  // The panel is up from 0.2 s to 3.2 s after the swap, so it goes about 6.2 s after the walker
  // entered the zone.
  infopanel->setActive(true);
  txtinfo->setActive(true);
  co_await seconds(3.0);
  infopanel->setActive(false);
  txtinfo->setActive(false);
  // The entity itself stays active: only its capsule colliders and its mesh are switched off, and
  // colliders of other shapes are left as they are.
  for (auto& c : entity().components())
    if (auto* col = as<Collider>(c.get()); col && col->shape == "capsule") col->setEnabled(false);
  if (auto* mesh = entity().get<MeshRenderer>()) mesh->setEnabled(false);
}

void registerDriverTypes(Registry& reg) {
  reg.type<Driver>("Driver")
      .field("driver", &Driver::driver)
      .field("driver_inbus", &Driver::driver_inbus)
      .field("calinder", &Driver::calinder)
      .field("passenger", &Driver::passenger)
      .field("passenger_inbus", &Driver::passenger_inbus)
      .field("bus2", &Driver::bus2)
      .field("driver_inbus1", &Driver::driver_inbus1)
      .field("calinder1", &Driver::calinder1)
      .field("passenger_inbus1", &Driver::passenger_inbus1)
      .field("img", &Driver::img)
      .field("pic", &Driver::pic)
      .field("canvas", &Driver::canvas)
      .field("drvcanvas", &Driver::drvcanvas)
      .field("drvcanvas1", &Driver::drvcanvas1)
      .field("infopanel", &Driver::infopanel)
      .field("txtinfo", &Driver::txtinfo);
  reg.type<WalkGuide>("WalkGuide")
      .field("walker", &WalkGuide::walker)
      .field("marker", &WalkGuide::marker)
      .field("label", &WalkGuide::label)
      .field("pin", &WalkGuide::pin)
      .field("pinHeight", &WalkGuide::pinHeight)
      .field("bob", &WalkGuide::bob);
}

}  // namespace cb
