#pragma once
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace cb {

class Registry;

// The settings panel's wheel-side row: the control layout the first control choice asked for
// (the wheel, or the arrows, on the left or the right), kept in "Control" (0 left, 1 right) as
// that choice keeps it, and marked on screen. The game scene reads it at the next level start.
class WheelSideRow : public Component {
 public:
  Ref<Entity> left_mark, right_mark;

  void onLateFrame() override;
  void Left();
  void Right();

 private:
  void set(int value);
};

void registerWheelSideRow(Registry& reg);

}  // namespace cb
