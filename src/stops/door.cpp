#include "stops/door.h"

#include "passengers/conductor_flags.h"
#include "state/keys.h"
#include "stops/scene_ops.h"

namespace cb {

Door::~Door() {
  if (instance == this) instance = nullptr;
}

Animator& Door::anim() {
  if (!animator) animator = &ops::need<Animator>(entity(), "Animator", "the door");
  return *animator;
}

void Door::onBegin() {
  instance = this;
  animator = &ops::need<Animator>(entity(), "Animator", "the door");
  ops::setInt(engine(), keys::calinder, 0);
  ops::setInt(engine(), keys::DoorClose, 0);
  ops::setInt(engine(), keys::DoorOpen, 0);
}

void Door::Door_Open() {
  anim().setBool("open", true);
  anim().setBool("close", false);
  ops::setInt(engine(), keys::DoorOpen, 1);
  ops::setInt(engine(), keys::DoorDropPass, 1);
  ops::setInt(engine(), keys::DoorOpenBtn, 1);
  ops::setSound(entity(), true, "the door");
  invoke(&Door::Wait, 2.0);
}

void Door::Wait() { ops::setSound(entity(), false, "the door"); }

// The press only sends the conductor back in; the door closes when he is seated ("closebtn").
void Door::Door_Close() {
  ++count;
  ops::setInt(engine(), keys::Pick_chk, 0);
  ops::setInt(engine(), keys::DoorClose, 1);
  ops::setInt(engine(), keys::DoorCloseBtn, 1);
  CalinderFlags::door_chk = false;
  Calinder1Flags::door_chk = false;
  if (entity().activeInHierarchy()) start(DoorSound());
}

Sequence Door::DoorSound() {
  co_await seconds(2.5);
  ops::setSound(entity(), true, "the door");
  co_await seconds(2);
  ops::setSound(entity(), false, "the door");
}

void Door::onLateFrame() {
  if (ops::getInt(engine(), keys::closebtn) == 1) {
    anim().setBool("close", true);
    anim().setBool("open", false);
    log("Close");
    ops::setInt(engine(), keys::closebtn, 0);
  }
  if (count == 2) {
    ops::setInt(engine(), keys::DoorCloseDrop, 1);
    count = 0;
  }
}

// ---------------------------------------------------------------- door buttons

void Door_Open_Close::onBegin() {
  ops::setInt(engine(), keys::calinder, 0);
  ops::setInt(engine(), keys::DoorClose, 0);
  ops::setInt(engine(), keys::DropPoint, 0);
  ops::setInt(engine(), keys::Comp, 0);
  ops::setInt(engine(), keys::Pick_chk, 0);
  ops::setInt(engine(), keys::DropPass, 0);
}

void Door_Open_Close::onLateFrame() {
  Engine& e = engine();
  if (ops::getInt(e, keys::Pick_chk) == 1 || ops::getInt(e, keys::Drop_chk) == 1) {
    int level = ops::getInt(e, keys::Levels);
    if (level >= 5 && level <= 20) btn_open->setActive(true);
    ops::setInt(e, keys::Pick_chk, 0);
    ops::setInt(e, keys::Drop_chk, 0);
    ops::setInt(e, keys::SitPass, 0);
    log("pick-chk");
  }
  if (ops::getInt(e, keys::DoorOpenBtn) == 1) {
    btn_open->setActive(false);
    ops::setInt(e, keys::DoorOpenBtn, 0);
  }
  if (ops::getInt(e, keys::SitPass) == 1 || ops::getInt(e, keys::DropPass) == 1) {
    ops::setInt(e, keys::SitPass, 0);
    ops::setInt(e, keys::DropPass, 0);
    log("Close-Button-open");
    invoke(&Door_Open_Close::Open_Btn, 2.5);
  }
  if (ops::getInt(e, keys::DoorCloseBtn) == 1) {
    btn_close->setActive(false);
    ops::setInt(e, keys::DoorCloseBtn, 0);
    log("Close-Button-open");
  }
  if (ops::getInt(e, keys::DoorCloseDrop) == 1) {
    ops::setInt(e, keys::DoorCloseDrop, 0);
    invoke(&Door_Open_Close::Wait, 2.0);
  }
}

void Door_Open_Close::Open_Btn() { btn_close->setActive(true); }

void Door_Open_Close::Wait() {
  btn_close->setActive(false);
  log("Again-Close");
  ops::setInt(engine(), keys::Comp, 2);
}

static Door& doorInPlay() {
  if (!Door::instance) throw ContentError("no bus door has started: the bus in play needs a Door on its door entity");
  return *Door::instance;
}

void Door_Open_Close::Door_Open() { doorInPlay().Door_Open(); }
void Door_Open_Close::Door_Close() { doorInPlay().Door_Close(); }

}  // namespace cb
