#pragma once
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"

namespace cb {

// The pick-up stop, on the bus: holds the bus in the zone tagged "Pick2", plays the stop
// sequence and raises "Pick_chk"; gives the controls back on "calinder". Also handles crashes
// with traffic cars (tag "IaCar") in every level.
class PickPoint : public Component {
 public:
  PickPoint();
  ~PickPoint() override;

  // The component of the bus in play; the next-level action re-runs its onBegin.
  static inline PickPoint* instance = nullptr;

  // --- authored
  Ref<Entity> drvc_btn, drvc_btn1;  // on-screen driving controls
  Ref<Entity> parking;              // parking notice
  Ref<Entity> camimg;               // boarding overlay
  Ref<Entity> txtinfo;              // child 0 holds one text per level: child n-5 for level n
  Ref<Entity> pause, time;          // pause button and clock display
  Ref<Entity> crash_txt;            // crash notice

  // --- found by tag
  Ref<Entity> pick;     // "Pick"
  Ref<Entity> pick1;    // "Pick1"
  Ref<Entity> campick;  // "pickCam"
  Ref<Entity> cambus;   // "camBus"
  Ref<Entity> Bus_pos;  // "Pick3"
  Ref<Entity> player;   // "Player"

  void onBegin() override;
  void onLateFrame() override;
  void onZoneEnter(Entity& other) override;
  void onContact(Entity& other) override;

  void waitPick();
  void CrashChk();

  Sequence Wait();
  Sequence Collision_wait(Entity* car);
};

}  // namespace cb
