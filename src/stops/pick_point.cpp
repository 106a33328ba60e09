/*
 * Plays the pick-up stop of levels 6 to 20 on the bus and handles crashes with traffic cars.
 * waitPick finds the tagged entities 2 s after level start; entering the "Pick2" zone freezes the
 * bus and starts Wait, which shows the stop, moves the bus onto Bus_pos and sets Pick_chk to 1.
 * The bus stays frozen and the controls off until calinder becomes 1, when onLateFrame undoes
 * both. Crashes run apart from this, in Collision_wait.
 */
#include "stops/pick_point.h"

#include "state/content_lookup.h"
#include "state/keys.h"
#include "state/state.h"

namespace cb {

PickPoint::PickPoint() {
  pick.label = "PickPoint.pick (the active entity tagged \"Pick\")";
  pick1.label = "PickPoint.pick1 (the active entity tagged \"Pick1\")";
  campick.label = "PickPoint.campick (the active entity tagged \"pickCam\")";
  cambus.label = "PickPoint.cambus (the active entity tagged \"camBus\")";
  Bus_pos.label = "PickPoint.Bus_pos (the active entity tagged \"Pick3\")";
  player.label = "PickPoint.player (the active entity tagged \"Player\")";
}

PickPoint::~PickPoint() {
  if (instance == this) instance = nullptr;
}

void PickPoint::onBegin() {
  instance = this;
  engine().setTimeScale(1);
  // Only levels 6 to 20 have a pick-up stop; a save naming no level of the scene (already
  // warned of by the level controller) has none to look up.
  int level = state::getInt(engine(), keys::Levels);
  if (level > 5 && level <= 20) {
    invoke(&PickPoint::waitPick, 2.0);
  } else {
    setEnabled(false);
    content::findTag(engine(), pick, "Pick");
    content::findTag(engine(), pick1, "Pick1");
    content::findTag(engine(), campick, "pickCam");
    content::findTag(engine(), cambus, "camBus");
  }
  invokeRepeating(&PickPoint::CrashChk, 5.0, 5.0);
}

void PickPoint::waitPick() {
  content::findTag(engine(), pick, "Pick");
  content::findTag(engine(), pick1, "Pick1");
  content::findTag(engine(), campick, "pickCam");
  content::findTag(engine(), cambus, "camBus");
  // The parking spot is the first active "Pick3" that is not a zone: the drop-off stop's zone
  // carries the same tag, and the content's order must not decide between them.
  for (Entity* e : scene().findAllWithTag("Pick3")) {
    const Collider* c = e->get<Collider>();
    if (c && c->trigger) continue;
    Bus_pos = e;
    break;
  }
  content::findTag(engine(), player, "Player");
  log("WaitPick");
  // Must follow the lookup, since a switched-off pick1 would no longer be the active entity with
  // its tag. Wait turns it on again at pick-up, in time for DropPoint's own lookup.
  pick1->setActive(false);
  pause->setActive(true);
  time->setActive(true);
}

// Runs every 5 s, so it can hide a notice from Collision_wait before its full second is up.
void PickPoint::CrashChk() { crash_txt->setActive(false); }

// Arrival: no guard, each entry plays the stop again.
void PickPoint::onZoneEnter(Entity& other) {
  if (other.tag != "Pick2") return;
  // Kinematic keeps physics from moving the bus during the sequence; onLateFrame releases it. The
  // notice, the sound and child 1 come on here, and Wait turns them off 1.5 s later.
  content::setKinematic(entity(), true, "PickPoint's bus");
  parking->setActive(true);
  content::setSound(*player, true, "PickPoint.player");
  content::child(entity(), 1, "PickPoint's bus").setActive(true);
  start(Wait());
  log("Pick");
}

Sequence PickPoint::Wait() {
  co_await seconds(0.5);
  pick->setActive(false);
  pick1->setActive(true);
  co_await seconds(1);
  parking->setActive(false);
  content::setSound(*player, false, "PickPoint.player");
  content::child(entity(), 1, "PickPoint's bus").setActive(false);
  co_await seconds(1);
  content::setCamera(*campick, true, "PickPoint.campick");
  drvc_btn->setActive(false);
  drvc_btn1->setActive(false);
  pause->setActive(false);
  time->setActive(false);
  co_await seconds(1);
  int level = state::getInt(engine(), keys::Levels);
  Entity& texts = content::child(*txtinfo, 0, "PickPoint.txtinfo");
  // Level 6 uses child 1 and level 20 uses child 15.
  Entity& text = content::child(texts, level - 5, "PickPoint.txtinfo's first child");
  txtinfo->setActive(true);
  text.setActive(true);
  co_await seconds(4);
  txtinfo->setActive(false);
  text.setActive(false);
  co_await seconds(0.1);
  entity().copyWorldPose(*Bus_pos);
  co_await seconds(0.5);
  // The overlay goes up 2 s before the cameras change and stays up until the hand-back in
  // onLateFrame.
  camimg->setActive(true);
  co_await seconds(2);
  content::setCamera(*campick, false, "PickPoint.campick");
  content::setCamera(*cambus, true, "PickPoint.cambus");
  content::child(entity(), 1, "PickPoint's bus").setActive(false);
  co_await seconds(2);
  state::setInt(engine(), keys::Pick_chk, 1);
}

// Hand-back once the conductor is seated again (at either stop).
void PickPoint::onLateFrame() {
  if (state::getInt(engine(), keys::calinder) != 1) return;
  camimg->setActive(false);
  drvc_btn->setActive(true);
  drvc_btn1->setActive(true);
  pause->setActive(true);
  time->setActive(true);
  content::setCamera(*cambus, false, "PickPoint.cambus");
  content::setKinematic(entity(), false, "PickPoint's bus");
  // Resetting the flag makes the hand-back run once each time it is raised; otherwise it would
  // repeat every frame.
  state::setInt(engine(), keys::calinder, 0);
  log("imageoff");
}

void PickPoint::onContact(Entity& other) {
  if (other.tag == "IaCar") start(Collision_wait(&other));
}

// Takes the car out of play 1.2 s after the hit. The pointer is held across both waits, so the
// entity must live that long; its sound and child 11 go off before the car does.
Sequence PickPoint::Collision_wait(Entity* car) {
  content::setSound(*car, true, "the traffic car");
  content::child(*car, 11, "the traffic car").setActive(true);
  co_await seconds(0.2);
  crash_txt->setActive(true);
  co_await seconds(1);
  content::setSound(*car, false, "the traffic car");
  content::child(*car, 11, "the traffic car").setActive(false);
  crash_txt->setActive(false);
  car->setActive(false);
}

}  // namespace cb
