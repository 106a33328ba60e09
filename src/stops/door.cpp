/*
 * Runs the bus doors through integer keys in the save data, which both components poll in
 * onLateFrame. A button press goes from Door_Open_Close through Door::instance to the Door, which
 * raises the keys that hide the button and cue the conductor. Closing takes two stages: the press
 * raises DoorClose, and the animation waits until closebtn reads 1. The second close press leads
 * through DoorCloseDrop to Comp = 2.
 */
#include "stops/door.h"

#include "state/conductor_flags.h"
#include "state/content_lookup.h"
#include "state/keys.h"
#include "state/state.h"

namespace cb {

Door::~Door() {
  // Another door may have started since and taken over the pointer, so a door clears it only while
  // it is still the registered one.
  if (instance == this) instance = nullptr;
}

Animator& Door::anim() {
  if (!animator) animator = &content::need<Animator>(entity(), "Animator", "the door");
  return *animator;
}

void Door::onBegin() {
  instance = this;
  animator = &content::need<Animator>(entity(), "Animator", "the door");
  state::setInt(engine(), keys::calinder, 0);
  state::setInt(engine(), keys::DoorClose, 0);
  state::setInt(engine(), keys::DoorOpen, 0);
}

void Door::Door_Open() {
  anim().setBool("open", true);
  anim().setBool("close", false);
  state::setInt(engine(), keys::DoorOpen, 1);
  state::setInt(engine(), keys::DoorDropPass, 1);
  state::setInt(engine(), keys::DoorOpenBtn, 1);
  content::setSound(entity(), true, "the door");
  invoke(&Door::Wait, 2.0);
}

void Door::Wait() { content::setSound(entity(), false, "the door"); }

// The press only sends the conductor back in; the door closes when he is seated ("closebtn").
void Door::Door_Close() {
  // Counts presses, not finished animations: the first gives 1, the second 2, and onLateFrame then
  // raises DoorCloseDrop and starts again from 0.
  ++count;
  state::setInt(engine(), keys::Pick_chk, 0);
  state::setInt(engine(), keys::DoorClose, 1);
  state::setInt(engine(), keys::DoorCloseBtn, 1);
  // Both conductors' flags are cleared, as the door does not look up which bus model is in play.
  CalinderFlags::door_chk = false;
  Calinder1Flags::door_chk = false;
  if (entity().activeInHierarchy()) start(DoorSound());
}

Sequence Door::DoorSound() {
  co_await seconds(2.5);
  content::setSound(entity(), true, "the door");
  co_await seconds(2);
  content::setSound(entity(), false, "the door");
}

void Door::onLateFrame() {
  if (state::getInt(engine(), keys::closebtn) == 1) {
    anim().setBool("close", true);
    anim().setBool("open", false);
    log("Close");
    state::setInt(engine(), keys::closebtn, 0);
  }
  if (count == 2) {
    state::setInt(engine(), keys::DoorCloseDrop, 1);
    count = 0;
  }
}

// ---------------------------------------------------------------- door buttons

void Door_Open_Close::onBegin() {
  state::setInt(engine(), keys::calinder, 0);
  state::setInt(engine(), keys::DoorClose, 0);
  state::setInt(engine(), keys::DropPoint, 0);
  state::setInt(engine(), keys::Comp, 0);
  state::setInt(engine(), keys::Pick_chk, 0);
  state::setInt(engine(), keys::DropPass, 0);
}

void Door_Open_Close::onLateFrame() {
  Engine& e = engine();
  if (state::getInt(e, keys::Pick_chk) == 1 || state::getInt(e, keys::Drop_chk) == 1) {
    int level = state::getInt(e, keys::Levels);
    // The signal is used up either way: at level 3, or at 0 in open world, no button appears but
    // the keys still go back to 0.
    if (level >= 5 && level <= 20) btn_open->setActive(true);
    state::setInt(e, keys::Pick_chk, 0);
    state::setInt(e, keys::Drop_chk, 0);
    // SitPass goes down before it is tested below, so an old boarding signal cannot bring up the
    // close button at this stop.
    state::setInt(e, keys::SitPass, 0);
    log("pick-chk");
  }
  if (state::getInt(e, keys::DoorOpenBtn) == 1) {
    btn_open->setActive(false);
    state::setInt(e, keys::DoorOpenBtn, 0);
  }
  if (state::getInt(e, keys::SitPass) == 1 || state::getInt(e, keys::DropPass) == 1) {
    state::setInt(e, keys::SitPass, 0);
    state::setInt(e, keys::DropPass, 0);
    log("Close-Button-open");
    invoke(&Door_Open_Close::Open_Btn, 2.5);
  }
  if (state::getInt(e, keys::DoorCloseBtn) == 1) {
    btn_close->setActive(false);
    state::setInt(e, keys::DoorCloseBtn, 0);
    log("Close-Button-open");
  }
  if (state::getInt(e, keys::DoorCloseDrop) == 1) {
    state::setInt(e, keys::DoorCloseDrop, 0);
    invoke(&Door_Open_Close::Wait, 2.0);
  }
}

void Door_Open_Close::Open_Btn() { btn_close->setActive(true); }

void Door_Open_Close::Wait() {
  btn_close->setActive(false);
  log("Again-Close");
  state::setInt(engine(), keys::Comp, 2);
}

static Door& doorInPlay() {
  // The pointer is null until some Door has run onBegin, and again once the registered door is
  // destroyed.
  if (!Door::instance)
    throw ContentError("no bus door has started: the bus in play needs a Door on its door entity");
  return *Door::instance;
}

void Door_Open_Close::Door_Open() { doorInPlay().Door_Open(); }
void Door_Open_Close::Door_Close() { doorInPlay().Door_Close(); }

}  // namespace cb
