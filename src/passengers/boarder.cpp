// Boarding passengers. The code only steers and sets animation parameters: the walk and climb
// clips carry them, and zones placed along the way tell them where they are.
#include "passengers/boarder.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "state/conductor_flags.h"

namespace cb {

// Turns a waiting passenger towards its waypoints, boards it and replaces it with an entity from
// `people`. Each late frame applies the look-at that targetlook or targetlook1 asks for, then
// polls the conductors' call flags to begin the start sequence, whose last step raises targetlook.
// A "Driver" zone moves the steering on to the second waypoint, and a "Bus" or "Blocks" zone
// starts a boarding sequence that ends with the passenger switched off.
void faceTowards(Entity& e, const Entity& target) { e.lookAt(target.worldPosition(), kUp); }

void Boarder::onBegin() {
  animator = entity().get<Animator>();
  animator.label = "a boarding passenger's Animator";
  // May be null here; climbIn throws on that only when the passenger boards.
  Bus = engine().findWithTag("Bus");
  // startSequence skips the standing-up steps for these rows, so they must be idle from the
  // outset.
  if (table.waitsStanding) set({{"Stand", false}, {"idle", true}});
}

void Boarder::set(std::initializer_list<AnimSet> params) {
  for (const auto& p : params) animator->setBool(p.name, p.value);
}

void Boarder::onLateFrame() {
  if (table.busTied) {
    // Later look-ats win: the second waypoint overrides the first in the same frame.
    if (targetlook && model1()) faceTowards(entity(), *target);
    if (targetlook1 && model1()) faceTowards(entity(), *target1);
    if (targetlook && model2()) faceTowards(entity(), *targetnew);
    if (targetlook1 && model2()) faceTowards(entity(), *targetnew1);
  } else {
    if (targetlook) faceTowards(entity(), *target);
    if (targetlook1) faceTowards(entity(), *target1);
  }
  chked();
}

void Boarder::chked() {
  if (!table.busTied) {
    // The call flags can stay true for many frames; `chk` keeps them from starting the sequence
    // again.
    if ((CalinderFlags::call || Calinder1Flags::call) && !chk) start(wait());
    return;
  }
  // Starting runs the first step at once, so `chk` is already set for the second test.
  if (CalinderFlags::call && !chk && model1()) start(wait());
  if (Calinder1Flags::call && !chk && model2()) start(table.hasNewwait ? Newwait() : wait());
}

Sequence Boarder::wait() { return startSequence(table.wait); }
Sequence Boarder::Newwait() { return startSequence(table.newwait); }

// With the default waits, steering begins about 4.1 s after the call (0.5 + 2.0 + 1.0 + 0.5 +
// 0.1); a row that waits standing skips w[1] and w[2]. `w` is a reference read after each wait, so
// the array must outlive the sequence.
Sequence Boarder::startSequence(const double (&w)[4]) {
  chk = true;
  co_await seconds(w[0]);
  if (!table.waitsStanding) {
    set({{"Stand", true}, {"Sit", false}});
    co_await seconds(w[1]);
    set({{"Stand", false}, {"idle", true}});
    co_await seconds(w[2]);
  }
  set({{"Walk", true}, {"idle", false}});
  co_await seconds(w[3]);
  // Has to come before targetlook is raised, as from then on the look-at sets the heading every
  // late frame.
  setLocalTurn(entity(), table.startTurn);
  co_await seconds(0.1);
  targetlook = true;
}

void Boarder::onZoneEnter(Entity& other) {
  if (other.tag == "Driver") {
    targetlook = false;
    targetlook1 = true;
  }
  if (other.tag == "Bus") start(WaitReapear());
  if (other.tag == "Blocks" && table.blocks) start(WaitNewReapear());
}

// Rides with the bus from here on, staying where it is in the world.
void Boarder::climbIn() {
  if (!Bus)
    throw ContentError(std::string(table.name) + " " + entity().path() +
                       ": no entity tagged \"Bus\" to climb into");
  Entity& e = entity();
  // Read before the parent changes and written back after, so the passenger cannot jump.
  glm::vec3 p = e.worldPosition();
  glm::quat r = e.worldRotation();
  e.setParent(Bus);
  e.setWorldPosition(p);
  e.setWorldRotation(r);
}

// Switches on the first capsule only and leaves other colliders as they are.
void Boarder::capsuleOn() {
  for (auto& c : entity().components())
    if (auto* col = as<Collider>(c.get()); col && col->shape == "capsule") {
      col->setEnabled(true);
      return;
    }
  throw ContentError(std::string(table.name) + " " + entity().path() +
                     ": needs a capsule Collider to switch on once aboard");
}

// `entry` counts from 0 and must not be negative: the default busEntry of 1 needs at least two
// people.
void Boarder::handOver(int entry) {
  if (entry >= int(people.size()))
    throw ContentError(std::string(table.name) + " " + entity().path() + ": people needs an entry " +
                       std::to_string(entry));
  people[size_t(entry)]->setActive(true);
}

Sequence Boarder::WaitReapear() {
  // Otherwise the look-at in onLateFrame would override the turn into the aisle.
  targetlook1 = false;
  if (table.busLog) log(table.busLog);
  co_await seconds(0.0001);
  set({{"Walk", false}, {"idle", true}});
  co_await seconds(0.0001);
  climbIn();
  co_await seconds(0.0001);
  set({{"StairUp", true}, {"idle", false}});
  co_await seconds(1.5);
  capsuleOn();
  co_await seconds(0.01);
  set({{"StairUp", false}, {"idle", true}});
  co_await seconds(0.1);
  set({{"Walk", true}, {"idle", false}});
  co_await seconds(table.busWalk);
  // Relative to the bus by now, since climbIn has made it the parent.
  setLocalTurn(entity(), table.busTurn);
  co_await seconds(0.2);
  if (table.busWalksOn) {
    set({{"Walk", true}, {"idle", false}});
    co_await seconds(0.2);
  }
  set({{"Walk", false}, {"idle", true}});
  co_await seconds(0.2);
  handOver(table.busEntry);
  co_await seconds(0.001);
  entity().setActive(false);
}

// Same order as WaitReapear, but with a shorter climb, a fixed walk and entry 0 of `people`.
Sequence Boarder::WaitNewReapear() {
  targetlook1 = false;
  co_await seconds(0.0001);
  set({{"Walk", false}, {"idle", true}});
  co_await seconds(0.0001);
  climbIn();
  co_await seconds(0.0001);
  set({{"StairUp", true}, {"idle", false}});
  co_await seconds(0.8);
  capsuleOn();
  co_await seconds(0.01);
  set({{"StairUp", false}, {"idle", true}});
  co_await seconds(0.1);
  set({{"Walk", true}, {"idle", false}});
  co_await seconds(0.8);
  // Turned while the walk clip still plays, so the next 0.7 s carry it in the new direction.
  setLocalTurn(entity(), table.blocksTurn);
  if (table.blocksTurnLog) log(table.blocksTurnLog);
  co_await seconds(0.7);
  set({{"Walk", false}, {"idle", true}});
  co_await seconds(0.1);
  handOver(0);
  if (table.blocksLog) log(table.blocksLog);
  co_await seconds(0.001);
  entity().setActive(false);
}

}  // namespace cb
