/*
 * Runs the drop-off stop on the bus, from the "Pick3" zone to the flags that report the drop-off.
 * onBegin resets DropPoint and calinder and switches on the level's people; onZoneEnter finds the
 * tagged entities and starts Wait, a timed sequence that freezes the bus, shows the notices, moves
 * the bus onto Bus_pos and sets Comp, DropPoint and Drop_chk to 1. Level 5 has its own branch,
 * with a fade in place of the cam_drop view. Up to level 5 Wait returns the controls itself; from
 * level 6 that is left to PickPoint::onLateFrame, which waits for calinder.
 */
#include "stops/drop_point.h"

#include "platform/ui/ui.h"
#include "state/content_lookup.h"
#include "state/keys.h"
#include "state/state.h"

namespace cb {

DropPoint::DropPoint() {
  pick1.label = "DropPoint.pick1 (the active entity tagged \"Pick1\")";
  cambus.label = "DropPoint.cambus (the active entity tagged \"camBus\")";
  cam_drop.label = "DropPoint.cam_drop (the active entity tagged \"Position\")";
  Bus_pos.label = "DropPoint.Bus_pos (the active entity tagged \"Finish\")";
  player.label = "DropPoint.player (the active entity tagged \"Player\")";
}

// A later component may already have taken over instance in its onBegin, so only the current
// holder clears it.
DropPoint::~DropPoint() {
  if (instance == this) instance = nullptr;
}

// Level 2 gives 2, so people 0 to 2 come on; level 4 gives 7, level 5 gives 10 and level 15 gives
// 20. Level 1 and levels above 15 give -1, which keeps the loop in onBegin from running.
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
  state::setInt(engine(), keys::DropPoint, 0);
  // A calinder left at 1 would make PickPoint::onLateFrame hand back the controls at once.
  state::setInt(engine(), keys::calinder, 0);

  // The people of earlier levels stay on after a next-level action.
  for (int k = 0; k <= lastPeopleIndex(state::getInt(engine(), keys::Levels)); ++k) {
    if (size_t(k) >= people.size())
      throw ContentError("DropPoint.people has " + std::to_string(people.size()) + " entries; level " +
                         std::to_string(state::getInt(engine(), keys::Levels)) + " needs " +
                         std::to_string(k + 1));
    people[size_t(k)]->setActive(true);
  }

  bool five = state::getInt(engine(), keys::Levels) == 5;
  // Both children are set each time because onBegin runs again on a next-level action: going from
  // 5 to 6 must turn 18 off and 17 on.
  content::child(*Rpm, 17, "DropPoint.Rpm").setActive(!five);
  content::child(*Rpm, 18, "DropPoint.Rpm").setActive(five);
}

// Arrival: no guard, each entry plays the stop again (the level-5 variant only once a scene).
void DropPoint::onZoneEnter(Entity& other) {
  if (other.tag != "Pick3") return;
  if (state::getInt(engine(), keys::Levels) != 0) {
    // The lookup waits until arrival: in levels 6 to 20 PickPoint::waitPick keeps pick1 off until
    // the pick-up has been played, and the tags are looked up among active entities.
    content::findTag(engine(), pick1, "Pick1");
    content::findTag(engine(), cambus, "camBus");
    content::findTag(engine(), cam_drop, "Position");
    content::findTag(engine(), Bus_pos, "Finish");
    content::findTag(engine(), player, "Player");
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
  int level = state::getInt(engine(), keys::Levels);

  if (level == 5) {
    if (!chk) co_return;
    log("5");
    // Cleared before the next wait, so a second zone entry during the sequence ends at the check
    // above.
    chk = false;
    content::setKinematic(bus, true, busName);
    co_await seconds(0.5);

    // Level 5: the screen fades while the bus is moved onto its bay.
    img->setActive(true);
    pic->setOpacity(0);
    // The fade takes the same 2 s as the wait below, so the bus jumps once the cover is opaque.
    pic->fadeTo(1, 2);
    co_await seconds(2);
    bus.copyWorldPose(*Bus_pos);
    co_await seconds(1);
    dropimag->setActive(true);
    controls(false);
    pic->setOpacity(1);
    pic->fadeTo(0, 3);
    img->setActive(false);
    Entity& text = content::child(content::child(*txtinfo, 0, "DropPoint.txtinfo"),
                                  state::getInt(engine(), keys::Levels), "DropPoint.txtinfo's first child");
    txtinfo->setActive(true);
    text.setActive(true);
    co_await seconds(3);
    txtinfo->setActive(false);
    text.setActive(false);
    pick1->setActive(false);
    co_await seconds(0.5);
    parking->setActive(true);
    content::setSound(*player, true, "DropPoint.player");
    content::child(bus, 1, busName).setActive(true);
    co_await seconds(2);
    parking->setActive(false);
    dropimag->setActive(false);
    co_await seconds(1);
    content::child(bus, 1, busName).setActive(false);
    content::setSound(*player, false, "DropPoint.player");
    dropimag->setActive(false);
    controls(true);
    state::setInt(engine(), keys::Comp, 1);
    state::setInt(engine(), keys::DropPoint, 1);
    state::setInt(engine(), keys::Drop_chk, 1);
    co_return;
  }

  content::setKinematic(bus, true, busName);
  co_await seconds(0.5);

  log("4");
  parking->setActive(true);
  content::setSound(*player, true, "DropPoint.player");
  content::child(bus, 1, busName).setActive(true);
  state::setInt(engine(), keys::DoorCloseBtn, 0);
  co_await seconds(2);
  parking->setActive(false);
  content::setCamera(*cam_drop, true, "DropPoint.cam_drop");
  co_await seconds(0.5);
  dropimag->setActive(true);
  controls(false);
  co_await seconds(0.5);
  Entity& text = content::child(content::child(*txtinfo, 0, "DropPoint.txtinfo"),
                                state::getInt(engine(), keys::Levels), "DropPoint.txtinfo's first child");
  txtinfo->setActive(true);
  text.setActive(true);
  co_await seconds(1);
  co_await seconds(3);
  txtinfo->setActive(false);
  text.setActive(false);
  pick1->setActive(false);
  // The waits so far add up to 7.7 s after arrival. The bus jumps to its spot while cam_drop is
  // still on, and the flags follow 1 s later.
  bus.copyWorldPose(*Bus_pos);
  co_await seconds(1);
  content::setCamera(*cam_drop, false, "DropPoint.cam_drop");
  content::setCamera(*cambus, true, "DropPoint.cambus");
  content::child(bus, 1, busName).setActive(false);
  content::setSound(*player, false, "DropPoint.player");
  state::setInt(engine(), keys::Comp, 1);
  state::setInt(engine(), keys::DropPoint, 1);
  state::setInt(engine(), keys::Drop_chk, 1);
  co_await seconds(0.5);
  // From level 6 the passengers leave first; the pick-up stop's hand-back returns the controls.
  if (state::getInt(engine(), keys::Levels) <= 5) {
    controls(true);
    dropimag->setActive(false);
    content::setCamera(*cambus, false, "DropPoint.cambus");
  }
}

}  // namespace cb
