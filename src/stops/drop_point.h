#pragma once
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"

namespace cb {

class Image;

// The drop-off stop, on the bus: holds the bus in the zone tagged "Pick3", plays the drop-off
// sequence and raises "Comp", "DropPoint" and "Drop_chk". At each level start it switches on
// the level's share of `people` and picks one of `Rpm`'s two children.
class DropPoint : public Component {
 public:
  DropPoint();
  ~DropPoint() override;

  // The component of the bus in play; the next-level action re-runs its onBegin.
  static inline DropPoint* instance = nullptr;

  // --- authored
  Ref<Entity> img;       // fade cover
  Ref<Image> pic;        // its image
  Ref<Entity> parking;   // parking notice
  Ref<Entity> dropimag;  // drop-off overlay
  Ref<Entity> drvc_btn, drvc_btn1;
  Ref<Entity> pause, time;
  Ref<Entity> txtinfo;  // child 0 holds one text per level: child n for level n
  Ref<Entity> Rpm;      // child 17 in every level but 5, child 18 in level 5
  std::vector<Ref<Entity>> people;

  // --- found by tag
  Ref<Entity> pick1;     // "Pick1"
  Ref<Entity> cambus;    // "camBus"
  Ref<Entity> cam_drop;  // "Position"
  Ref<Entity> Bus_pos;   // "Finish"
  Ref<Entity> player;    // "Player"

  bool chk = true;  // the level-5 variant has not run yet in this scene

  void onBegin() override;
  void onZoneEnter(Entity& other) override;

  Sequence Wait();

  // Index of the last `people` entry switched on in level `level`, or -1 for none.
  static int lastPeopleIndex(int level);

 private:
  void controls(bool on);
};

}  // namespace cb
