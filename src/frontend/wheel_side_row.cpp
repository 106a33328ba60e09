#include "frontend/wheel_side_row.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/prefs/prefs_store.h"
#include "state/keys.h"

namespace cb {

void WheelSideRow::onLateFrame() {
  // A value the game does not know shows no mark: the game scene keeps its layout for it too.
  int c = engine().prefs().getInt(keys::Control);
  if (left_mark) left_mark->setActive(c == 0);
  if (right_mark) right_mark->setActive(c == 1);
}

void WheelSideRow::set(int value) {
  if (engine().prefs().getInt(keys::Control) != value) engine().prefs().setInt(keys::Control, value);
}

void WheelSideRow::Left() { set(0); }
void WheelSideRow::Right() { set(1); }

void registerWheelSideRow(Registry& reg) {
  reg.type<WheelSideRow>("WheelSideRow")
      .field("left_mark", &WheelSideRow::left_mark)
      .field("right_mark", &WheelSideRow::right_mark)
      .action("Left", &WheelSideRow::Left)
      .action("Right", &WheelSideRow::Right);
}

}  // namespace cb
