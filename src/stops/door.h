#pragma once
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"

namespace cb {

class Animator;

// The bus door: plays the door animation and sound and turns the door buttons into keys for
// the conductor and the passengers. Counts closings: the second one of a level is the one at
// the drop-off stop.
class Door : public Component {
 public:
  ~Door() override;

  // The door of the bus in play (set at its start); the door buttons reach it through
  // Door_Open_Close, since the scene holds a door on each bus body.
  static inline Door* instance = nullptr;

  int count = 0;                 // closings since it last reached 2
  Animator* animator = nullptr;  // the door entity's own, taken at onBegin ("open", "close")

  void onBegin() override;
  void onLateFrame() override;

  // Button actions.
  void Door_Open();
  void Door_Close();

  void Wait();  // 2 s after opening: the door sound off
  Sequence DoorSound();

  Animator& anim();  // the door's own ("open", "close")
};

// The door buttons: offers the open button when the bus stands at a stop, the close button
// 2.5 s after boarding or alighting is over, and ends the level after the closing at the
// drop-off stop ("Comp" = 2).
class Door_Open_Close : public Component {
 public:
  Ref<Entity> btn_open;   // authored
  Ref<Entity> btn_close;  // authored

  void onBegin() override;
  void onLateFrame() override;

  void Open_Btn();
  void Wait();

  // Button actions for the door of the bus in play (Door::instance).
  void Door_Open();
  void Door_Close();
};

}  // namespace cb
