#include "stops/drop_point.h"

#include "platform/ui/ui.h"
#include "state/keys.h"
#include "stops/scene_ops.h"

namespace cb {

DropPoint::DropPoint() {
  pick1.label = "DropPoint.pick1 (the active entity tagged \"Pick1\")";
  cambus.label = "DropPoint.cambus (the active entity tagged \"camBus\")";
  cam_drop.label = "DropPoint.cam_drop (the active entity tagged \"Position\")";
  Bus_pos.label = "DropPoint.Bus_pos (the active entity tagged \"Finish\")";
  player.label = "DropPoint.player (the active entity tagged \"Player\")";
}

DropPoint::~DropPoint() {
  if (instance == this) instance = nullptr;
}

int DropPoint::lastPeopleIndex(int level) {
  if (level == 2) return level;
  if (level == 3) return level + 1;
  if (level == 4) return level + 3;
  if (level >= 5 && level <= 15) return level + 5;
  return -1;
}

void DropPoint::onBegin() {
  instance = this;
  engine().setTimeScale(1);
  ops::setInt(engine(), keys::DropPoint, 0);
  ops::setInt(engine(), keys::calinder, 0);

  // The people of earlier levels stay on after a next-level action.
  for (int k = 0; k <= lastPeopleIndex(ops::getInt(engine(), keys::Levels)); ++k) {
    if (size_t(k) >= people.size())
      throw ContentError("DropPoint.people has " + std::to_string(people.size()) + " entries; level " +
                         std::to_string(ops::getInt(engine(), keys::Levels)) + " needs " + std::to_string(k + 1));
    people[size_t(k)]->setActive(true);
  }

  bool five = ops::getInt(engine(), keys::Levels) == 5;
  ops::child(*Rpm, 17, "DropPoint.Rpm").setActive(!five);
  ops::child(*Rpm, 18, "DropPoint.Rpm").setActive(five);
}

// Arrival: no guard, each entry plays the stop again (the level-5 variant only once a scene).
void DropPoint::onZoneEnter(Entity& other) {
  if (other.tag != "Pick3") return;
  if (ops::getInt(engine(), keys::Levels) != 0) {
    ops::findTag(engine(), pick1, "Pick1");
    ops::findTag(engine(), cambus, "camBus");
    ops::findTag(engine(), cam_drop, "Position");
    ops::findTag(engine(), Bus_pos, "Finish");
    ops::findTag(engine(), player, "Player");
  }
  start(Wait());
}

void DropPoint::controls(bool on) {
  drvc_btn->setActive(on);
  drvc_btn1->setActive(on);
  pause->setActive(on);
  time->setActive(on);
}

Sequence DropPoint::Wait() {
  co_await seconds(0.2);
  Entity& bus = entity();
  const char* busName = "DropPoint's bus";
  int level = ops::getInt(engine(), keys::Levels);

  if (level == 5) {
    if (!chk) co_return;
    log("5");
    chk = false;
    ops::setKinematic(bus, true, busName);
    co_await seconds(0.5);

    // Level 5: the screen fades while the bus is moved onto its bay.
    img->setActive(true);
    pic->setOpacity(0);
    pic->fadeTo(1, 2);
    co_await seconds(2);
    bus.copyWorldPose(*Bus_pos);
    co_await seconds(1);
    dropimag->setActive(true);
    controls(false);
    pic->setOpacity(1);
    pic->fadeTo(0, 3);
    img->setActive(false);
    Entity& text = ops::child(ops::child(*txtinfo, 0, "DropPoint.txtinfo"), ops::getInt(engine(), keys::Levels),
                              "DropPoint.txtinfo's first child");
    txtinfo->setActive(true);
    text.setActive(true);
    co_await seconds(3);
    txtinfo->setActive(false);
    text.setActive(false);
    pick1->setActive(false);
    co_await seconds(0.5);
    parking->setActive(true);
    ops::setSound(*player, true, "DropPoint.player");
    ops::child(bus, 1, busName).setActive(true);
    co_await seconds(2);
    parking->setActive(false);
    dropimag->setActive(false);
    co_await seconds(1);
    ops::child(bus, 1, busName).setActive(false);
    ops::setSound(*player, false, "DropPoint.player");
    dropimag->setActive(false);
    controls(true);
    ops::setInt(engine(), keys::Comp, 1);
    ops::setInt(engine(), keys::DropPoint, 1);
    ops::setInt(engine(), keys::Drop_chk, 1);
    co_return;
  }

  ops::setKinematic(bus, true, busName);
  co_await seconds(0.5);

  log("4");
  parking->setActive(true);
  ops::setSound(*player, true, "DropPoint.player");
  ops::child(bus, 1, busName).setActive(true);
  ops::setInt(engine(), keys::DoorCloseBtn, 0);
  co_await seconds(2);
  parking->setActive(false);
  ops::setCamera(*cam_drop, true, "DropPoint.cam_drop");
  co_await seconds(0.5);
  dropimag->setActive(true);
  controls(false);
  co_await seconds(0.5);
  Entity& text = ops::child(ops::child(*txtinfo, 0, "DropPoint.txtinfo"), ops::getInt(engine(), keys::Levels),
                            "DropPoint.txtinfo's first child");
  txtinfo->setActive(true);
  text.setActive(true);
  co_await seconds(1);
  co_await seconds(3);
  txtinfo->setActive(false);
  text.setActive(false);
  pick1->setActive(false);
  bus.copyWorldPose(*Bus_pos);
  co_await seconds(1);
  ops::setCamera(*cam_drop, false, "DropPoint.cam_drop");
  ops::setCamera(*cambus, true, "DropPoint.cambus");
  ops::child(bus, 1, busName).setActive(false);
  ops::setSound(*player, false, "DropPoint.player");
  ops::setInt(engine(), keys::Comp, 1);
  ops::setInt(engine(), keys::DropPoint, 1);
  ops::setInt(engine(), keys::Drop_chk, 1);
  co_await seconds(0.5);
  // From level 6 the passengers leave first; the pick-up stop's hand-back returns the controls.
  if (ops::getInt(engine(), keys::Levels) <= 5) {
    controls(true);
    dropimag->setActive(false);
    ops::setCamera(*cambus, false, "DropPoint.cambus");
  }
}

}  // namespace cb
