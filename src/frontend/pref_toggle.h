#pragma once
#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace cb {

class Registry;

// An on/off switch for a setting kept in the save data as an "off" key (1 = off, anything
// else on, so a new player has it on): `on_face` shows while on, `off_face` while off, and
// Toggle (bound to the switch's button) flips it.
class PrefToggle : public Component {
 public:
  std::string key;
  Ref<Entity> on_face, off_face;

  void onLateFrame() override;
  void Toggle();
  bool on() const;
};

void registerPrefToggle(Registry& reg);

}  // namespace cb
