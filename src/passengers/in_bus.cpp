// In-bus passengers: to a seat when switched on, out through the doors at the drop-off stop.
// Only poses are copied and turns set here; the clips walk them down the aisle and the stairs.
#include "passengers/in_bus.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs_store.h"
#include "state/conductor_flags.h"
#include "state/keys.h"

namespace cb {

// Walks a passenger to its seat as soon as it is created and takes it out again at the drop-off
// stop. Three stored keys, shared with the other passengers, arm the departure through InvokeWait;
// the next late frame then starts the sequence for whichever bus model is active. That sequence
// leaves the passenger walking until an exit volume's layer selects the exit sequence, which
// finally switches the entity off. Animation parameters drive the movement between the poses and
// turns set here.
void InBus::onCreate() {
  animator = entity().get<Animator>();
  animator.label = "an in-bus passenger's Animator";
  start(wait());
  engine().prefs().setInt(keys::DropPoint, 0);
}

void InBus::set(std::initializer_list<AnimSet> params) {
  for (const auto& p : params) animator->setBool(p.name, p.value);
}

void InBus::face(const Entity& e) { faceTowards(entity(), e); }

// With the default row it sits down about 3.1 s after being switched on: 2.5 walking, 0.1 idle and
// 0.5 at the seat.
Sequence InBus::wait() {
  if (table.seatDelay > 0) co_await seconds(table.seatDelay);
  // Reported as soon as it is on, before it reaches the seat: the close button comes 2.5 s later.
  if (table.sitPass) engine().prefs().setInt(keys::SitPass, 1);
  set({{"Walk", true}, {"idle", false}});
  co_await seconds(table.seatWalk);
  set({{"Walk", false}, {"idle", true}});
  co_await seconds(0.1);
  // Local values are copied, so the passenger lands on the seat only if both parents share the
  // same frame.
  entity().setLocalPosition(sitpos->localPosition());
  entity().setLocalRotation(sitpos->localRotation());
  co_await seconds(0.5);
  set({{"idle", false}, {"Sit", true}});
  if (table.afterSit > 0) co_await seconds(table.afterSit);
}

void InBus::onLateFrame() {
  PrefsStore& prefs = engine().prefs();
  // Bus arrived, doors open, conductor called: every passenger arms itself 0.1 s later.
  if (prefs.getInt(keys::CallPass) == 1 && prefs.getInt(keys::DropPoint) == 1 &&
      prefs.getInt(keys::DoorDropPass) == 1)
    invoke(&InBus::InvokeWait, 0.1);
  if (targetlook && model1()) {
    // Cleared before the start, or the next late frame would begin a second departure.
    targetlook = false;
    // A single turn, not steering: the pose copied from standpos replaces it later.
    face(*target);
    start(Wait1());
  }
  if (targetlook1 && model2()) {
    targetlook1 = false;
    face(*target);
    start(NewWait1());
  }
}

// Clears keys that all passengers read. The 0.1 s delay before this call leaves them set long
// enough for the others to see them too.
void InBus::InvokeWait() {
  PrefsStore& prefs = engine().prefs();
  prefs.setInt(keys::CallPass, 0);
  prefs.setInt(keys::DoorDropPass, 0);
  prefs.setInt(keys::DropPoint, 0);
  // Both are raised without asking which model is in play; onLateFrame consumes the one whose bus
  // is active.
  targetlook = true;
  targetlook1 = true;
}

// "BusInTrigger" brackets the time in which passengers leave the bus.
void InBus::openExit(bool open) {
  // If the trigger is missing, the passenger warns once and carries on with its sequence.
  Entity* t = scene().findByName("BusInTrigger");
  if (!t) {
    if (!warnedTrigger_)
      engine().log().warn(std::string(table.name) + " " + entity().path() +
                          ": no active \"BusInTrigger\" in the scene");
    warnedTrigger_ = true;
    return;
  }
  // Open means a body that is not kinematic and enabled box colliders; closing reverses both.
  if (auto* body = t->get<RigidBody>()) body->setKinematic(!open);
  for (auto& c : t->components())
    if (auto* col = as<Collider>(c.get()); col && col->shape == "box") col->setEnabled(open);
}

// By the default row the exit opens about 9.6 s after the start, once the stair clip has ended.
Sequence InBus::Wait1() {
  if (table.departureLog) log("DoorOpenBtn-call-DropPoint");
  co_await seconds(table.departWait);
  set({{"Stand", true}, {"Sit", false}});
  co_await seconds(0.1);
  set({{"Stand", false}, {"idle", true}});
  co_await seconds(0.1);
  // A world pose, unlike the seat's, so standpos may hang under any parent.
  entity().copyWorldPose(*standpos);
  co_await seconds(table.standposWait);
  set({{"Walk", true}, {"idle", false}});
  co_await seconds(table.aisleWalk);
  set({{"Walk", false}, {"idle", true}});
  co_await seconds(0.1);
  set({{"idle", false}, {"StairDown", true}});
  co_await seconds(1.5);
  set({{"idle", true}, {"StairDown", false}});
  co_await seconds(0.1);
  // Opened before the last walk, which is what brings the passenger to the exit volume.
  openExit(true);
  co_await seconds(0.1);
  set({{"idle", false}, {"Walk", true}});
  co_await seconds(table.finalWalk);
  // Walks on until it enters the exit volume.
}

Sequence InBus::NewWait1() {
  if (table.departureLog) log("DoorOpenBtn-call-DropPoint");
  co_await seconds(table.departWait);
  set({{"Stand", true}, {"Sit", false}});
  co_await seconds(0.1);
  set({{"Stand", false}, {"idle", true}});
  co_await seconds(0.1);
  entity().copyWorldPose(*standpos);
  co_await seconds(0.1);
  set({{"Walk", true}, {"idle", false}});
  co_await seconds(table.newAisleWalk);
  // A pause of 0 skips the wait altogether, so the walk and the opening follow without a break.
  if (table.newTriggerPause > 0) co_await seconds(table.newTriggerPause);
  openExit(true);
  if (table.newTriggerPause > 0) co_await seconds(table.newTriggerPause);
  // Still walking: on bus model 2 the stairs come with the exit sequence.
}

// The layer alone selects the exit, whichever departure sequence ran; zones on other layers do
// nothing.
void InBus::onZoneEnter(Entity& other) {
  if (other.layer == kExitLayer) {
    log("Male");
    start(Wait2());
  } else if (other.layer == kNewExitLayer) {
    log("Male");
    start(NewWait2());
  }
}

Sequence InBus::Wait2() { return exitSequence(table.exitWalk, table.exitStairs, table.exitTurn); }
Sequence InBus::NewWait2() { return exitSequence(table.newExitWalk, table.newExitStairs, table.newExitTurn); }

// `turn` is read after a wait, so it must refer to something that outlives the sequence, as the
// table rows do. The default timings take about 4.7 s on layer 13 and 3.8 s on layer 14.
Sequence InBus::exitSequence(double walk, double stairs, const Vec3d& turn) {
  set({{"idle", true}, {"Walk", false}});
  co_await seconds(0.1);
  setLocalTurn(entity(), turn);
  co_await seconds(0.1);
  set({{"idle", false}, {"Walk", true}});
  co_await seconds(walk);
  set({{"idle", true}, {"Walk", false}});
  co_await seconds(0.1);
  set({{"idle", false}, {"StairDown", true}});
  co_await seconds(stairs);
  set({{"idle", true}, {"StairDown", false}});
  co_await seconds(0.1);
  set({{"idle", true}, {"Walk", false}});
  co_await seconds(0.1);
  set({{"idle", false}, {"Walk", true}});
  co_await seconds(2.0);
  // Closing the exit affects every passenger, so a row with sitPass has to be the last one out.
  // clearsCall counts only when sitPass is false.
  if (table.sitPass) {
    engine().prefs().setInt(keys::DropPass, 1);
    openExit(false);
    co_await seconds(0.1);
  } else if (table.clearsCall) {
    // Keeps a finished call from starting boarding passengers that have yet to set out.
    CalinderFlags::call = false;
  }
  entity().setActive(false);
}

}  // namespace cb
